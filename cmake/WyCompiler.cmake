# Compiler settings shared by every target of the project.

# Warnings for our own code; third-party headers come in as system headers.
function(wy_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC 12 reports false positives in coroutine frames and under sanitizers.
      # GCC 12 also reports bogus overlaps and bounds in inlined std::string code at -O2 and up.
      target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized -Wno-mismatched-new-delete -Wno-restrict
                                               -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
    endif()
  elseif(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX /utf-8 /permissive-)
  endif()
endfunction()

if(WY_SANITIZE)
  if(MSVC)
    add_compile_options(/fsanitize=address)
  else()
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # clang 14 cannot place the function sanitizer's data next to split coroutine
      # bodies ("Cannot represent a difference across sections").
      add_compile_options(-fno-sanitize=function)
    endif()
  endif()
endif()

if(MSVC)
  add_compile_options(/utf-8)
endif()

# Linking: mold where it is installed (scripts/setup.sh installs it), which links the
# sanitizer test programs several times faster than the system linker and with far less
# memory. Links run in a job pool of their own, sized to the machine's memory, so that
# a build with many jobs (or two builds side by side) never runs out of memory while the
# large programs link. Compiles have a pool of their own too: at most half the memory.
set(WY_LINKER "auto" CACHE STRING "auto: mold where installed; default: the toolchain's own linker")
if(NOT MSVC AND NOT WY_LINKER STREQUAL "default")
  find_program(WY_MOLD mold)
  if(WY_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()
if(CMAKE_GENERATOR MATCHES "Ninja")
  cmake_host_system_information(RESULT wy_total_mib QUERY TOTAL_PHYSICAL_MEMORY)
  # One link of the largest sanitizer program peaks at about WY_LINK_MIB; a quarter of
  # the memory goes to links, the rest to compiles and to whatever else runs.
  set(WY_LINK_MIB 1500 CACHE STRING "Peak memory of one link, in MiB")
  math(EXPR wy_link_jobs "${wy_total_mib} / 4 / ${WY_LINK_MIB}")
  if(wy_link_jobs LESS 1)
    set(wy_link_jobs 1)
  endif()
  # The largest sources of the sanitizer build compile in about WY_COMPILE_MIB at their
  # peak; compiles take at most half the memory, so that two builds fit side by side.
  set(WY_COMPILE_MIB 1200 CACHE STRING "Peak memory of one compile, in MiB")
  math(EXPR wy_compile_jobs "${wy_total_mib} / 2 / ${WY_COMPILE_MIB}")
  if(wy_compile_jobs LESS 1)
    set(wy_compile_jobs 1)
  endif()
  set_property(GLOBAL APPEND PROPERTY JOB_POOLS wy_link=${wy_link_jobs} wy_compile=${wy_compile_jobs})
  set(CMAKE_JOB_POOL_LINK wy_link)
  set(CMAKE_JOB_POOL_COMPILE wy_compile)
endif()
