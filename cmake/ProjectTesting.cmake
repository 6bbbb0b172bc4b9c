# Test helpers: GoogleTest programs registered with CTest, and fuzz targets.

if(KELVO_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# The thread-sanitizer build compiles and runs only the tests labelled "tsan";
# scripts/build builds them through this target.
add_custom_target(kelvo_tsan_tests)
if(KELVO_SANITIZE STREQUAL "thread")
  set(KELVO_TSAN_BUILD ON)
endif()

# kelvo_add_test(<name> SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s])
# One GoogleTest program; every test case becomes its own CTest test so that
# ctest -j spreads them over the cores.
function(kelvo_add_test name)
  if(NOT KELVO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(KELVO_TSAN_BUILD AND NOT "tsan" IN_LIST ARG_LABELS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  kelvo_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if("tsan" IN_LIST ARG_LABELS)
    add_dependencies(kelvo_tsan_tests ${name})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${ARG_LABELS}")
endfunction()

# kelvo_add_fuzzer(<name> SOURCES ... LIBS ... CORPUS <dir>)
# With KELVO_FUZZ (clang) this is a libFuzzer program run briefly as a test;
# otherwise the same entry point is linked to a replay driver that feeds it the
# seed corpus and deterministic mutations of it, so every build exercises it.
function(kelvo_add_fuzzer name)
  if(NOT KELVO_BUILD_TESTS OR KELVO_TSAN_BUILD)
    return()
  endif()
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  kelvo_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(KELVO_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # libFuzzer adds new inputs to its first corpus folder: a scratch folder in
    # the build tree, so that the committed seeds stay as they are.
    set(scratch ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    file(MAKE_DIRECTORY ${scratch})
    add_test(NAME ${name} COMMAND ${name} -runs=200000 -max_len=4096 ${scratch} ${ARG_CORPUS})
  else()
    target_link_libraries(${name} PRIVATE kelvo_fuzz_replay)
    add_test(NAME ${name} COMMAND ${name} ${ARG_CORPUS})
  endif()
  # The fuzzers are the longest tests: a high cost makes ctest start them first.
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz COST 1000)
endfunction()
