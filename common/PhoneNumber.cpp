/*
 * Normalises a phone number by keeping the digits and a leading "+", or gives "" when the text is
 * not one.
 */
#include "common/PhoneNumber.h"

std::string phoneNumberOf(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t");
    std::size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos) return {};
    std::string out;
    std::size_t digits = 0;
    bool lastWasDigit = false;
    for (std::size_t i = begin; i <= end; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            out += c;
            ++digits;
            lastWasDigit = true;
        } else if (c == '+' && i == begin) {
            out += c;
        } else if ((c == ' ' || c == '-') && lastWasDigit) {
            lastWasDigit = false;  // a separator stands only between digits
        } else {
            return {};
        }
    }
    // A trailing hyphen leaves lastWasDigit false, so "123-" fails.
    if (!lastWasDigit || digits < 3 || digits > 20) return {};
    return out;
}
