// Fuzzes the lenient XML reader and the navigation answer parsing on top.
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol-stack/Sockets/NavDiscovery.h"
#include "protocol-stack/Sockets/XmlReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    XmlState st;
    JabberXmlParse(st, text);
    if (const XmlNode* navi = st.root.FindChild("navi")) navi->FindChild("server");
    std::string host;
    int port = 0;
    _ParseNavData(text, host, port);
    return 0;
}
