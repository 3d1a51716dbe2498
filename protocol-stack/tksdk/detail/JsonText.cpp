#include "protocol-stack/tksdk/detail/JsonText.h"

#include <charconv>

namespace tksdk::detail {

namespace {

// The escape of each byte: 0 for none, 'u' for \u00XX, else the letter
// after the backslash.
constexpr char EscapeOf(unsigned char c) {
    switch (c) {
        case '"':
            return '"';
        case '\\':
            return '\\';
        case '\b':
            return 'b';
        case '\f':
            return 'f';
        case '\n':
            return 'n';
        case '\r':
            return 'r';
        case '\t':
            return 't';
        default:
            return c < 0x20 ? 'u' : 0;
    }
}

struct EscapeTable {
    char of[256];
    constexpr EscapeTable() : of() {
        for (int c = 0; c < 256; ++c) of[c] = EscapeOf(static_cast<unsigned char>(c));
    }
};

constexpr EscapeTable kEscapes;

}  // namespace

void JsonText::AppendEscaped(std::string_view value) {
    const char* run = value.data();
    const char* end = run + value.size();
    const char* at = run;
    while (at != end) {
        char escape = kEscapes.of[static_cast<unsigned char>(*at)];
        if (escape == 0) {
            ++at;
            continue;
        }
        text_.append(run, static_cast<std::size_t>(at - run));
        char written[6] = {'\\', escape, '0', '0', 0, 0};
        if (escape == 'u') {
            constexpr char kHex[] = "0123456789ABCDEF";
            auto c = static_cast<unsigned char>(*at);
            written[4] = kHex[c >> 4];
            written[5] = kHex[c & 0xF];
            text_.append(written, 6);
        } else {
            text_.append(written, 2);
        }
        run = ++at;
    }
    text_.append(run, static_cast<std::size_t>(end - run));
}

void JsonText::Int64(const char* key, int64_t value) {
    Key(key);
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;
    text_.append(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace tksdk::detail
