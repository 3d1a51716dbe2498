// A web page as text: the readable lines of an HTML document and its links,
// parsed with gumbo (the HTML5 parsing algorithm, so broken markup reads as
// a browser would read it).
//
// Block elements (paragraphs, headings, list items, table rows, line breaks)
// start new lines; runs of blanks collapse to one; scripts, styles and the
// head are left out; a picture shows its alternative text in brackets. Each
// link keeps its text and its address, made absolute against the page's
// address when it is relative.
//
// A page nested deeper than 256 elements is flattened before parsing (the
// start tags beyond are left out, their text stays), as browsers flatten
// deep pages: parsing stays linear and the walk uses no stack per element.
//
// Only the first kMaxTextPageBytes of a page are read as text (the parse
// tree costs about nine times the page): a longer page ends with the line
// kPageCutNotice after what was read, cut before a tag where one is near.
//
// Thread-safe: a pure function.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct HtmlText {
    struct Link {
        std::string text;  // what the link shows ("" when nothing)
        std::string url;   // absolute when the page has an address
        std::size_t line;  // the line it is on
    };
    std::vector<std::string> lines;
    std::vector<Link> links;
};

inline constexpr std::size_t kMaxTextPageBytes = 4u << 20;
inline constexpr const char* kPageCutNotice = "（页面过长，只显示了开头部分）";

HtmlText htmlToText(std::string_view html, const std::string& pageURL = "");
// The text of the document's <title>, blanks collapsed ("" without one):
// what the page's "document.title" reads.
std::string htmlTitle(std::string_view html);

// `html` rebuilt from its parse tree with only what is safe to show: the
// elements of an allow-list (text formatting, paragraphs, headings, lists,
// tables, pictures, links) with the attributes each may carry. Scripts,
// styles, frames, objects, forms and the head go with everything inside
// them; any other element gives way to its content; comments go; event
// handlers and every attribute not on the list go; a link or picture
// address is kept only when it is relative or http(s) (mailto and tel for
// links); a style is kept only when it holds no url(), expression or
// escape. Text and attribute values are escaped again on the way out, so
// broken or nested markup can never reassemble into a tag.
std::string sanitizedHtml(std::string_view html);

// `href` made absolute against `base` ("http://host/a/b.html" + "c.html" ->
// "http://host/a/c.html"); `href` unchanged when it has a scheme or `base`
// has none.
std::string resolveURL(const std::string& base, const std::string& href);

}  // namespace platform
