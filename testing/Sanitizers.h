// SPDX-License-Identifier: MIT
#pragma once

namespace cellweave::test {

// Whether this build runs under AddressSanitizer, which reserves terabytes of address space for
// its shadow: no RLIMIT_AS a test sets leaves it room, and freed memory is held back from reuse.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool UnderAddressSanitizer = true;
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif

} // namespace cellweave::test
