# Warnings and sanitizers shared by every target of the project.

add_library(kelvo_warnings INTERFACE)
target_compile_options(kelvo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Wunused -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)

if(KELVO_SANITIZE)
  # Sanitizer builds only run tests: -O1 keeps them fast enough to run, line
  # tables are all their reports need, and both compile about a fifth faster
  # than -O2 with full debug information.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(_kelvo_line_tables -gline-tables-only)
  else()
    set(_kelvo_line_tables -g1)
  endif()
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 ${_kelvo_line_tables} -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 ${_kelvo_line_tables} -DNDEBUG")
  string(REPLACE ";" "," _kelvo_sanitizers "${KELVO_SANITIZE}")
  add_compile_options(-fsanitize=${_kelvo_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_kelvo_sanitizers})
  add_compile_definitions(KELVO_SANITIZED=1)
endif()

# kelvo_target_defaults(<target>): warnings on for one of our own targets, and
# the shared precompiled headers if it is part of the application
# (ProjectPrecompiledHeaders.cmake).
function(kelvo_target_defaults target)
  target_link_libraries(${target} PRIVATE kelvo_warnings)
  set_property(GLOBAL APPEND PROPERTY KELVO_TARGETS ${target})
endfunction()

# kelvo_add_subdirectories(<dir>...): add each folder that has a CMakeLists.txt.
function(kelvo_add_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
