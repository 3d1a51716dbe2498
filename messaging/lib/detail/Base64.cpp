/*
 * Base64 conversion. The encoder maps each three bytes to four alphabet characters and pads a last
 * group of one or two bytes. Both decoders share a reverse table, built once, and flushGroup,
 * which turns two to four six-bit values back into one to three bytes. The strict decoder checks
 * fixed four-character groups. The lenient one streams characters through a four-value buffer and
 * flushes it each time it fills.
 */
#include "messaging/lib/detail/Base64.h"

#include <array>
#include <cstdint>

namespace tkdetail {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 for a byte outside the alphabet.
const std::array<int, 256>& decodeTable() {
    // Built on the first call. The initialisation of a function-local static is thread-safe in
    // C++11.
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        // '=' also stays -1, so both decoders test for it before the lookup.
        for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
        return t;
    }();
    return table;
}

bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Appends the bytes of `n` (2 to 4) six-bit values.
void flushGroup(const int* values, int n, std::string& out) {
    std::uint32_t bits = 0;
    // Missing values are zero-filled so the first byte always sits in bits 16–23. For example,
    // "TW" gives 19 and 22: 010011 010110…, so the first byte is 01001101 = 77.
    for (int i = 0; i < 4; ++i) bits = (bits << 6) | static_cast<std::uint32_t>(i < n ? values[i] : 0);
    out.push_back(static_cast<char>((bits >> 16) & 0xFF));
    // Two values give one byte, three give two, and four give three. The leftover low bits of a
    // short group are dropped unchecked.
    if (n >= 3) out.push_back(static_cast<char>((bits >> 8) & 0xFF));
    if (n >= 4) out.push_back(static_cast<char>(bits & 0xFF));
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups. For example, 5 bytes reserve 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                          (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    // rest is 0, 1 or 2 here.
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        // For example, the single byte 77 leaves v = 77 << 16. That gives 19 ('T'), then (77 & 3)
        // << 4 = 16 ('Q'), so the output is "TQ==".
        out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> base64DecodeStrict(std::string_view text) {
    // Empty text passes this test and decodes to empty bytes.
    if (text.size() % 4 != 0) return std::nullopt;
    const auto& table = decodeTable();
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t g = 0; g < text.size(); g += 4) {
        bool last = g + 4 == text.size();
        int values[4];
        int n = 0;
        for (int k = 0; k < 4; ++k) {
            unsigned char c = static_cast<unsigned char>(text[g + k]);
            if (c == '=') {
                // Padding only closes the last group, after at least two characters.
                if (!last || k < 2) return std::nullopt;
                // Once padding begins the group must end in padding, so "AB=C" is refused.
                for (int j = k + 1; j < 4; ++j) {
                    if (text[g + j] != '=') return std::nullopt;
                }
                // n is 2 or 3 here, since '=' is refused before the third character.
                break;
            }
            if (table[c] < 0) return std::nullopt;
            values[n++] = table[c];
        }
        // The group yields three bytes, or fewer when it was padded.
        flushGroup(values, n, out);
    }
    return out;
}

std::optional<std::string> base64DecodeLenient(std::string_view text) {
    const auto& table = decodeTable();
    std::string out;
    out.reserve(text.size() / 4 * 3);
    int values[4];
    int n = 0;
    for (unsigned char c : text) {
        // Bytes at or above 0x80 are refused before the table lookup.
        if (c >= 0x80) return std::nullopt;
        // Padding is not taken as the end of the data. For example, "QQ==QQ==" reads as the four
        // values of "QQQQ" and gives three bytes.
        if (isSpace(c) || c == '=') continue;
        if (table[c] < 0) return std::nullopt;
        values[n++] = table[c];
        if (n == 4) {
            flushGroup(values, 4, out);
            n = 0;
        }
    }
    // One leftover character carries only 6 bits, less than a byte.
    if (n == 1) return std::nullopt;
    // Two leftover values give one byte, and three give two.
    if (n > 1) flushGroup(values, n, out);
    return out;
}

}  // namespace tkdetail
