// Hand-written wire bytes for the schema tests: "08 01 12 02 'u1'" is the bytes
// 08 01 12 02 followed by the ASCII text between the quotes.
#pragma once

#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace prototest {

// Spaces are skipped, text between single quotes is copied as it stands (there are no escapes, so
// a quote cannot appear inside), and anything else must be two hex digits making one byte: "12 02
// 'u1'" gives 0x12 0x02 'u' '1'. A missing closing quote, or a lone or non-hex digit, throws
// std::invalid_argument.
inline std::string bytes(const std::string& spec) {
    std::string out;
    std::size_t i = 0;
    while (i < spec.size()) {
        const char c = spec[i];
        if (c == ' ') {
            ++i;
        } else if (c == '\'') {
            const std::size_t end = spec.find('\'', i + 1);
            if (end == std::string::npos) throw std::invalid_argument("unterminated text in " + spec);
            out += spec.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            if (i + 1 >= spec.size() || !std::isxdigit(static_cast<unsigned char>(c)) ||
                !std::isxdigit(static_cast<unsigned char>(spec[i + 1])))
                throw std::invalid_argument("bad hex byte in " + spec);
            out += static_cast<char>(std::stoi(spec.substr(i, 2), nullptr, 16));
            i += 2;
        }
    }
    return out;
}

// "08 01 ..." for failure messages.
inline std::string hexOf(const std::string& data) {
    std::string out;
    char buf[4];
    for (unsigned char b : data) {
        // Four chars hold " FF" and its terminator; only the bytes after the first get a leading
        // space.
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", b);
        out += buf;
    }
    return out;
}

}  // namespace prototest
