// Digests through libcrypto. Thread-safe; pure functions.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Hexadecimal MD5 of the bytes of `data`, lower case unless `upper`.
std::string md5Hex(std::string_view data, bool upper = false);
std::string sha1Hex(std::string_view data, bool upper = false);
// The raw 16 digest bytes.
std::string md5Bytes(std::string_view data);

}  // namespace platform
