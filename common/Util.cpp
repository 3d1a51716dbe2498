/*
 * Thin wrappers that pass the text to the platform digest functions.
 */
#include "common/Util.h"

#include "platform/Crypto.h"

std::string Util::md5Hash(const std::string& text) {
    return platform::md5Hex(text);
}

std::string Util::sha1(const std::string& text) {
    return platform::sha1Hex(text);
}
