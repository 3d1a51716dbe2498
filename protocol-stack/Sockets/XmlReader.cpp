/*
 * Builds an element tree from an XML text in one pass: JabberXmlParse scans the characters, cuts
 * out tags and text segments, and hands each to JabberXmlProcessElem, which attaches it under the
 * innermost element not yet closed. No stack of open elements is kept; the open path is found
 * again each time by following last children from state.root, so XmlNode::closed is the only parse
 * state. JabberXmlParseAttr splits the attribute strings, and FindChild and Attribute later look
 * names up ASCII case-insensitively.
 */
#include "protocol-stack/Sockets/XmlReader.h"

#include <cctype>

namespace {
// Space plus the control characters 9 to 13 (tab, LF, VT, FF, CR).
bool isBlank(char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the five listed entities are replaced; any other '&' is copied as is, so "a&amp;b&copy;"
// becomes "a&b&copy;".
std::string unescapeEntities(std::string_view v) {
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&apos;", '\''}, {"&gt;", '>'}, {"&lt;", '<'}, {"&quot;", '"'}};
    std::string out;
    for (std::size_t i = 0; i < v.size();) {
        bool done = false;
        if (v[i] == '&') {
            for (auto& [e, c] : kEntities) {
                if (v.substr(i, e.size()) == e) {
                    out += c;
                    i += e.size();
                    done = true;
                    break;
                }
            }
        }
        if (!done) out += v[i++];
    }
    return out;
}

// An element at this depth takes no children: its child tags are dropped.
constexpr int kMaxXmlDepth = 256;

// Elements are only ever appended to the innermost open one, so an open element is always the last
// child of its parent; following last children while they are open finds where the next tag goes,
// or root when all are closed.
XmlNode* innermostOpen(XmlState& state) {
    XmlNode* n = &state.root;
    while (!n->children.empty() && !n->children.back()->closed) n = n->children.back().get();
    return n;
}
}  // namespace

bool XmlNameEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

const XmlNode* XmlNode::FindChild(std::string_view childName) const {
    for (auto& c : children)
        if (XmlNameEquals(c->name, childName)) return c.get();
    return nullptr;
}

std::optional<std::string> XmlNode::Attribute(std::string_view attrName) const {
    for (auto& [n, v] : attributes)
        if (XmlNameEquals(n, attrName)) return v;
    return std::nullopt;
}

// Pairs are separated by spaces or tabs only. A name without '=' gets an empty value; a quoted
// value runs to the matching quote, or to the end when that quote is missing; an unquoted value
// runs to the next blank. Example: `a="1 2" b c=x` gives a="1 2", b="", c="x".
void JabberXmlParseAttr(XmlNode& node, std::string_view t) {
    std::size_t i = 0;
    auto skipSp = [&] {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    };
    while (i < t.size()) {
        skipSp();
        if (i >= t.size()) break;
        std::size_t ns = i;
        while (i < t.size() && t[i] != ' ' && t[i] != '\t' && t[i] != '=') ++i;
        std::string name(t.substr(ns, i - ns));
        skipSp();
        std::string value;
        if (i < t.size() && t[i] == '=') {
            ++i;
            skipSp();
            if (i < t.size() && (t[i] == '"' || t[i] == '\'')) {
                char q = t[i++];
                std::size_t vs = i;
                while (i < t.size() && t[i] != q) ++i;
                value = unescapeEntities(t.substr(vs, i - vs));
                if (i < t.size()) ++i;
            } else {
                std::size_t vs = i;
                while (i < t.size() && t[i] != ' ' && t[i] != '\t') ++i;
                value = unescapeEntities(t.substr(vs, i - vs));
            }
        }
        // An entry with an empty name, as from a leading "=v", is dropped; repeated names are all
        // kept, and Attribute returns the first.
        if (!name.empty()) node.attributes.emplace_back(std::move(name), std::move(value));
    }
}

int JabberXmlProcessElem(XmlState& state, XmlElemKind kind, std::string_view name, std::string_view attrs) {
    // Comments arrive as one tag whose name starts with "!--" and are dropped without touching the
    // tree.
    if ((kind == XML_ELEM_OPEN || kind == XML_ELEM_OPENCLOSE) && name.substr(0, 3) == "!--") return 0;
    XmlNode* cur = innermostOpen(state);
    switch (kind) {
        case XML_ELEM_OPEN:
        case XML_ELEM_OPENCLOSE: {
            // Nesting is bounded so that hostile input cannot exhaust the stack.
            if (cur->depth >= kMaxXmlDepth) return 0;
            auto n = std::make_unique<XmlNode>();
            n->depth = cur->depth + 1;
            n->name = std::string(name);
            n->closed = kind == XML_ELEM_OPENCLOSE;
            JabberXmlParseAttr(*n, attrs);
            cur->children.push_back(std::move(n));
            return 1;
        }
        case XML_ELEM_CLOSE:
            // A close tag only closes the innermost open element, and only when the names match; a
            // stray or mismatched close leaves the tree unchanged and returns 0.
            if (cur != &state.root && XmlNameEquals(cur->name, name)) {
                cur->closed = true;
                return 1;
            }
            return 0;
        case XML_ELEM_TEXT:
            if (cur == &state.root) return 0;
            // Each segment replaces the earlier text, so "<a>x<b/>y</a>" leaves a with text "y";
            // text outside any element is dropped.
            cur->text = std::string(name);
            return 1;
    }
    return 0;
}

// Returns the index where scanning stopped: the end of the text, or the '<' of a final tag with no
// '>', which leaves that unfinished tag unread.
std::size_t JabberXmlParse(XmlState& state, std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    // An XML declaration "<?...?>" is skipped only at the start; without its "?>" nothing is read.
    if (s.substr(i, 2) == "<?") {
        std::size_t e = s.find("?>", i);
        if (e == std::string_view::npos) return 0;
        i = e + 2;
    }
    std::size_t lt = s.find('<', i);
    if (lt == std::string_view::npos) return 0;
    i = lt;
    while (i < s.size()) {
        if (s[i] != '<') {
            std::size_t next = s.find('<', i);
            if (next == std::string_view::npos) {
                i = s.size();  // trailing text is dropped
                break;
            }
            JabberXmlProcessElem(state, XML_ELEM_TEXT, s.substr(i, next - i), {});
            i = next;
            continue;
        }
        // A tag: up to the next '>' outside single quotes.
        std::size_t j = i + 1;
        bool inQuote = false;
        // Only single quotes hide a '>', so a='x>y' stays inside one tag while a="x>y" ends the
        // tag at that '>'.
        while (j < s.size() && (inQuote || s[j] != '>')) {
            if (s[j] == '\'') inQuote = !inQuote;
            ++j;
        }
        if (j >= s.size()) break;  // no closing '>': stop
        std::string_view tag = s.substr(i + 1, j - i - 1);
        i = j + 1;
        std::size_t ne = 0;
        while (ne < tag.size() && tag[ne] != ' ' && tag[ne] != '\t') ++ne;
        std::string_view name = tag.substr(0, ne);
        // A name of 51 characters or more, or an attribute string over 4096 characters, drops the
        // whole tag.
        if (name.size() >= 51) continue;
        std::size_t as = ne;
        while (as < tag.size() && (tag[as] == ' ' || tag[as] == '\t')) ++as;
        std::string_view attrs = tag.substr(as);
        if (attrs.size() > 4096) continue;
        XmlElemKind kind = XML_ELEM_OPEN;
        if (!name.empty() && name[0] == '/') {
            kind = XML_ELEM_CLOSE;
            name.remove_prefix(1);
        } else if (!name.empty() && name.back() == '/') {
            kind = XML_ELEM_OPENCLOSE;
            name.remove_suffix(1);
        }
        // "<a x='1'/>" ends in '/' in the attribute part and "<a/>" in the name; both give an
        // element that is already closed.
        if (!attrs.empty() && attrs.back() == '/') {
            attrs.remove_suffix(1);
            if (kind == XML_ELEM_OPEN) kind = XML_ELEM_OPENCLOSE;
        }
        JabberXmlProcessElem(state, kind, name, attrs);
        // Blanks after a close or self-closing tag are skipped so they do not become text of the
        // parent; after an open tag they are kept, so "<a> <b/></a>" leaves a with text " ".
        if (kind != XML_ELEM_OPEN)
            while (i < s.size() && isBlank(s[i])) ++i;
    }
    return i;
}
