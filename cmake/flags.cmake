# Warnings and sanitizer flags travel on interface targets, so each target opts in.
add_library(kestor_warnings INTERFACE)
target_compile_options(kestor_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)

add_library(kestor_sanitizers INTERFACE)
if(KESTOR_SANITIZE)
  target_compile_options(kestor_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(kestor_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
