// The fused pixel kernels for SSE2 (4 lanes); see span.inc.
#define KERNEL_NS sse2
#define KERNEL_LANES 4
#define KERNEL_NAME "sse2"
#include "kernels/span.inc"
