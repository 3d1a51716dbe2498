/*
 * Scans the text once, left to right, by byte. At each ASCII word start it tries a link first,
 * then a telephone number. A match is recorded with its UTF-16 range and the scan resumes after
 * it; otherwise the rest of the word is skipped. Links are a scheme followed by address
 * characters, or a run of host characters whose last label is in kTopLevel. Numbers are gathered
 * digit by digit and then classified by length and prefix.
 */
#include "platform/DataDetector.h"

#include <array>
#include <cctype>

#include "platform/Text.h"

namespace platform {

namespace {

bool asciiAlnum(unsigned char c) {
    return c < 0x80 && std::isalnum(c);
}

bool digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// A character an address may hold.
bool urlChar(unsigned char c) {
    // Printable ASCII other than the listed delimiters; space and every byte of 0x80 or above
    // fail, so an address stops at non-ASCII text.
    return c > 0x20 && c < 0x7F && c != '<' && c != '>' && c != '"' && c != '\'' && c != '`' && c != '{' && c != '}' &&
           c != '|' && c != '\\' && c != '^';
}

bool hostChar(unsigned char c) {
    return asciiAlnum(c) || c == '-' || c == '.';
}

constexpr std::array<std::string_view, 16> kTopLevel = {"com", "cn",  "net", "org", "edu", "gov", "io", "info",
                                                        "biz", "top", "xyz", "me",  "tv",  "cc",  "hk", "mobi"};

// Where an address that starts at `at` ends (after the path), trailing
// punctuation left out.
std::size_t urlEnd(std::string_view t, std::size_t at) {
    std::size_t end = at;
    while (end < t.size() && urlChar(static_cast<unsigned char>(t[end]))) ++end;
    while (end > at && std::string_view(".,;:!?)]'").find(t[end - 1]) != std::string_view::npos) --end;
    return end;
}

// The length of a scheme and "://" at `at` ("http://"), or 0.
std::size_t schemeLength(std::string_view t, std::size_t at) {
    if (at >= t.size() || !std::isalpha(static_cast<unsigned char>(t[at]))) return 0;
    std::size_t i = at + 1;
    while (i < t.size() && (asciiAlnum(static_cast<unsigned char>(t[i])) || t[i] == '+' || t[i] == '-' || t[i] == '.'))
        ++i;
    if (t.substr(i, 3) != "://") return 0;
    // A scheme with no address character after "://" is not a link.
    if (i + 3 >= t.size() || !urlChar(static_cast<unsigned char>(t[i + 3]))) return 0;
    return i + 3 - at;
}

// A bare host at `at` with a known top-level domain: where the host ends, or 0.
std::size_t bareHostEnd(std::string_view t, std::size_t at) {
    std::size_t end = at;
    while (end < t.size() && hostChar(static_cast<unsigned char>(t[end]))) ++end;
    while (end > at && t[end - 1] == '.') --end;
    auto host = t.substr(at, end - at);
    auto dot = host.rfind('.');
    // A host without a dot, like "localhost", is no match, and neither is one that begins with a
    // dot.
    if (dot == std::string_view::npos || dot == 0) return 0;
    std::string tld(host.substr(dot + 1));
    // Compared lower-cased, so "Example.COM" matches.
    for (auto& c : tld) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto known : kTopLevel)
        if (tld == known) return end;
    return 0;
}

// The end of a telephone number starting at `at`, or 0. Digits may be
// grouped by single blanks or dashes.
std::size_t phoneEnd(std::string_view t, std::size_t at) {
    std::size_t i = at;
    std::string digits;
    bool plus = t[i] == '+';
    if (plus) ++i;
    std::size_t lastDigitEnd = 0;
    while (i < t.size()) {
        if (digit(static_cast<unsigned char>(t[i]))) {
            digits.push_back(t[i]);
            lastDigitEnd = ++i;
        } else if ((t[i] == ' ' || t[i] == '-') && i + 1 < t.size() && digit(static_cast<unsigned char>(t[i + 1])) &&
                   !digits.empty()) {
            ++i;
        } else {
            break;
        }
        // More than 16 digits in the run means no number at all.
        if (digits.size() > 16) return 0;
    }
    if (digits.empty()) return 0;
    std::string_view d = digits;
    // With a leading plus only a +86 number is accepted.
    if (plus && d.substr(0, 2) != "86") return 0;
    // A 13-digit 8613800138000 drops its 86, leaving the 11-digit mobile 13800138000.
    if (d.size() == 13 && d.substr(0, 2) == "86") d = d.substr(2);
    bool mobile = d.size() == 11 && d[0] == '1' && d[1] >= '3' && d[1] <= '9';
    // A landline starts with 0 and then a non-zero digit, 10 to 12 digits in all, e.g.
    // 01012345678.
    bool landline = !plus && d[0] == '0' && d[1] != '0' && d.size() >= 10 && d.size() <= 12;
    bool service = !plus && d.size() == 10 && (d.substr(0, 3) == "400" || d.substr(0, 3) == "800");
    // The end lies just after the last digit, so a trailing blank or dash is never part of the
    // match.
    return mobile || landline || service ? lastDigitEnd : 0;
}

}  // namespace

TextRange utf16RangeOfBytes(std::string_view text, std::size_t begin, std::size_t end) {
    auto start = utf16Length(text.substr(0, begin));
    // The UTF-16 length of the prefix gives the location, and that of the slice gives the length.
    return {start, utf16Length(text.substr(begin, end - begin))};
}

std::string substringUtf16(std::string_view text, TextRange range) {
    auto begin = utf16Prefix(text, range.location).size();
    // utf16Prefix yields the leading bytes that cover that many UTF-16 units, so the sizes of the
    // two prefixes are the byte offsets.
    auto end = utf16Prefix(text, range.location + range.length).size();
    return std::string(text.substr(begin, end - begin));
}

std::vector<TextCheckingResult> detectData(std::string_view t, std::uint64_t types) {
    std::vector<TextCheckingResult> found;
    bool links = types & kTextCheckingTypeLink, phones = types & kTextCheckingTypePhoneNumber;
    auto add = [&](std::uint64_t type, std::size_t b, std::size_t e) {
        found.push_back({type, utf16RangeOfBytes(t, b, e), std::string(t.substr(b, e - b))});
    };
    std::size_t i = 0;
    while (i < t.size()) {
        auto c = static_cast<unsigned char>(t[i]);
        bool boundary = i == 0 || !asciiAlnum(static_cast<unsigned char>(t[i - 1]));
        // Only ASCII bytes not preceded by an ASCII letter or digit may start an item.
        if (!boundary || c >= 0x80) {
            ++i;
            continue;
        }
        if (links) {
            std::size_t end = 0;
            if (std::size_t s = schemeLength(t, i)) {
                end = urlEnd(t, i);
                // A scheme whose address is trimmed away entirely is dropped, and the bare-host
                // test is not tried for it.
                if (end <= i + s) end = 0;
            } else if (std::size_t h = bareHostEnd(t, i)) {
                // "www.x" or "x.com": a host, then its path.
                end = h < t.size() && t[h] == '/' ? urlEnd(t, i) : h;
            }
            if (end > i) {
                add(kTextCheckingTypeLink, i, end);
                i = end;
                continue;
            }
        }
        if (phones && (digit(c) || c == '+')) {
            std::size_t end = phoneEnd(t, i);
            bool digitAfter = end < t.size() && digit(static_cast<unsigned char>(t[end]));
            // The match must not stop right before another digit.
            if (end > i && !digitAfter) {
                add(kTextCheckingTypePhoneNumber, i, end);
                i = end;
                continue;
            }
        }
        // Skip the rest of this word so that nothing starts inside it.
        bool word = asciiAlnum(c);
        // A punctuation or blank byte advances by one, while a word is skipped whole, so in
        // "x123456789012" no number starts at the digits.
        ++i;
        while (word && i < t.size() && asciiAlnum(static_cast<unsigned char>(t[i]))) ++i;
    }
    return found;
}

}  // namespace platform
