# Shared build rules: warnings as errors for our own code, sanitizers, tests and fuzzers.
#
# The code includes by paths from the tree's root ("core/base/ErrStack.h"), so the root is every
# folder's include folder: it comes with linking a folder's library (PUBLIC) or its headers alone
# (tess_headers), never for the whole tree. Which folder's headers a library may include, and so
# link, is the table scripts/layering; scripts/check-layering holds every library's links and its
# files' includes to it, since one root lets the compiler find them all.

if(TESS_SANITIZE)
  # vptr checks need the type information of every polymorphic class we touch, and Poppler's
  # shared library does not export it for its colour spaces; the other checks stay on.
  # Undefined behaviour ends the run like any other fault.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  if(TESS_FUZZ)
    # Coverage instrumentation for everything a fuzzer links; the fuzzer itself adds the driver.
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
elseif(TESS_TSAN)
  # Only the test binaries marked TSAN are built and run in this configuration.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Applied to every target of ours; third-party headers come in as system includes.
function(tess_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror
    $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>)
  # Hardened as Debian builds its packages: the stack protector, fortified libc
  # calls (they need the optimiser), full RELRO and immediate binding.
  target_compile_options(${target} PRIVATE -fstack-protector-strong
    $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE$<SEMICOLON>-D_FORTIFY_SOURCE=2>)
  target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
endfunction()

# tess_unity(target enabled [files...]): compiles the target's files eight at a time when enabled,
# so that the headers they share are read once for several. The files given, whose file-local
# names others of the target share, and generated sources (the resource tables all name their
# tables alike) keep a translation unit of their own.
function(tess_unity target enabled)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${enabled} UNITY_BUILD_BATCH_SIZE 8)
  # Included into a batch, a file's type in an anonymous namespace looks to g++ like one in a
  # header; each batch is one translation unit of its own, so the warning does not apply.
  if(enabled AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
  set(separate ${ARGN})
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    if(IS_ABSOLUTE ${source} AND source MATCHES "^${CMAKE_BINARY_DIR}/")
      list(APPEND separate ${source})
    endif()
  endforeach()
  if(separate)
    set_source_files_properties(${separate} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# tess_headers(name): the headers of the current folder without its code, for what uses only
# their declarations (a library loaded at run time, one that must link nothing).
function(tess_headers name)
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
endfunction()

# tess_library(name SOURCES ... [SEPARATE ...] [LIBS ...]): SEPARATE as for tess_unity. The libraries
# of a folder that sets TESS_UNITY_LIBS to OFF compile file by file.
function(tess_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;SEPARATE;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES} ${ARG_SEPARATE})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  tess_target(${name})
  tess_unity(${name} ${TESS_UNITY_LIBS} ${ARG_SEPARATE})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/VersionBlock.cmake)

find_package(GTest REQUIRED)
include(GoogleTest)

# tess_leak_suppressions(target): links the one leak-suppression list into a sanitized executable.
function(tess_leak_suppressions name)
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/LeakSuppressions.cpp)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/support/LeakSuppressions.cpp
    TARGET_DIRECTORY ${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# tess_test(name [TSAN] [CASES] [SHARDS n] SOURCES ... [SEPARATE ...] [LIBS ...]): one GoogleTest
# binary. TSAN marks a binary of threaded tests for the ThreadSanitizer configuration (TESS_TSAN),
# which builds and runs only those (target tsan_tests).
# CTest runs the binary as one test (starting a process per case cost more than most cases), or
# as n tests each running a share of its cases (SHARDS n, for the long binaries). CASES, for a
# binary whose cases need a process each, and TESS_TEST_EACH_CASE, for a developer who picks
# cases with ctest -R, register every case as a test of its own.
function(tess_test name)
  cmake_parse_arguments(ARG "TSAN;CASES" "SHARDS" "SOURCES;SEPARATE;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${ARG_SEPARATE})
  tess_target(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tests_support GTest::gmock GTest::gtest_main)
  # The test code itself needs little optimisation; scripts/test builds it with less (TESS_TEST_FLAGS).
  target_compile_options(${name} PRIVATE ${TESS_TEST_FLAGS})
  tess_unity(${name} ${TESS_UNITY_TESTS} ${ARG_SEPARATE})
  tess_embed_version(${name})
  if(TESS_SANITIZE)
    tess_leak_suppressions(${name})
  endif()
  if(TESS_TSAN)
    if(NOT ARG_TSAN)
      set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
      return()
    endif()
    add_dependencies(tsan_tests ${name})
  endif()
  set(environment "TESS_CORPUS_DIR=${TESS_CORPUS_DIR}")
  if(ARG_CASES OR TESS_TEST_EACH_CASE)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${environment}")
  elseif(ARG_SHARDS)
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}/${shard} COMMAND ${name} --gtest_brief=1)
      # Started first (a fresh tree has no timings yet), so that they do not end the run alone.
      set_tests_properties(${name}/${shard} PROPERTIES COST 100 ENVIRONMENT
        "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
endfunction()

# tess_fuzzer(name SOURCES ... [LIBS ...]): a libFuzzer target, built only with TESS_FUZZ.
# Seeds live in tests/fuzz/<name>_seeds; scripts/test runs every fuzzer for a fixed time.
function(tess_fuzzer name)
  if(NOT TESS_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  tess_target(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  tess_leak_suppressions(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  add_dependencies(fuzzers ${name})
endfunction()

option(TESS_UNITY_LIBS "Compile each library's files a few at a time" ON)
option(TESS_UNITY_TESTS "Compile each test binary's files a few at a time" ON)
option(TESS_TEST_EACH_CASE "Register every test case as a CTest test of its own" OFF)
set(TESS_TEST_FLAGS "" CACHE STRING "Compile options for the test binaries' own code, after the build type's")
set(TESS_CORPUS_DIR "${PROJECT_SOURCE_DIR}/../shared/corpus" CACHE PATH "Real input files for tests")
