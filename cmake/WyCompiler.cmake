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
