# Code with an AVX version chosen at run time: `avx_source` compiled for AVX alone, never FMA
# (the filter's roundings are fixed), in the 64-bit build only; elsewhere `fallback_source`,
# which says there is none. The 32-bit Windows build would spill 32-byte registers to a stack
# that is only 16-byte aligned.
function(bandreject_avx_sources target avx_source fallback_source)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$" AND NOT WIN32)
    target_sources(${target} PRIVATE ${avx_source})
    set_source_files_properties(${avx_source} PROPERTIES COMPILE_OPTIONS "-mavx;-mno-fma")
  else()
    target_sources(${target} PRIVATE ${fallback_source})
  endif()
endfunction()
