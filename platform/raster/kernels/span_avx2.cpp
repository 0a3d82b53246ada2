// The fused pixel kernels for AVX2 (8 lanes); see span.inc.
#define KERNEL_NS avx2
#define KERNEL_LANES 8
#define KERNEL_NAME "avx2"
#include "kernels/span.inc"
