#pragma once
// The processor's vector instructions the software drawing uses: SSE2 where the compiler
// targets it, and AVX2 (ZEPHLUME_AVX2) on x86-64, chosen at run time by the caller.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZEPHLUME_AVX2 1
#endif
