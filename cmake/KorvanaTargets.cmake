# How a folder declares its library and a test folder its test program.

# korvana_library(<target> [INTERFACE | sources...])
# The library of the calling folder (INTERFACE: headers only). Its headers are reachable as "<folder>/Name.h" only from
# targets that link it: each library has an include root of its own that holds nothing but a link
# to its folder. A folder that includes a header of a library it does not link fails to build,
# so the link lines are the dependency graph.
function(korvana_library target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  if(ARGN STREQUAL "INTERFACE")
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
  else()
    add_library(${target} STATIC ${ARGN})
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# korvana_test(<target> SOURCES <files...> LIBRARIES <targets...> [WINDOWS] [CLIENT_VERSION]
#              [POSTGRES])
# One test program for the calling folder, found by CTest test by test. WINDOWS: the tests run
# inside the window layer's application on Qt's offscreen platform (the shared test main).
# CLIENT_VERSION: the program carries the client's file version, as the client would.
# POSTGRES: the tests need the build folder's private PostgreSQL server (tests/CMakeLists.txt
# starts it once per CTest run) and find its libpq URL, a superuser's on the database postgres,
# in KORVANA_TEST_POSTGRES_URL.
function(korvana_test target)
  cmake_parse_arguments(PARSE_ARGV 1 test "WINDOWS;CLIENT_VERSION;POSTGRES" "" "SOURCES;LIBRARIES")
  add_executable(${target} ${test_SOURCES})
  # Tests are leaves: they may name their own folder's files from the top of the tree.
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${test_LIBRARIES})
  set(environment "")
  if(test_WINDOWS)
    target_link_libraries(${target} PRIVATE korvana_window_test_main)
    set(environment "QT_QPA_PLATFORM=offscreen")
  else()
    target_link_libraries(${target} PRIVATE korvana_test_main)
  endif()
  if(test_CLIENT_VERSION)
    korvana_program_version(${target} ${KORVANA_CLIENT_VERSION})
  endif()
  set(properties "")
  if(test_POSTGRES)
    if(NOT KORVANA_TEST_POSTGRES_URL)
      message(FATAL_ERROR "korvana_test(${target} POSTGRES) before the server's fixture is declared")
    endif()
    # The test discovery flattens a property's list into separate words: one entry only.
    if(environment)
      message(FATAL_ERROR "korvana_test(${target}): POSTGRES does not combine with WINDOWS yet")
    endif()
    set(environment "KORVANA_TEST_POSTGRES_URL=${KORVANA_TEST_POSTGRES_URL}")
    list(APPEND properties FIXTURES_REQUIRED korvana_postgres)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "${environment}" ${properties})
endfunction()

# korvana_fuzzer(<target> SOURCES <files...> LIBRARIES <targets...>)
# A libFuzzer target (KORVANA_FUZZ builds only): the fuzzer supplies main.
function(korvana_fuzzer target)
  cmake_parse_arguments(PARSE_ARGV 1 fuzz "" "" "SOURCES;LIBRARIES")
  add_executable(${target} ${fuzz_SOURCES})
  # Fuzz targets are leaves, as tests are: they may name their own folder's files from the top.
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${fuzz_LIBRARIES})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  add_dependencies(korvana_fuzzers ${target})
endfunction()
