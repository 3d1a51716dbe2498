/*
 * Implements the text helpers over raw UTF-8 bytes. One private decoder, seqLength, reads a code
 * point at a time and is shared by validation, repair, UTF-16 counting, prefix cutting and
 * grapheme finding, so they all agree on which bytes are invalid. isValidUtf8 and percent decoding
 * reject a whole text over one bad byte. Repair, counting, prefix cutting and grapheme finding
 * take each invalid byte as a character of its own. Percent encoding and markup escaping work byte
 * by byte and need no decoding.
 */
#include "platform/Text.h"

#include <vector>

namespace platform {

namespace {
// Returns -1 for any non-hex character, so a caller rejects the escape with one sign test.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the UTF-8 sequence at s[i], 0 when invalid.
std::size_t seqLength(std::string_view s, std::size_t i, char32_t* cp) {
    // The lead byte fixes the sequence length and its payload bits; a stray continuation byte or a
    // byte from 0xF8 up falls to the invalid branch.
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    char32_t v;
    if (c < 0x80) {
        *cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2;
        v = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        v = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        v = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid rather than read past the end.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        v = (v << 6) | (d & 0x3F);
    }
    // Rejects overlong forms, values above U+10FFFF and surrogates: C0 80 decodes to 0, below the
    // two-byte minimum of 0x80, so it returns 0.
    static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < minimum[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *cp = v;
    return n;
}
}  // namespace

bool percentDecodeInPlace(std::string& text) {
    // Each escape shrinks to one byte, so the decoded text is written over
    // the text it comes from.
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            // Needs two characters after the '%', so text ending in "%4" fails before hexValue
            // could read past the end.
            if (i + 2 >= text.size()) return false;
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return false;
            // For example "%2F" gives hi 2 and lo 15, so it writes the single byte 47.
            text[out++] = static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            text[out++] = text[i];
        }
    }
    // Drops the leftover tail; out never passes i, so no write overtakes input not yet read.
    text.resize(out);
    return isValidUtf8(text);
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out(text);
    if (!percentDecodeInPlace(out)) return std::nullopt;
    return out;
}

std::string percentEncode(std::string_view text, std::string_view keep) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        // Bytes from 0x80 up are escaped even when `keep` holds them; a space becomes %20 unless
        // it is kept.
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     (c < 0x80 && keep.find(static_cast<char>(c)) != std::string_view::npos);
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

std::string formEncode(std::string_view text) {
    // Keeps the same set as the default, so a space is written %20, never '+'.
    return percentEncode(text, "-._~");
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        std::size_t n = seqLength(text, i, &cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string toValidUtf8(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        std::size_t n = seqLength(text, i, &cp);
        // Skips only one byte, so the byte after it gets its own chance to start a valid sequence.
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        std::size_t n = seqLength(text, i, &cp);
        if (n == 0) {  // an invalid byte counts as one replacement character
            ++units;
            ++i;
            continue;
        }
        // Code points from U+10000 up take a surrogate pair, two units.
        units += cp >= 0x10000 ? 2 : 1;
        i += n;
    }
    return units;
}

std::size_t charCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        std::size_t n = seqLength(text, i, &cp);
        // An invalid byte moves on one byte and counts as one character, as toValidUtf8 replaces
        // it.
        i += n ? n : 1;
        ++count;
    }
    return count;
}

std::string utf16Prefix(std::string_view text, std::size_t limit) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        std::size_t n = seqLength(text, i, &cp);
        // Stops before a character that would pass the limit: with limit 1, a four-byte emoji
        // first gives empty text rather than half of its pair.
        std::size_t u = (n && cp >= 0x10000) ? 2 : 1;
        if (units + u > limit) break;
        units += u;
        i += n ? n : 1;
    }
    return std::string(text.substr(0, i));
}

namespace {

bool isGraphemeExtend(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F) ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF) ||
           c == 0x200D || (c >= 0x0E31 && c <= 0x0E3A && c != 0x0E32 && c != 0x0E33) || (c >= 0x0E47 && c <= 0x0E4E) ||
           (c >= 0x3099 && c <= 0x309A);
}

bool isPictographic(char32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2300 && c <= 0x23FF) ||
           (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0x2190 && c <= 0x21FF) || c == 0x00A9 || c == 0x00AE || c == 0x203C ||
           c == 0x2049 || c == 0x2122 || c == 0x2139 || c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299;
}

bool isRegionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

}  // namespace

std::size_t lastGraphemeStart(std::string_view text) {
    std::vector<std::pair<std::size_t, char32_t>> cps;  // byte offset, code point
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        std::size_t n = seqLength(text, i, &cp);
        // Invalid bytes are recorded as U+FFFD, so the checks below treat them as ordinary
        // characters.
        cps.push_back({i, n ? cp : 0xFFFD});
        i += n ? n : 1;
    }
    if (cps.empty()) return 0;
    std::size_t i = cps.size() - 1;
    // A final CR LF is one character that starts at the CR.
    if (cps[i].second == '\n' && i > 0 && cps[i - 1].second == '\r') return cps[i - 1].first;
    // Walks back over trailing marks and over pictographs joined by U+200D until it reaches the
    // character that starts the cluster.
    while (i > 0) {
        if (isGraphemeExtend(cps[i].second)) {
            --i;  // a mark belongs to what it follows
            continue;
        }
        if (cps[i - 1].second == 0x200D && isPictographic(cps[i].second) && i >= 2) {
            --i;  // joined to the emoji before the joiner
            continue;
        }
        break;
    }
    if (isRegionalIndicator(cps[i].second)) {
        std::size_t run = 0;
        // Counts the regional indicators in a row that end at i. With three, i is 2 and run is 3,
        // so the last one stands alone. With two, run is 2 and the start moves to index 0.
        for (std::size_t k = i + 1; k-- > 0 && isRegionalIndicator(cps[k].second);) ++run;
        if (run % 2 == 0) --i;  // the second of a pair: the flag is both
    }
    return cps[i].first;
}

void appendMarkupEscaped(std::string& out, std::string_view text, bool quotes) {
    // Works byte by byte, so multi-byte UTF-8 passes through unchanged; only the ASCII characters
    // in the cases change.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += quotes ? "&quot;" : "\"";
                break;
            default:
                out += c;
        }
    }
}

}  // namespace platform
