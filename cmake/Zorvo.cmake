# Helpers shared by every folder's CMakeLists.txt.

# Warnings are errors in our own code.
# GCC 12 reports false -Wrestrict overlaps inside std::string at -O3
# (libstdc++'s inlined copies), so that one warning is off for GCC.
function(zorvo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter
                         $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

# zorvo_library(<target> [DEPS <libs>...])
# A library made of every .cpp below the calling folder (detail/ included).
# The folder's parent is on the include path, so headers are included as
# "platform/RunLoop.h", "shell/ZorvoAPIClient.h", "protocol-stack/Sockets/…".
function(zorvo_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  if(NOT sources)
    # A folder whose classes are not written yet still makes a library.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    # Written only when missing, so that a new configure rebuilds nothing.
    file(CONFIGURE OUTPUT ${empty} CONTENT "// no sources yet\n")
    set(sources ${empty})
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  zorvo_warnings(${target})
  zorvo_use_pch(${target} LIBRARY)
endfunction()

# zorvo_tests(<folder> [NO_PCH] [DEPS <libs>...])
# One test executable per folder of tests/, made of every .cpp in it.
# NO_PCH: its files are built with flags the shared precompiled header is not
# made with (cmake/BuildSpeed.cmake).
function(zorvo_tests name)
  cmake_parse_arguments(ARG "NO_PCH" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target test_${name})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} test_support GTest::gtest_main GTest::gmock)
  zorvo_warnings(${target})
  if(NOT ARG_NO_PCH)
    zorvo_use_pch(${target} TEST)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
