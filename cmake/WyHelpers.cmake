# wy_library(<name> SOURCES <files...> [DEPS <targets...>])
# One static library from the listed sources of the calling folder.
function(wy_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "wy_library(${name}): list its SOURCES")
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  wy_warnings(${name})
endfunction()

# wy_test(<name> [GUI] [XVFB] SOURCES <files...> [DEPS <targets...>])
# One GoogleTest executable from the listed sources,
# registered with CTest test by test. GUI links the widget-capable test main;
# XVFB marks tests that need a real X server (they run under xvfb-run).
function(wy_test name)
  cmake_parse_arguments(ARG "GUI;XVFB" "" "DEPS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "${CMAKE_CURRENT_FUNCTION}(${name}): list its SOURCES")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI OR ARG_XVFB)
    target_link_libraries(${name} PRIVATE wy_testmain_gui)
  else()
    target_link_libraries(${name} PRIVATE wy_testmain_core)
  endif()
  target_link_libraries(${name} PRIVATE wy_testsupport ${ARG_DEPS})
  wy_warnings(${name})
  # One ENVIRONMENT item only: gtest_discover_tests passes on just the first item of a
  # list. The test data folder is compiled in (tests/support/test_data.cpp).
  if(ARG_XVFB)
    # A real X server: the offscreen platform has no OpenGL.
    set(env "QT_QPA_PLATFORM=xcb")
    set(labels xvfb)
  else()
    set(env "QT_QPA_PLATFORM=offscreen")
    set(labels offscreen)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" ENVIRONMENT "${env}" TIMEOUT 120)
endfunction()

# wy_bench(<name> SOURCES <files...> [DEPS <targets...>])
function(wy_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "${CMAKE_CURRENT_FUNCTION}(${name}): list its SOURCES")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE wy_benchsupport ${ARG_DEPS})
  wy_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY WY_BENCHMARKS ${name})
endfunction()

# wy_fuzz(<name> SOURCES <files...> DEPS <targets...> CORPUS <folder>)
# A fuzz target defines LLVMFuzzerTestOneInput. It is always built as
# <name>_replay, which runs the target over every file of its corpus, and
# registered with CTest; with WY_FUZZ on a clang build, <name> is also built
# as a libFuzzer binary (scripts/fuzz.sh runs those).
option(WY_FUZZ "Build libFuzzer binaries (needs clang)" OFF)
if(WY_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Every library under test carries the coverage instrumentation, not only the harness:
  # libFuzzer then sees the branches of the readers it feeds.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
function(wy_fuzz name)
  cmake_parse_arguments(ARG "" "CORPUS" "DEPS;SOURCES" ${ARGN})
  add_executable(${name}_replay ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay_main.cpp)
  # The replay main reads the corpus with Qt Core, whatever the target under test links.
  target_link_libraries(${name}_replay PRIVATE ${ARG_DEPS} Qt6::Core)
  target_include_directories(${name}_replay PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  wy_warnings(${name}_replay)
  if(BUILD_TESTING OR WY_BUILD_TESTS)
    add_test(NAME fuzz_replay.${name} COMMAND ${name}_replay ${ARG_CORPUS})
    set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS "offscreen;fuzz" TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(WY_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    set_property(GLOBAL APPEND PROPERTY WY_FUZZERS "${name}|${ARG_CORPUS}")
  endif()
endfunction()

# wy_compact_relocations(<target>)
# Links the target with its relative relocations packed, where the linker and the C
# library support it: the loader then reads a few kilobytes instead of the whole
# relocation table at every start. The programs are started once to make sure (a linker
# that packs them without marking the C library's support makes a program that does not
# start); when mold cannot, the toolchain's own linker links these few targets. Sanitizer
# builds keep their linker.
include(CheckCXXSourceRuns)
set(WY_RELR_LINK_OPTIONS "")
if(NOT MSVC AND NOT WY_SANITIZE)
  set(wy_relr -Wl,-z,pack-relative-relocs)
  set(CMAKE_REQUIRED_QUIET ON)
  if(WY_MOLD)
    set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=mold ${wy_relr})
    check_cxx_source_runs("int v; int* p = &v; int main() { return *p; }" WY_RELR_WITH_MOLD)
  endif()
  if(WY_RELR_WITH_MOLD OR NOT WY_MOLD)
    set(wy_relr_linker "")
  else()
    set(wy_relr_linker -fuse-ld=bfd)
  endif()
  set(CMAKE_REQUIRED_LINK_OPTIONS ${wy_relr_linker} ${wy_relr})
  check_cxx_source_runs("int v; int* p = &v; int main() { return *p; }" WY_RELR_RUNS)
  if(WY_RELR_RUNS)
    set(WY_RELR_LINK_OPTIONS ${wy_relr_linker} ${wy_relr})
  endif()
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  unset(CMAKE_REQUIRED_QUIET)
endif()
function(wy_compact_relocations name)
  if(WY_RELR_LINK_OPTIONS)
    target_link_options(${name} PRIVATE ${WY_RELR_LINK_OPTIONS})
  endif()
endfunction()
