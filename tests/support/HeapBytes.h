// Bytes the process has allocated and not freed, under AddressSanitizer (its
// allocator's count) and without it (the C library's). Tests compare two
// readings around the work they check.
#pragma once

#include <malloc.h>

#include <cstddef>

// Clang tells of AddressSanitizer only through __has_feature; under it the
// C library's count (mallinfo2) reads as zero.
#if defined(__SANITIZE_ADDRESS__)
#define ZORVO_HEAP_BYTES_FROM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVO_HEAP_BYTES_FROM_ASAN 1
#endif
#endif

#if defined(ZORVO_HEAP_BYTES_FROM_ASAN)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace testsupport {

inline std::size_t heapBytesInUse() {
#if defined(ZORVO_HEAP_BYTES_FROM_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

}  // namespace testsupport
