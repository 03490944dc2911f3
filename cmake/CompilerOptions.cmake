# Options every target of this project compiles with, as one interface target.
add_library(bandreject_options INTERFACE)

target_compile_options(bandreject_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wundef -Werror
  # The filter's outputs are fixed to the bit by its order of operations: no fused multiply-add.
  -ffp-contract=off)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86|i[3-6]86)$")
  # x87 would evaluate doubles in extended precision and change the filter's output.
  target_compile_options(bandreject_options INTERFACE -msse2 -mfpmath=sse)
endif()

if(BANDREJECT_SANITIZERS)
  target_compile_options(bandreject_options INTERFACE
    -fsanitize=${BANDREJECT_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(bandreject_options INTERFACE -fsanitize=${BANDREJECT_SANITIZERS})
endif()
