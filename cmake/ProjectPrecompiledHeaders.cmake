# Shared precompiled headers for clang builds (the default and the address/undefined builds).
#
# Three headers, each built once per build tree by a small host target:
#   kelvo_app_pch       Qt, standard library and JSON: every target that links
#                       kelvo_core (the application's libraries and programs);
#   kelvo_app_test_pch  the same with GoogleTest and GoogleMock: test code that
#                       links kelvo_core (the application's tests and their
#                       support libraries, fakes and peers); in a tree without
#                       tests (the benchmarks') only the fakes and peers are
#                       left, and their header leaves GoogleTest out;
#   kelvo_test_pch      GoogleTest, GoogleMock and the standard library: the
#                       other test programs, unless they link Qt.
# The test hosts are compiled as test code (KELVO_TEST_CODE_OPTIONS), since a
# header only fits sources compiled with its own options.
# A target joins through kelvo_target_defaults(), which every target of the
# project calls (kelvo_add_test() calls it for each test program), so a new
# library or test needs nothing more in its CMakeLists. Whether and which is
# decided once the whole tree is configured, from what the target links, so
# the order of add_subdirectory() and target_link_libraries() does not matter.
# A target with compile options of its own (a fuzzer's instrumentation) keeps
# to plain headers: a header built without those options does not fit it.
#
# GCC builds do without: there a precompiled header with debug information is
# hundreds of megabytes, and loading it cost as much as parsing saved.
# Sources must still include what they use; project headers stay out, so that
# editing one rebuilds only its users.

set(KELVO_TEST_PRECOMPILED_HEADERS
  <algorithm> <chrono> <functional> <map> <memory> <optional> <string> <utility> <vector>
  <gtest/gtest.h> <gmock/gmock.h>)
set(KELVO_APP_PRECOMPILED_HEADERS
  <algorithm> <chrono> <functional> <map> <memory> <optional> <string> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFuture> <QHash> <QList>
  <QObject> <QPointer> <QPromise> <QString> <QTimer> <QUrl> <QVariant>
  <QHBoxLayout> <QLabel> <QPainter> <QPushButton> <QVBoxLayout> <QWidget>
  <QNetworkAccessManager> <QNetworkReply>
  <nlohmann/json.hpp>)
set(KELVO_APP_TEST_PRECOMPILED_HEADERS ${KELVO_APP_PRECOMPILED_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)

# _kelvo_links(<target> <result> <wanted>...): whether <target> links one of
# <wanted>, directly or through the libraries it links.
function(_kelvo_links target result)
  set(pending ${target})
  set(seen "")
  set(${result} FALSE PARENT_SCOPE)
  while(pending)
    list(POP_FRONT pending current)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" current "${current}")
    if(current IN_LIST ARGN)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(libraries ${current} ${property})
      if(libraries)
        list(APPEND pending ${libraries})
      endif()
    endforeach()
  endwhile()
endfunction()

# _kelvo_precompiled_header_host(<host>): makes one of the host targets.
function(_kelvo_precompiled_header_host host)
  set(source ${CMAKE_BINARY_DIR}/${host}.cpp)
  if(host STREQUAL "kelvo_test_pch")
    # A program, so that its header is built position-independent the way
    # the test programs are compiled.
    file(CONFIGURE OUTPUT ${source} CONTENT "// Builds the precompiled header.\nint main() { return 0; }\n")
    add_executable(${host} ${source})
    target_link_libraries(${host} PRIVATE GTest::gtest GTest::gmock)
    target_precompile_headers(${host} PRIVATE ${KELVO_TEST_PRECOMPILED_HEADERS})
  else()
    find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Network)
    find_package(nlohmann_json 3 REQUIRED)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Builds the precompiled header.\n")
    add_library(${host} OBJECT ${source})
    target_link_libraries(${host} PRIVATE
      Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network nlohmann_json::nlohmann_json)
    target_compile_definitions(${host} PRIVATE $<TARGET_PROPERTY:kelvo_core,INTERFACE_COMPILE_DEFINITIONS>)
    if(host STREQUAL "kelvo_app_test_pch" AND KELVO_BUILD_TESTS)
      target_link_libraries(${host} PRIVATE GTest::gtest GTest::gmock)
      target_precompile_headers(${host} PRIVATE ${KELVO_APP_TEST_PRECOMPILED_HEADERS})
    else()
      target_precompile_headers(${host} PRIVATE ${KELVO_APP_PRECOMPILED_HEADERS})
    endif()
  endif()
  kelvo_target_defaults(${host})
  if(NOT host STREQUAL "kelvo_app_pch")
    target_compile_options(${host} PRIVATE ${KELVO_TEST_CODE_OPTIONS})
  endif()
  # Without time stamps in it, the header can come from ccache into another clone.
  target_compile_options(${host} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
endfunction()

# _kelvo_apply_precompiled_headers(<test code targets>): called once the whole
# tree is configured (ProjectOptions.cmake).
function(_kelvo_apply_precompiled_headers test_code)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  get_directory_property(shared_options DIRECTORY ${CMAKE_SOURCE_DIR} COMPILE_OPTIONS)
  get_property(candidates GLOBAL PROPERTY KELVO_TARGETS)
  foreach(target IN LISTS candidates)
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(NOT options)
      set(options "")
    endif()
    if(NOT options STREQUAL shared_options)
      continue()
    endif()
    _kelvo_links(${target} is_app kelvo_core)
    _kelvo_links(${target} is_test GTest::gtest)
    set(is_test_code FALSE)
    if(target IN_LIST test_code)
      set(is_test_code TRUE)
    endif()
    get_target_property(type ${target} TYPE)
    if(is_app AND is_test_code)
      set(host kelvo_app_test_pch)
    elseif(is_app)
      set(host kelvo_app_pch)
    elseif(is_test AND is_test_code AND type STREQUAL "EXECUTABLE")
      _kelvo_links(${target} uses_qt Qt6::Core Qt::Core)
      if(uses_qt)
        continue()
      endif()
      set(host kelvo_test_pch)
    else()
      continue()
    endif()
    if(NOT TARGET ${host})
      _kelvo_precompiled_header_host(${host})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${host})
  endforeach()
endfunction()
