// Whether the fast kernels use SSE2: on x86-64 builds, unless the build asks
// for the portable paths everywhere (cmake -DTARVOK_PLAIN_KERNELS=ON), which
// is how those paths are built and tested on a machine that has SSE2.
#pragma once

#if defined(__SSE2__) && !defined(TARVOK_PLAIN_KERNELS)
#define TARVOK_SSE2 1
#include <emmintrin.h>
#else
#define TARVOK_SSE2 0
#endif
