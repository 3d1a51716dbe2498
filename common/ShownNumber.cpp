/*
 * Reads a number the server sent as text and checks it against a Range. numberIn first rejects any
 * character a decimal number is not written with, then lets strtod parse the whole text. sane
 * needs a finite value inside the range that is whole when the range asks for it. number and count
 * return the value as text, or the caller's empty value when the test fails.
 */
#include "common/ShownNumber.h"

#include <cmath>
#include <cstdlib>

namespace shown {

std::optional<double> numberIn(std::string_view text) {
    // Only what a decimal number is written with: strtod alone would also
    // take blanks, "inf", "nan" and hexadecimal.
    std::size_t digits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if ((c == '-' || c == '+') && (i == 0 || text[i - 1] == 'e' || text[i - 1] == 'E')) {
        } else if (c != '.' && c != 'e' && c != 'E') {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // Text that passes the filter but that strtod reads only in part is no number: "1.2.3" stops
    // at the second dot, and "e5" is not read at all.
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

bool sane(double value, Range range) {
    return std::isfinite(value) && value >= range.lowest && value <= range.highest &&
           (!range.whole || std::trunc(value) == value);
}

bool sane(std::string_view text, Range range) {
    const auto value = numberIn(text);
    return value && sane(*value, range);
}

std::string number(std::string_view text, Range range, std::string_view empty) {
    return std::string(sane(text, range) ? text : empty);
}

std::string count(std::int64_t value, Range range, std::string_view empty) {
    return sane(static_cast<double>(value), range) ? std::to_string(value) : std::string(empty);
}

}  // namespace shown
