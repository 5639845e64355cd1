# Warnings and sanitizer flags travel on interface targets, so each target opts in.
add_library(kestor_warnings INTERFACE)
target_compile_options(kestor_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)

# GCC's "undefined" leaves out float-cast-overflow (a double beyond the range of the
# integer it is converted to), which the optimisers' counts can meet; division by zero in
# floating point stays out, as it is defined (an infinity) where the searches use it.
add_library(kestor_sanitizers INTERFACE)
if(KESTOR_SANITIZE)
  target_compile_options(kestor_sanitizers INTERFACE
    -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  target_link_options(kestor_sanitizers INTERFACE
    -fsanitize=address,undefined,float-cast-overflow)
endif()
if(KESTOR_TSAN)
  target_compile_options(kestor_sanitizers INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(kestor_sanitizers INTERFACE -fsanitize=thread)
endif()

# The static core of an optimiser library, linked into its shared library and into the
# tests and benchmarks that call its functions directly. No floating-point contraction and
# no fast-math, for the core and for all that includes its headers: every rounding of a
# search is part of its result. Position-independent and hidden, as the shared library
# needs it.
function(kestor_optimiser_core core)
  target_include_directories(${core} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${core} PUBLIC -ffp-contract=off -fno-fast-math)
  set_target_properties(${core} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${core} PRIVATE kestor_warnings PUBLIC kestor_sanitizers)
endfunction()

# An optimiser library: the shared library <name> built from calc.cpp of the calling
# folder over its static core, exporting _calc alone. Hidden visibility keeps the core's
# functions out of the export table; the version script <name>.map also keeps out what
# the compiler makes public on its own (the dispatchers of loops compiled for several
# processors).
function(kestor_optimiser_library name core)
  add_library(${name} SHARED calc.cpp)
  target_compile_definitions(${name} PRIVATE KESTOR_2_BUILDING)
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${name}.map")
  target_link_libraries(${name} PRIVATE ${core} kestor_warnings kestor_sanitizers)
  target_link_options(${name} PRIVATE
    "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/${name}.map")
endfunction()
