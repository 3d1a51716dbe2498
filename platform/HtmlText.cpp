#include "platform/HtmlText.h"

#include <gumbo.h>

#include <cstring>

namespace platform {

namespace {

bool isBlock(GumboTag tag) {
    switch (tag) {
        case GUMBO_TAG_P:
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_BR:
        case GUMBO_TAG_LI:
        case GUMBO_TAG_UL:
        case GUMBO_TAG_OL:
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
        case GUMBO_TAG_H4:
        case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
        case GUMBO_TAG_TR:
        case GUMBO_TAG_TABLE:
        case GUMBO_TAG_SECTION:
        case GUMBO_TAG_ARTICLE:
        case GUMBO_TAG_HEADER:
        case GUMBO_TAG_FOOTER:
        case GUMBO_TAG_BLOCKQUOTE:
        case GUMBO_TAG_PRE:
        case GUMBO_TAG_HR:
        case GUMBO_TAG_FORM:
        case GUMBO_TAG_DL:
        case GUMBO_TAG_DT:
        case GUMBO_TAG_DD:
            return true;
        default:
            return false;
    }
}

bool isSkipped(GumboTag tag) {
    return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_HEAD || tag == GUMBO_TAG_NOSCRIPT ||
           tag == GUMBO_TAG_TEMPLATE;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

class Writer {
public:
    explicit Writer(const std::string& base) : base_(base) {}

    void text(const char* s) {
        for (const char* p = s; *p; ++p) {
            if (isBlank(*p)) {
                blank_ = true;
                continue;
            }
            if (blank_ && !line_.empty()) line_ += ' ';
            blank_ = false;
            line_ += *p;
        }
    }
    void breakLine() {
        if (!line_.empty()) out.lines.push_back(line_);
        line_.clear();
        blank_ = false;
    }
    void visit(const GumboNode* node) {
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA) {
            text(node->v.text.text);
            return;
        }
        if (node->type == GUMBO_NODE_WHITESPACE) {
            blank_ = true;
            return;
        }
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT) return;
        const GumboVector* children =
            node->type == GUMBO_NODE_DOCUMENT ? &node->v.document.children : &node->v.element.children;
        GumboTag tag = node->type == GUMBO_NODE_ELEMENT ? node->v.element.tag : GUMBO_TAG_UNKNOWN;
        if (isSkipped(tag)) return;
        if (tag == GUMBO_TAG_IMG) {
            const GumboAttribute* alt = gumbo_get_attribute(&node->v.element.attributes, "alt");
            if (alt && *alt->value) {
                text(" [");
                blank_ = false;
                line_ += alt->value;
                line_ += ']';
            }
            return;
        }
        bool block = isBlock(tag);
        if (block) breakLine();
        std::size_t linkAt = out.lines.size(), startAt = line_.size();
        for (unsigned i = 0; i < children->length; ++i) visit(static_cast<const GumboNode*>(children->data[i]));
        if (tag == GUMBO_TAG_A) {
            if (const GumboAttribute* href = gumbo_get_attribute(&node->v.element.attributes, "href")) {
                std::string shown =
                    out.lines.size() == linkAt && line_.size() >= startAt ? line_.substr(startAt) : line_;
                while (!shown.empty() && shown.front() == ' ') shown.erase(0, 1);
                out.links.push_back({shown, resolveURL(base_, href->value), out.lines.size()});
            }
        }
        if (block) breakLine();
    }

    HtmlText out;

private:
    const std::string& base_;
    std::string line_;
    bool blank_ = false;
};

bool hasScheme(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = url[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::string resolveURL(const std::string& base, const std::string& href) {
    if (href.empty() || hasScheme(href) || !hasScheme(base)) return href.empty() ? base : href;
    auto schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos) return href;
    std::string scheme = base.substr(0, schemeEnd);
    auto pathStart = base.find('/', schemeEnd + 3);
    std::string origin = pathStart == std::string::npos ? base : base.substr(0, pathStart);
    if (href.rfind("//", 0) == 0) return scheme + ":" + href;
    if (href[0] == '/') return origin + href;
    std::string path = pathStart == std::string::npos ? "/" : base.substr(pathStart);
    path = path.substr(0, path.find_first_of("?#"));
    if (href[0] == '?' || href[0] == '#') return origin + path + href;
    path = path.substr(0, path.rfind('/') + 1) + href;
    // Folds "." and ".." segments.
    std::vector<std::string> parts;
    std::size_t at = 1;
    std::string tail;
    auto q = path.find_first_of("?#");
    if (q != std::string::npos) {
        tail = path.substr(q);
        path = path.substr(0, q);
    }
    while (at <= path.size()) {
        auto slash = path.find('/', at);
        std::string seg = path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        bool last = slash == std::string::npos;
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
            if (last) parts.push_back("");
        } else if (seg == ".") {
            if (last) parts.push_back("");
        } else {
            parts.push_back(seg);
        }
        if (last) break;
        at = slash + 1;
    }
    std::string out = origin;
    for (auto& p : parts) out += "/" + p;
    if (parts.empty()) out += "/";
    return out + tail;
}

HtmlText htmlToText(std::string_view html, const std::string& pageURL) {
    GumboOutput* parsed = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    Writer w(pageURL);
    w.visit(parsed->document);
    w.breakLine();
    gumbo_destroy_output(&kGumboDefaultOptions, parsed);
    return std::move(w.out);
}

namespace {

const GumboNode* findTitle(const GumboNode* node) {
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT) return nullptr;
    if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_TITLE) return node;
    const GumboVector& children =
        node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        if (auto* found = findTitle(static_cast<const GumboNode*>(children.data[i]))) return found;
    return nullptr;
}

}  // namespace

std::string htmlTitle(std::string_view html) {
    GumboOutput* parsed = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    std::string raw;
    if (auto* title = findTitle(parsed->document)) {
        const GumboVector& children = title->v.element.children;
        for (unsigned i = 0; i < children.length; ++i) {
            auto* child = static_cast<const GumboNode*>(children.data[i]);
            if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE) raw += child->v.text.text;
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, parsed);
    std::string title;
    for (char c : raw) {
        if (isBlank(c)) {
            if (!title.empty() && title.back() != ' ') title += ' ';
        } else {
            title += c;
        }
    }
    if (!title.empty() && title.back() == ' ') title.pop_back();
    return title;
}

}  // namespace platform
