// Util: lower-case hexadecimal digests. The web and picture file cache names
// its files with md5Hash. Thread-safe: pure functions.
#pragma once

#include <string>

class Util {
public:
    Util() = delete;

    // MD5 of the UTF-8 bytes, 32 lower-case hexadecimal digits.
    static std::string md5Hash(const std::string& text);
    // SHA-1 of the UTF-8 bytes, 40 lower-case hexadecimal digits.
    static std::string sha1(const std::string& text);
};
