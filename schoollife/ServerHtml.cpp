#include "schoollife/ServerHtml.h"

#include <algorithm>
#include <cctype>

#include "platform/HtmlText.h"
#include "platform/TextMetrics.h"

namespace {

std::string lowered(const std::string& text) {
    std::string out = text;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

std::string htmlWithoutScripts(const std::string& html) {
    std::string out;
    const std::string low = lowered(html);
    std::size_t at = 0;
    while (at < html.size()) {
        const std::size_t open = low.find("<script", at);
        if (open == std::string::npos) {
            out.append(html, at, std::string::npos);
            break;
        }
        out.append(html, at, open - at);
        const std::size_t close = low.find("</script", open);
        if (close == std::string::npos) break;  // an unclosed script runs to the end: nothing of it stays
        const std::size_t end = low.find('>', close);
        at = end == std::string::npos ? html.size() : end + 1;
    }
    // Addresses that would run code when followed.
    std::string result;
    const std::string lowOut = lowered(out);
    std::size_t from = 0;
    for (std::size_t hit = lowOut.find("javascript:"); hit != std::string::npos;
         hit = lowOut.find("javascript:", hit + 1)) {
        result.append(out, from, hit - from);
        result += "#";
        from = hit + 11;
    }
    result.append(out, from, std::string::npos);
    return result;
}

double htmlTextHeight(const std::string& html, double width, double fontSize) {
    const platform::Font font = platform::Font::system(fontSize);
    double height = 16;
    for (const std::string& line : platform::htmlToText(html).lines)
        height +=
            platform::measureText(line.empty() ? " " : line, font, {width, 100000}, platform::LineBreakMode::CharWrap)
                .height;
    return height;
}
