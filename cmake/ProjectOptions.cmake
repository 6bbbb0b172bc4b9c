# Warnings and sanitizers shared by every target of the project.

add_library(kelvo_warnings INTERFACE)
target_compile_options(kelvo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Wunused -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
# g++ reports a "potential null pointer dereference" in Qt's and nlohmann-json's
# inline code after optimisation (a json iterator from find(), a widget's
# private data) where no pointer can be null; clang's check sees only what the
# source says.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(kelvo_warnings INTERFACE -Wnull-dereference)
endif()

if(KELVO_SANITIZE)
  # Sanitizer builds only run tests: -O1 keeps them fast enough to run (the
  # fuzzers took three times as long and hit their limit at -O0), and line
  # tables are all their reports need.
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

# lld links the large test programs in about a third of the time ld.bfd takes.
find_program(KELVO_LLD NAMES ld.lld)
if(KELVO_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# kelvo_target_defaults(<target>): warnings on for one of our own targets;
# once the whole tree is configured, the shared precompiled headers
# (ProjectPrecompiledHeaders.cmake) and, for test code, the test code's options.
function(kelvo_target_defaults target)
  target_link_libraries(${target} PRIVATE kelvo_warnings)
  set_property(GLOBAL APPEND PROPERTY KELVO_TARGETS ${target})
endfunction()

# Test code (test programs and the libraries, fakes and peers only they use) is
# about half of what a build compiles, and compiles in half the time without
# optimisation, while what it tests keeps the build's own level. Sanitizer
# builds keep their line tables, the default build its full debug information.
set(KELVO_TEST_CODE_OPTIONS -O0)

# _kelvo_is_test_code(<target> <result>): whether every source of <target> lies
# in a tests, test_support or testing folder of the project.
function(_kelvo_is_test_code target result)
  set(${result} FALSE PARENT_SCOPE)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(found FALSE)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${source} NORMALIZE generated)
    if(generated)
      continue()
    endif()
    cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${CMAKE_SOURCE_DIR})
    if(NOT "/${source}" MATCHES "/(tests|test_support|testing)/")
      return()
    endif()
    set(found TRUE)
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# Runs at the end of the top-level CMakeLists, when every target and link is known.
function(_kelvo_finish_targets)
  get_property(targets GLOBAL PROPERTY KELVO_TARGETS)
  set(test_code "")
  foreach(target IN LISTS targets)
    _kelvo_is_test_code(${target} is_test_code)
    if(is_test_code)
      list(APPEND test_code ${target})
    endif()
  endforeach()
  # Decided on the targets' options as they are, before the test code's.
  _kelvo_apply_precompiled_headers("${test_code}")
  foreach(target IN LISTS test_code)
    target_compile_options(${target} PRIVATE ${KELVO_TEST_CODE_OPTIONS})
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _kelvo_finish_targets)

# kelvo_add_subdirectories(<dir>...): add each folder that has a CMakeLists.txt.
function(kelvo_add_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
