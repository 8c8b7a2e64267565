/*
 * Zeroes the upper halves of the AVX registers on x86-64 builds with GNU extensions and does
 * nothing elsewhere.
 */
#include "app/vector_state.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace navrik {

#if defined(__x86_64__) && defined(__GNUC__)
namespace {
__attribute__((target("avx"))) void zero_upper()
{
    _mm256_zeroupper();
}
}  // namespace

void clear_upper_vector_state()
{
    // On a CPU without AVX the instruction would fault.
    if (__builtin_cpu_supports("avx"))
        zero_upper();
}
#else
void clear_upper_vector_state() {}
#endif

}  // namespace navrik
