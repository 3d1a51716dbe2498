// Counts and amounts no real account, shop or class has, as a careless or
// hostile server sends them: 64-bit extremes, beyond any double, negative
// where nothing can be, texts that are no number (not-a-number, infinity,
// hexadecimal, trailing letters) and numbers where a text is expected. Screens show
// their empty value for each of them.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/Json.h"

namespace testsupport {

inline std::vector<platform::Json> absurdNumbers() {
    using platform::Json;
    return {Json("-9223372036854775808"),
            Json("9223372036854775807"),
            Json("18446744073709551615"),
            Json("1e300"),
            Json("1e9999"),
            Json("-1"),
            Json("-0.01"),
            Json("NaN"),
            Json("inf"),
            Json("-Infinity"),
            Json("0x10"),
            Json("12abc"),
            Json(std::numeric_limits<std::int64_t>::min()),
            Json(std::numeric_limits<std::int64_t>::max()),
            Json(std::numeric_limits<std::uint64_t>::max()),
            Json(1e300),
            Json(-5)};
}

}  // namespace testsupport
