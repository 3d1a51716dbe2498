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

# zorvo_tests(<folder> [NO_PCH] [SECONDS <s>] [DEPS <libs>...])
# One test executable per folder of tests/, made of every .cpp in it.
# NO_PCH: its files are built with flags the shared precompiled header is not
# made with (cmake/BuildSpeed.cmake).
# ctest runs the program in a few shards (GoogleTest's GTEST_TOTAL_SHARDS and
# GTEST_SHARD_INDEX), about a dozen test cases each, not one process per test
# case: a sanitized process costs a tenth of a second to start, which over a
# thousand cases was minutes of the test command. A failing shard's output
# lists its failed cases ("[  FAILED  ] Suite.Case") and, after a crash, the
# case that was running; run one case with
# `build/test/tests/<folder>/test_<folder> --gtest_filter=Suite.Case`.
# SECONDS: about how long the whole program takes under AddressSanitizer on
# one processor, when far above a tenth of a second per case; ctest starts
# the costliest shards first (COST) when it has no times of its own yet.
function(zorvo_tests name)
  cmake_parse_arguments(ARG "NO_PCH" "SECONDS" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target test_${name})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} test_support GTest::gtest_main GTest::gmock)
  zorvo_warnings(${target})
  if(NOT ARG_NO_PCH)
    zorvo_use_pch(${target} TEST)
  endif()
  # The shards: one per twelve test macros in the sources (a parameterised
  # suite counts once), at most eight.
  set(cases 0)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} macros REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    list(LENGTH macros count)
    math(EXPR cases "${cases} + ${count}")
  endforeach()
  math(EXPR shards "(${cases} + 11) / 12")
  if(shards LESS 1)
    set(shards 1)
  elseif(shards GREATER 8)
    set(shards 8)
  endif()
  if(ARG_SECONDS)
    set(seconds ${ARG_SECONDS})
  else()
    math(EXPR seconds "(${cases} + 9) / 10")
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(test ${target}_shard_${number}_of_${shards})
    add_test(NAME ${test} COMMAND ${target})
    math(EXPR cost "(${seconds} + ${shards} - 1) / ${shards}")
    set_tests_properties(${test} PROPERTIES TIMEOUT 900 COST ${cost}
                         ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()
