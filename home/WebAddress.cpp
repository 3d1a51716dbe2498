#include "home/WebAddress.h"

#include <cctype>

bool isWebAddress(const std::string& text) {
    std::string lower;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
        lower += static_cast<char>(std::tolower(u));
    }
    std::size_t start;
    if (lower.starts_with("http://"))
        start = 7;
    else if (lower.starts_with("https://"))
        start = 8;
    else
        return false;
    // The authority runs to the first "/", "?" or "#"; the host is what is
    // left of it without the user part and the port.
    std::string authority = lower.substr(start, lower.find_first_of("/?#", start) - start);
    if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    std::string host;
    if (authority.starts_with("["))
        host = authority.substr(0, authority.find(']') == std::string::npos ? 0 : authority.find(']') + 1);
    else
        host = authority.substr(0, authority.find(':'));
    return !host.empty() && host != "[]";
}
