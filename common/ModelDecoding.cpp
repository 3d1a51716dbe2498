/*
 * Splits a text at each occurrence of a separator, searching again from just past the previous
 * match.
 */
#include "common/ModelDecoding.h"

std::vector<std::string> componentsSeparatedByString(const std::string& text, const std::string& separator) {
    if (separator.empty()) return {text};
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
        pieces.push_back(text.substr(from, at - from));
        // For example, "a,,b" cut at "," gives "a", "", "b".
        from = at + separator.size();
    }
    pieces.push_back(text.substr(from));
    return pieces;
}
