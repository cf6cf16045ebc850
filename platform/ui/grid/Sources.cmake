# The report grid, compiled into korvana_ui.
target_sources(korvana_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GridAccessible.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GridButtonLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GridDelegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GridModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GridStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GridView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportGrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GridAccessible.h
  ${CMAKE_CURRENT_LIST_DIR}/GridButtonLayout.h
  ${CMAKE_CURRENT_LIST_DIR}/GridDelegate.h
  ${CMAKE_CURRENT_LIST_DIR}/GridModel.h
  ${CMAKE_CURRENT_LIST_DIR}/GridStore.h
  ${CMAKE_CURRENT_LIST_DIR}/GridTypes.h
  ${CMAKE_CURRENT_LIST_DIR}/GridView.h
  ${CMAKE_CURRENT_LIST_DIR}/ReportGrid.h
)
