# mg_library(NAME DIR... [EXCLUDE file...]): a static library of every .cpp in the
# given folders (not recursive), so adding a file to a folder needs no CMake edit.
function(mg_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  set(sources "")
  foreach(dir ${ARG_UNPARSED_ARGUMENTS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "/${ex}$")
  endforeach()
  if(NOT sources)
    # An empty subsystem still gets a library so the others can link to it.
    set(stub ${CMAKE_BINARY_DIR}/stubs/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name} has no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  # The standard headers most files read take about half of a file's compile time: read once.
  # (Files built for another instruction set skip them: see mg_instruction_set.)
  target_precompile_headers(${name} PRIVATE <algorithm> <array> <atomic> <cmath> <cstdint> <cstring>
                            <functional> <memory> <mutex> <string> <thread> <vector>)
  mg_warnings(${name})
endfunction()

# mg_instruction_set(FILE OPTION...): FILE is compiled with the given instruction-set options and
# without the library's precompiled headers, which were made for the common instruction set.
function(mg_instruction_set file)
  set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "${ARGN}" SKIP_PRECOMPILE_HEADERS ON)
endfunction()
