// Fuzzes a web page read as text: the nesting bound's scan, the parser and
// the walk that makes lines and links (with relative addresses resolved
// against the page), and the title.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/HtmlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view page(reinterpret_cast<const char*>(data), size);
    auto text = platform::htmlToText(page, "http://127.0.0.1:8080/portalis/client/help.html?x=1");
    for (auto& link : text.links)
        if (link.line > text.lines.size()) __builtin_trap();
    platform::htmlTitle(page);
    return 0;
}
