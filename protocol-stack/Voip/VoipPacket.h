// The datagrams of call signalling with the voice server and the relay.
//
// A request is 4 zero bytes and a run of strings, each a 16-bit big-endian
// length and its bytes; a reply is a 32-bit big-endian status and, for
// "call", three such strings (session id, relay address, relay port text).
// Readers never go past the bytes received, and a port is a number from 1
// to 65535 or an error.
//
// Thread contract: plain values, used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voip {

class PacketWriter {
public:
    PacketWriter();
    // Appends one string; a string longer than 65535 bytes is refused
    // (false) and the packet stays as it was.
    bool AddString(std::string_view text);
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

class PacketReader {
public:
    PacketReader(const std::uint8_t* data, std::size_t length);
    // The status in the first four bytes; nothing in a shorter datagram.
    std::optional<std::uint32_t> Status() const;
    // The next string after the status. An empty string reads as absent
    // (nothing) and moves on by its two length bytes; a string whose length
    // runs past the bytes received ends the reading (nothing, and so every
    // later string).
    std::optional<std::string> NextString();

private:
    const std::uint8_t* data_;
    std::size_t length_;
    std::size_t at_ = 4;
};

// Whether a datagram is a reply: a status reply (relay registration,
// accept, end) is exactly its 4 status bytes; a "call" reply is the status
// and whole strings up to the datagram's end. Anything else, such as the
// voice a relay already forwards to the call's port, is not.
bool IsStatusReply(const std::uint8_t* data, std::size_t length);
bool IsCallReply(const std::uint8_t* data, std::size_t length);

// A port in decimal text: 1 to 65535, digits only; anything else is nothing.
std::optional<std::uint16_t> ParsePort(std::string_view text);

}  // namespace voip
