# A match must come out the same on every machine and build: the core is never built with
# floating-point shortcuts that let the compiler change results (DrawLine's doubles above all).
set(_frostvel_flags "${CMAKE_CXX_FLAGS}")
if(CMAKE_BUILD_TYPE)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _frostvel_type)
  string(APPEND _frostvel_flags " ${CMAKE_CXX_FLAGS_${_frostvel_type}}")
endif()
foreach(_frostvel_flag -ffast-math -Ofast -funsafe-math-optimizations -fassociative-math -freciprocal-math
        -ffinite-math-only -fno-signed-zeros -ffp-contract=fast -ffp-model=fast -fapprox-func)
  string(FIND " ${_frostvel_flags} " " ${_frostvel_flag} " _frostvel_at)
  if(NOT _frostvel_at EQUAL -1)
    message(FATAL_ERROR "${_frostvel_flag} would let matches differ between builds; the game's core is never built with it")
  endif()
endforeach()
# Exact operations only: no fused multiply-add where the source has two roundings.
foreach(_frostvel_area platform match computer settings replay net)
  target_compile_options(frostvel_${_frostvel_area} PRIVATE -ffp-contract=off)
endforeach()
