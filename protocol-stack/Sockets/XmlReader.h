// A small, forgiving XML reader for the navigation answer: turns a text into
// a tree of elements with attributes and text. Names compare ASCII
// case-insensitively; element text is kept as written (no entities), while
// attribute values have the five predefined entities replaced. Malformed
// input is skipped, never reported. No namespaces, CDATA or DTDs.
//
// Thread contract: no shared state; one XmlState per parse.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct XmlNode {
    int depth = 0;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<XmlNode>> children;
    std::optional<std::string> text;
    bool closed = false;

    // The first child element whose name matches (ASCII case-insensitive).
    const XmlNode* FindChild(std::string_view childName) const;
    std::optional<std::string> Attribute(std::string_view attrName) const;
};

enum XmlElemKind { XML_ELEM_OPEN, XML_ELEM_CLOSE, XML_ELEM_OPENCLOSE, XML_ELEM_TEXT };

struct XmlState {
    XmlNode root;  // depth 0, owns the top-level elements
};

// Walks the text and builds the tree under state.root. Returns the number of
// characters walked; 0 means nothing could be read.
std::size_t JabberXmlParse(XmlState& state, std::string_view text);
// Applies one tag or text segment; 1 when the tree changed.
int JabberXmlProcessElem(XmlState& state, XmlElemKind kind, std::string_view name, std::string_view attrs);
void JabberXmlParseAttr(XmlNode& node, std::string_view text);
bool XmlNameEquals(std::string_view a, std::string_view b);
