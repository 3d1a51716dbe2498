/*
 * Wraps libcrypto's one-shot EVP_Digest for MD5 and SHA-1, then turns the raw digest into hex, two
 * digits per byte.
 */
#include "platform/Crypto.h"

#include <openssl/evp.h>

namespace platform {

namespace {
std::string digest(const EVP_MD* md, std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // len receives the digest size: 16 bytes for MD5, 20 for SHA-1.
    EVP_Digest(data.data(), data.size(), out, &len, md, nullptr);
    return std::string(reinterpret_cast<const char*>(out), len);
}
std::string hex(const std::string& bytes, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        // High nibble first: byte 0xA5 gives "a5", or "A5" with upper.
        s.push_back(digits[c >> 4]);
        s.push_back(digits[c & 15]);
    }
    return s;
}
}  // namespace

std::string md5Bytes(std::string_view data) {
    return digest(EVP_md5(), data);
}
std::string md5Hex(std::string_view data, bool upper) {
    return hex(md5Bytes(data), upper);
}
std::string sha1Hex(std::string_view data, bool upper) {
    return hex(digest(EVP_sha1(), data), upper);
}

}  // namespace platform
