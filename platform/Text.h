// Text helpers shared by the whole system: percent-encoding, UTF-8 and
// UTF-16 lengths. Pure functions, thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A range of a text in UTF-16 units (the phone's text ranges).
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    bool contains(std::size_t index) const { return index >= location && index - location < length; }
    bool operator==(const TextRange&) const = default;
};

// Decodes %XX escapes (a '+' stays a '+'). Nothing when an escape is
// malformed or the result is not valid UTF-8.
std::optional<std::string> percentDecode(std::string_view text);
// The same over the text itself (no second copy of a large reply); false
// when it does not decode, the text then being left half decoded.
bool percentDecodeInPlace(std::string& text);
// Escapes every byte except ASCII letters, digits and the bytes in `keep`.
std::string percentEncode(std::string_view text, std::string_view keep = "-._~");
// For a value inside an application/x-www-form-urlencoded body or a query.
std::string formEncode(std::string_view text);

bool isValidUtf8(std::string_view text);
// `text` with each byte that does not belong to a UTF-8 character replaced by
// U+FFFD (as utf16Length and charCount count it: one character a byte).
std::string toValidUtf8(std::string_view text);
// Appends `text` with &, < and > written as entities, and " too when
// `quotes` (inside an attribute's value): for markup we write ourselves.
void appendMarkupEscaped(std::string& out, std::string_view text, bool quotes);

// Length in UTF-16 code units (what the phone counts as a text's length).
std::size_t utf16Length(std::string_view text);
// Length in characters (Unicode code points).
std::size_t charCount(std::string_view text);
// The first `n` UTF-16 units of `text`, never splitting a character.
std::string utf16Prefix(std::string_view text, std::size_t n);

// Where the last user-perceived character (grapheme cluster) of `text`
// begins, in bytes: a letter with its combining marks, an emoji with its
// variation selector, skin tone or keycap, emoji joined by U+200D, a pair of
// regional indicators (a flag), CR LF. 0 for empty text; an invalid byte is
// a character of its own.
std::size_t lastGraphemeStart(std::string_view text);

}  // namespace platform
