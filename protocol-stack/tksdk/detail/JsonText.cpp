/*
 * Writes JSON escape sequences and grows the shared buffer for JsonText, while keeping its write
 * positions valid across a reallocation.
 */
#include "protocol-stack/tksdk/detail/JsonText.h"

#include <algorithm>

namespace tksdk::detail {

void JsonText::WriteEscape(unsigned char c) {
    char escape = kJsonEscapes.of[c];
    at_[0] = '\\';
    at_[1] = escape;
    if (escape != 'u') {
        at_ += 2;
        return;
    }
    constexpr char kHex[] = "0123456789ABCDEF";
    at_[2] = '0';
    at_[3] = '0';
    at_[4] = kHex[c >> 4];
    at_[5] = kHex[c & 0xF];
    at_ += 6;
}

void JsonText::Grow(size_t bytes) {
    const size_t used = static_cast<size_t>(at_ - buffer_.data());
    const size_t item = static_cast<size_t>(item_ - buffer_.data());
    const size_t limit = static_cast<size_t>(limit_ - buffer_.data());
    // The positions are kept as offsets because resize may move the data. Doubling keeps growth
    // amortised, and used + bytes covers a request larger than that.
    buffer_.resize(std::max(used + bytes, 2 * buffer_.size()));
    at_ = buffer_.data() + used;
    item_ = buffer_.data() + item;
    limit_ = buffer_.data() + limit;
}

}  // namespace tksdk::detail
