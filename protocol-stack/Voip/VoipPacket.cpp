/*
 * Builds and reads the signalling datagrams. The writer reserves four zero status bytes and
 * appends length-prefixed strings; the reader takes the status and then walks those strings with a
 * cursor starting at offset 4. The reply-shape checks and the port parser run apart from them on
 * raw bytes or text.
 */
#include "protocol-stack/Voip/VoipPacket.h"

namespace voip {

PacketWriter::PacketWriter() : bytes_(4, 0) {}

bool PacketWriter::AddString(std::string_view text) {
    if (text.size() > 0xFFFF) return false;
    bytes_.push_back(static_cast<std::uint8_t>(text.size() >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return true;
}

PacketReader::PacketReader(const std::uint8_t* data, std::size_t length) : data_(data), length_(data ? length : 0) {}

std::optional<std::uint32_t> PacketReader::Status() const {
    if (length_ < 4) return std::nullopt;
    return (std::uint32_t{data_[0]} << 24) | (std::uint32_t{data_[1]} << 16) | (std::uint32_t{data_[2]} << 8) |
           data_[3];
}

std::optional<std::string> PacketReader::NextString() {
    if (at_ > length_ || length_ - at_ < 2) {
        // A cursor past the end marks the reading as ended, so every later call also returns
        // nothing.
        at_ = length_ + 1;
        return std::nullopt;
    }
    std::size_t size = (std::size_t{data_[at_]} << 8) | data_[at_ + 1];
    if (size > length_ - at_ - 2) {
        at_ = length_ + 1;
        return std::nullopt;
    }
    std::size_t from = at_ + 2;
    at_ = from + size;
    if (size == 0) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data_ + from), size);
}

bool IsStatusReply(const std::uint8_t* data, std::size_t length) {
    return data && length == 4;
}

bool IsCallReply(const std::uint8_t* data, std::size_t length) {
    if (!data || length < 4) return false;
    std::size_t at = 4;
    // Example: 9 bytes holding one 3-byte string: at moves 4 → 9, ending the loop with true; 4
    // bytes skip it.
    while (at < length) {
        if (length - at < 2) return false;
        std::size_t size = (std::size_t{data[at]} << 8) | data[at + 1];
        if (size > length - at - 2) return false;
        at += 2 + size;
    }
    return true;
}

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    // Capping at five digits keeps value at most 99999, so "65536" is parsed and then refused
    // below.
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace voip
