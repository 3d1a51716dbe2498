// Stand-in for the platform's data detector: finds web links and telephone
// numbers in a text. Ranges count UTF-16 units, as the phone's text ranges
// do (platform/Text.h converts them to bytes).
//
// Links: an address with a scheme ("http://…", "https://…", "ftp://…", any
// "name://…"), one starting with "www.", or a bare host name ending in a
// known top-level domain ("example.com/a"), each followed by its path; an
// address ends at a blank, at a character outside ASCII (Chinese text may
// follow it directly) and drops trailing punctuation. Telephone numbers:
// mainland mobile numbers (11 digits starting 13…19, optionally after
// "+86"/"86", grouped with blanks or dashes as 3-4-4), landline numbers
// with an area code ("010-12345678", "0755 1234567") and service numbers
// ("400-123-4567"); a number never starts or ends inside a longer run of
// digits. Word boundaries: an item never starts right after an ASCII letter
// or digit.
//
// Thread-safe: pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Text.h"

namespace platform {

// Text-checking types, the platform's bit values.
inline constexpr std::uint64_t kTextCheckingTypeLink = 32;
inline constexpr std::uint64_t kTextCheckingTypeReplacement = 256;
inline constexpr std::uint64_t kTextCheckingTypeRegularExpression = 1024;
inline constexpr std::uint64_t kTextCheckingTypePhoneNumber = 2048;
// The detector option that asks for Unicode word boundaries.
inline constexpr std::uint64_t kTextCheckingUnicodeWordBoundaries = 64;

struct TextCheckingResult {
    std::uint64_t type = 0;
    TextRange range;
    std::string text;  // the matched characters
    bool operator==(const TextCheckingResult&) const = default;
};

// Links and/or telephone numbers (by `types`) in order of their place.
std::vector<TextCheckingResult> detectData(std::string_view text, std::uint64_t types);

// The characters of `range` (UTF-16 units) of `text`; a range beyond the
// text is cut to it.
std::string substringUtf16(std::string_view text, TextRange range);
// The range (UTF-16 units) of the bytes [begin, end) of `text`.
TextRange utf16RangeOfBytes(std::string_view text, std::size_t begin, std::size_t end);

}  // namespace platform
