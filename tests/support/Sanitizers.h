#pragma once

// TILLWICK_ASAN is defined when AddressSanitizer is built in, with g++ or with clang.
#if defined(__SANITIZE_ADDRESS__)
#define TILLWICK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TILLWICK_ASAN 1
#endif
#endif
