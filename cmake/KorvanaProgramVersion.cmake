# Gives a program (or test) executable its own file version, OwnFileVersion(). Each program
# calls it once with the version set at the top of the build, e.g.
#   korvana_program_version(korvana ${KORVANA_CLIENT_VERSION})
function(korvana_program_version target version)
  # Canonical only: four decimal numbers without leading zeros, each up to 65535.
  set(part_pattern "(0|[1-9][0-9]*)")
  string(REGEX MATCH "^${part_pattern}\\.${part_pattern}\\.${part_pattern}\\.${part_pattern}$"
    matched "${version}")
  if(NOT matched)
    message(FATAL_ERROR
      "${target}: file version '${version}' is not four numbers a.b.c.d without leading zeros")
  endif()
  foreach(part 1 2 3 4)
    if(CMAKE_MATCH_${part} GREATER 65535)
      message(FATAL_ERROR "${target}: file version '${version}' has a part above 65535")
    endif()
  endforeach()
  set(KORVANA_VERSION ${version})
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}_OwnFileVersion.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/platform/sys/OwnFileVersion.cpp.in ${generated} @ONLY)
  target_sources(${target} PRIVATE ${generated})
  target_link_libraries(${target} PRIVATE korvana_sys)
endfunction()
