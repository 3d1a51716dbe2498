// Base64 with the standard alphabet ("+", "/") and "=" padding, no line
// breaks. Two decoders: a strict one that accepts only well-formed padded
// text, and a lenient one that skips white space and stray "=" and accepts a
// short last group. Pure functions, thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tkdetail {

std::string base64Encode(std::string_view bytes);
// Nothing unless `text` is groups of four alphabet characters, the last one
// optionally ending in one or two "=".
std::optional<std::string> base64DecodeStrict(std::string_view text);
// White space and "=" are skipped wherever they stand; nothing for non-ASCII
// text, any other character outside the alphabet, or a last group of one
// character. A last group of two or three characters gives one or two bytes.
std::optional<std::string> base64DecodeLenient(std::string_view text);

}  // namespace tkdetail
