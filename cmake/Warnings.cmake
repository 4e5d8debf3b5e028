# Warnings stay at zero in the project's own code; the test command turns them into errors, so a
# warning in any of its configurations fails it.
option(MG_WERROR "Treat warnings in the project's own code as errors" OFF)

function(mg_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(MG_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wshadow=local)
  endif()
endfunction()
