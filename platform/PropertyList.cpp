/*
 * Writes and reads XML property lists holding one dictionary of text values, using a small scanner
 * that finds tags by plain text search rather than a full XML parser.
 */
#include "platform/PropertyList.h"
#include "platform/Text.h"

namespace platform {

namespace {

std::string escapeXml(std::string_view text) {
    std::string out;
    appendMarkupEscaped(out, text, false);
    return out;
}

std::string unescapeXml(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // Only these five entities are decoded; any other '&' is copied as it stands.
            static constexpr std::pair<std::string_view, char> kEntities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool done = false;
            for (auto& [name, ch] : kEntities) {
                if (text.substr(i, name.size()) == name) {
                    out += ch;
                    // Minus one because the loop's ++i steps past the last character: for
                    // "a&amp;b" the match at i=1 sets i to 5, the loop moves on to 6, and the
                    // result is "a&b".
                    i += name.size() - 1;
                    done = true;
                    break;
                }
            }
            if (done) continue;
        }
        out += text[i];
    }
    return out;
}

// The text between <tag> and </tag> starting the search at `pos`; moves `pos` past it.
std::optional<std::string_view> element(std::string_view text, std::string_view tag, std::size_t& pos) {
    // Tags are matched as exact text: "<key>a</key>" searched from pos 0 gives "a" and leaves pos
    // at 12.
    std::string open = "<" + std::string(tag) + ">", close = "</" + std::string(tag) + ">";
    auto begin = text.find(open, pos);
    if (begin == std::string_view::npos) return std::nullopt;
    begin += open.size();
    auto end = text.find(close, begin);
    if (end == std::string_view::npos) return std::nullopt;
    pos = end + close.size();
    return text.substr(begin, end - begin);
}

}  // namespace

std::string propertyListFromDictionary(const StringDictionary& dict) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    for (auto& [key, value] : dict)
        out += "\t<key>" + escapeXml(key) + "</key>\n\t<string>" + escapeXml(value) + "</string>\n";
    out += "</dict>\n</plist>\n";
    return out;
}

std::optional<StringDictionary> dictionaryFromPropertyList(std::string_view text) {
    std::size_t pos = 0;
    if (text.find("<plist") == std::string_view::npos) return std::nullopt;
    auto body = element(text, "dict", pos);
    if (!body) {
        // An empty dictionary written as <dict/> gives an empty result rather than nothing.
        if (text.find("<dict/>") != std::string_view::npos) return StringDictionary{};
        return std::nullopt;
    }
    StringDictionary out;
    std::size_t at = 0;
    while (true) {
        auto key = element(*body, "key", at);
        if (!key) break;
        // The value is the next element after the key.
        auto open = body->find('<', at);
        if (open == std::string_view::npos) break;
        // The text after the key decides the value: <string> is read, <string/> is an empty text,
        // and any other element is left in place so the next search goes on to the following key.
        if (body->substr(open, 8) == "<string>") {
            auto value = element(*body, "string", at);
            if (!value) break;
            out.emplace_back(unescapeXml(*key), unescapeXml(*value));
        } else if (body->substr(open, 9) == "<string/>") {
            out.emplace_back(unescapeXml(*key), "");
            // Nine is the length of <string/>, so the next key search starts just after it.
            at = open + 9;
        }
    }
    return out;
}

}  // namespace platform
