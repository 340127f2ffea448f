#pragma once

// TESS_ADDRESS_SANITIZER is defined in a build with the address sanitizer: gcc
// names it with a macro, clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
#define TESS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESS_ADDRESS_SANITIZER 1
#endif
#endif
