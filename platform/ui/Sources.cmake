# The window layer's own sources (the report grid lists its own in grid/Sources.cmake).
target_sources(korvana_ui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Application.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopNotifier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Link.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Painter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TabBar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TrayIcon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowRef.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Worker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/Accessibility.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/ButtonWidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/Control.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/ControlFactory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/EventRouter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/FontConfiguration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/IconPictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/LinkWidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/NotificationBus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/Skin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/ToolkitThreads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/UiThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/WindowCore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/WindowLife.cpp
  ${CMAKE_CURRENT_LIST_DIR}/qt/WindowWidget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skin/skin.qrc
)

