# Keeps the cold builds cheap: CI makes the sanitizer builds from nothing on
# two cores, without a compiler cache.

# The test command's builds (sanitized, made whole and cold) take the
# precompiled headers and the batches below by default; the optimised builds
# of the app and the benchmarks do not.
if(ZORVO_SANITIZE OR ZORVO_TSAN)
  set(zorvo_test_build ON)
else()
  set(zorvo_test_build OFF)
endif()

# The sanitizer builds keep line tables and function names only (-g1): a
# sanitizer report still names the function, file and line of every frame,
# but the objects carry no variable or type descriptions, which made up a
# good part of their size and of the link time. A debugging session wants the normal
# Debug build.
if(ZORVO_SANITIZE OR ZORVO_TSAN)
  add_compile_options(-g1)
endif()

# lld links the large sanitizer test programs much faster than the default
# linker.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ZORVO_HAVE_LLD)
if(ZORVO_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Precompiled headers: the standard headers most of our files include (and,
# for the test programs, GoogleTest and GoogleMock) are parsed once per build,
# not once per file. One header is made for the libraries (zorvo_pch) and one
# for the test programs and their support (zorvo_test_pch); every library and
# test target reuses its kind's. The JSON library stays out: most of its cost
# is instantiating templates at the end of every file that includes it, which
# a precompiled header does not save, so it would only slow the files that do
# not use it. -Winvalid-pch (with -Werror) fails the build if a target's
# flags ever stop matching, instead of quietly parsing everything again.
# They are on by default in the test command's builds (sanitized, made whole
# and cold), off in the optimised builds: GCC 12 reports false
# -Warray-bounds/-Wstringop-overflow in the standard library's inlined string
# code at -O2 when it comes from a precompiled header.
option(ZORVO_PCH "Use precompiled headers" ${zorvo_test_build})
set(ZORVO_PCH_HEADERS
  <algorithm> <atomic> <chrono> <cstddef> <cstdint> <cstdio> <cstring> <functional> <map> <memory>
  <mutex> <optional> <string> <string_view> <thread> <utility> <vector>)
if(ZORVO_PCH)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Without a timestamp in the header, ccache can cache what uses it.
    add_compile_options(-Xclang -fno-pch-timestamp)
  endif()
  set(pch_source ${CMAKE_BINARY_DIR}/pch/pch.cpp)
  file(CONFIGURE OUTPUT ${pch_source} CONTENT "// precompiled headers only\n")
  add_library(zorvo_pch OBJECT ${pch_source})
  target_precompile_headers(zorvo_pch PRIVATE ${ZORVO_PCH_HEADERS})
  zorvo_warnings(zorvo_pch)

  add_library(zorvo_test_pch OBJECT ${pch_source})
  target_link_libraries(zorvo_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(zorvo_test_pch PRIVATE ${ZORVO_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
  zorvo_warnings(zorvo_test_pch)
endif()

# zorvo_use_pch(<target> LIBRARY|TEST)
function(zorvo_use_pch target kind)
  if(NOT ZORVO_PCH)
    return()
  endif()
  if(kind STREQUAL "TEST")
    target_precompile_headers(${target} REUSE_FROM zorvo_test_pch)
  else()
    target_precompile_headers(${target} REUSE_FROM zorvo_pch)
  endif()
endfunction()

# Batches (unity builds): the test command's builds, sanitized and made whole
# from nothing, compile each target's sources sixteen to a translation unit,
# so our headers are parsed and the standard, GoogleTest and JSON templates
# every file uses are instantiated once per batch, not once per file; that
# halves their cold build (sixteen costs about 4% less processor time than
# eight). It also means the files of one target share one scope: helpers in
# anonymous namespaces need names of their own within the target, and a
# file-scope `using namespace` reaches the files after it in the batch.
# Touching one file recompiles its batch. A build that wants file-by-file
# rebuilds configures with -DZORVO_UNITY=OFF. The application's own build
# (run.sh, scripts/build-app.sh) asks for batches too; the benchmarks are not
# batched.
option(ZORVO_UNITY "Compile each target's sources in batches of sixteen" ${zorvo_test_build})
if(ZORVO_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
  # A fixture in an anonymous namespace is, to the compiler, a type from an
  # included file once its source is part of a batch.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()
