#include "widgets/WebAddress.h"

#include <cctype>

#include "platform/URLLoading.h"

bool isWebAddress(const std::string& text) {
    if (!platform::isValidURL(text)) return false;
    // The authority runs to the first "/", "?" or "#"; the host is what is
    // left of it without the user part and the port.
    std::size_t start = text.find("://") + 3;
    std::string authority = text.substr(start, text.find_first_of("/?#", start) - start);
    if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    std::string host;
    if (authority.starts_with("["))
        host = authority.substr(0, authority.find(']') == std::string::npos ? 0 : authority.find(']') + 1);
    else
        host = authority.substr(0, authority.find(':'));
    return !host.empty() && host != "[]";
}
