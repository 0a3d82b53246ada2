// The fused pixel kernels for AVX-512 (16 lanes); see span.inc.
#define KERNEL_NS avx512
#define KERNEL_LANES 16
#define KERNEL_NAME "avx512"
#include "kernels/span.inc"
