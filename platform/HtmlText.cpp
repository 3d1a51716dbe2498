/*
 * Turns HTML into plain lines with their links, extracts a page title, and rewrites HTML to an
 * allow-listed subset. All three parse through parseBounded: a pre-scan (NestingBound) removes the
 * start tags that would nest deeper than kMaxNesting, then gumbo builds the tree. Writer walks
 * that tree with an explicit stack, collapsing blanks into lines and recording each link's shown
 * text and resolved address. sanitizedHtml walks it the same way; it drops some elements whole,
 * unwraps unlisted ones and keeps only listed attributes whose addresses and styles pass its
 * checks. Each parse is freed with gumbo_destroy_output before the result is returned.
 */
#include "platform/HtmlText.h"
#include "platform/Text.h"

#include <gumbo.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Tags that start and end a line in the text output; every other element flows inline within the
// current line.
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

// Elements whose text never reaches the text output; their children are not entered at all.
bool isSkipped(GumboTag tag) {
    return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_HEAD || tag == GUMBO_TAG_NOSCRIPT ||
           tag == GUMBO_TAG_TEMPLATE;
}

// The ASCII blanks the text output collapses; every other byte, including non-ASCII spaces, counts
// as text.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// --- the nesting bound
//
// The parser's tree building checks the open elements once per tag, so a
// page nested N elements deep costs N^2 steps (100,000 nested <div>s take
// half a minute). Before parsing, a light scan follows the tags with an
// estimate of the open elements that never falls below the parser's (it
// closes an element only where the parser certainly does) and drops the
// start tags that would open more than kMaxNesting elements, or more than
// kMaxNesting unclosed formatting elements (which the parser opens again
// inside later blocks); their text stays. Browsers flatten deep pages alike.

constexpr std::size_t kMaxNesting = 256;

// A linear scan, which is enough for the short constant lists used below.
bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    for (auto n : names)
        if (n == name) return true;
    return false;
}

// Elements with no end tag; they are never pushed on the scan's open stack and never dropped.
bool isVoidElement(std::string_view n) {
    return isOneOf(n, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img",
                       "input", "keygen", "link", "meta", "param", "source", "track", "wbr"});
}
// Elements whose content is text up to their end tag (outside SVG and MathML).
bool isRawTextElement(std::string_view n) {
    return isOneOf(n, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes"});
}
// Counted in formatting_ as well as open_, so a page of unclosed <b>s is bounded even after other
// elements have closed.
bool isFormattingElement(std::string_view n) {
    return isOneOf(n,
                   {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt", "u"});
}
// Elements an end tag of a plain or formatting element may close on its way.
bool isPhrasing(std::string_view n) {
    return isFormattingElement(n) ||
           isOneOf(n, {"abbr", "bdi", "bdo", "cite", "data", "del",  "dfn", "ins", "kbd",  "label", "mark",
                       "q",    "rp",  "rt",  "ruby", "samp", "span", "sub", "sup", "time", "var"});
}
// Elements that stop an end tag or an implied close from reaching further up the open stack.
bool isScopeBoundary(std::string_view n) {
    return isOneOf(n, {"applet", "button", "caption", "html", "marquee", "object", "table", "td", "template", "th",
                       "svg", "math", "foreignobject", "desc"});
}
// Start tags that push an empty marker onto formatting_; their end tag clears the formatting
// entries back to and including that marker.
bool isFormattingMarker(std::string_view n) {
    return isOneOf(n, {"applet", "caption", "marquee", "object", "td", "template", "th"});
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// One forward pass over the page. open_ tracks the elements taken as open, formatting_ the
// unclosed formatting elements, foreign_ how many svg or math elements are open, and dropped_ the
// byte ranges of start tags to remove. State is not reset, so each instance serves one apply call.
class NestingBound {
public:
    explicit NestingBound(std::string_view html) : html_(html) {}

    // The page with the start tags beyond the bound left out; nothing when
    // the page stays within it.
    std::optional<std::string> apply() {
        // Each '<' is classed in turn as a comment, a doctype or processing instruction, an end
        // tag or a start tag; any other '<' is text and the scan steps past it.
        std::size_t i = 0;
        while ((i = html_.find('<', i)) != std::string_view::npos) {
            if (html_.compare(i, 4, "<!--") == 0) {
                auto end = html_.find("-->", i + 4);
                // With no "-->" left, the scan stops and nothing after the comment is examined.
                if (end == std::string_view::npos) break;
                i = end + 3;
            } else if (i + 1 < html_.size() && (html_[i + 1] == '!' || html_[i + 1] == '?')) {
                auto end = html_.find('>', i);
                if (end == std::string_view::npos) break;
                i = end + 1;
            } else if (i + 2 < html_.size() && html_[i + 1] == '/' && isAsciiLetter(html_[i + 2])) {
                std::string name = nameAt(i + 2);
                // tagEnd skips quoted attribute values, so a '>' inside one does not end the tag
                // early.
                i = tagEnd(i + 2 + name.size());
                endTag(name);
            } else if (i + 1 < html_.size() && isAsciiLetter(html_[i + 1])) {
                std::string name = nameAt(i + 1);
                std::size_t start = i;
                i = tagEnd(i + 1 + name.size());
                // Only the start tag's own bytes [start, i) are removed; its text and children
                // stay, and so does its end tag.
                if (!startTag(name)) dropped_.push_back({start, i});
                // Skips a raw-text element's body, so markup-like text in a script or textarea is
                // not counted. Inside svg or math these are ordinary elements and are not skipped.
                if (foreign_ == 0 && isRawTextElement(name)) i = rawTextEnd(name, i);
                // Outside foreign content everything after <plaintext> is text, so the scan ends
                // there.
                if (foreign_ == 0 && name == "plaintext") break;
            } else {
                ++i;
            }
        }
        // nullopt lets the caller parse the original view without a copy.
        if (dropped_.empty()) return std::nullopt;
        std::string out;
        out.reserve(html_.size());
        std::size_t at = 0;
        // The ranges are ascending and disjoint because they are pushed as the scan moves forward.
        // Dropping [10,15) and [40,46) from a 60-byte page keeps [0,10), [15,40) and [46,60).
        for (auto [from, to] : dropped_) {
            out.append(html_.substr(at, from - at));
            at = to;
        }
        // `at` never exceeds the page size, because tagEnd returns at most html_.size().
        out.append(html_.substr(std::min(at, html_.size())));
        return out;
    }

private:
    // Lower-cases ASCII letters only; the name ends at a blank, '/', '>' or the end of the page.
    std::string nameAt(std::size_t at) const {
        std::string name;
        while (at < html_.size() && !isBlank(html_[at]) && html_[at] != '/' && html_[at] != '>') {
            char c = html_[at++];
            name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return name;
    }
    // The position after the tag's '>' (quoted attribute values may hold one).
    std::size_t tagEnd(std::size_t at) const {
        while (at < html_.size()) {
            char c = html_[at++];
            if (c == '>') return at;
            if (c != '=') continue;
            while (at < html_.size() && isBlank(html_[at])) ++at;
            if (at < html_.size() && (html_[at] == '"' || html_[at] == '\'')) {
                auto close = html_.find(html_[at], at + 1);
                if (close == std::string_view::npos) return html_.size();
                at = close + 1;
            }
        }
        return html_.size();
    }
    // Returns where the first "</" followed by `name` (matched case-insensitively) begins, or the
    // page size when there is none. The main loop resumes there and reads it as the end tag.
    std::size_t rawTextEnd(const std::string& name, std::size_t at) const {
        for (; (at = html_.find("</", at)) != std::string_view::npos; at += 2) {
            if (at + 2 + name.size() > html_.size()) break;
            bool same = true;
            for (std::size_t k = 0; k < name.size() && same; ++k) {
                char c = html_[at + 2 + k];
                same = ((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c) == name[k];
            }
            if (same) return at;
        }
        return html_.size();
    }

    // Closes the nearest open `name` the parser certainly closes at a start
    // tag of `name` (a paragraph, list item or table cell begun again).
    void closeImplied(const std::string& name) {
        // The walk down the stack stops after kMaxNesting entries, at a barrier or scope boundary,
        // or at any element other than phrasing, p, div or address. It therefore pops only where a
        // close is certain. With open_ = [html, body, p, span] and a new <p>, span is phrasing and
        // p matches, so popTo leaves [html, body].
        auto closes = [&](std::initializer_list<std::string_view> targets,
                          std::initializer_list<std::string_view> barriers) {
            std::size_t looked = 0;
            for (std::size_t k = open_.size(); k-- > 0 && looked++ < kMaxNesting;) {
                if (isOneOf(open_[k], targets)) return popTo(k);
                if (isOneOf(open_[k], barriers) || isScopeBoundary(open_[k])) return;
                if (!isPhrasing(open_[k]) && !isOneOf(open_[k], {"p", "div", "address"})) return;
            }
        };
        // A new p, li, dt or dd first closes an open p.
        if (name == "p" || name == "li" || name == "dt" || name == "dd") closes({"p"}, {});
        if (name == "li") closes({"li"}, {});
        if (name == "dt" || name == "dd") closes({"dt", "dd"}, {});
        if (name == "tr" || name == "td" || name == "th") {
            // A cell or row begun again inside the same table.
            for (std::size_t k = open_.size(); k-- > 0;) {
                if (open_[k] == "table" || open_[k] == "template" || open_[k] == "html") break;
                if (open_[k] == "td" || open_[k] == "th" || (name == "tr" && open_[k] == "tr")) {
                    popTo(k);
                    if (name == "tr")
                        for (std::size_t r = open_.size(); r-- > 0;) {
                            if (open_[r] == "tr") {
                                popTo(r);
                                break;
                            }
                            if (open_[r] == "table") break;
                        }
                    break;
                }
            }
        }
        // An option that is the innermost open element is closed by a following option or
        // optgroup.
        if ((name == "option" || name == "optgroup") && !open_.empty() && open_.back() == "option")
            popTo(open_.size() - 1);
    }

    // Returns false when the tag is to be dropped. Implied closes run before the depth check, so a
    // repeated <p> or <li> at the limit replaces an entry instead of adding one. A dropped tag
    // changes neither stack.
    bool startTag(const std::string& name) {
        if (isVoidElement(name)) return true;
        if (foreign_ == 0) closeImplied(name);
        if (open_.size() >= kMaxNesting) return false;
        if (isFormattingElement(name)) {
            if (formatting_.size() >= kMaxNesting) return false;
            formatting_.push_back(name);
        }
        // The marker makes formatting elements inside a cell or object count from that cell's
        // edge.
        if (isFormattingMarker(name)) formatting_.push_back({});
        if (name == "svg" || name == "math") ++foreign_;
        open_.push_back(name);
        return true;
    }

    // Removes the nearest matching formatting entry without crossing a marker. A marker element's
    // end tag pops everything back to its marker.
    void endTag(const std::string& name) {
        if (isFormattingElement(name)) {
            for (std::size_t k = formatting_.size(); k-- > 0 && !formatting_[k].empty();)
                if (formatting_[k] == name) {
                    formatting_.erase(formatting_.begin() + static_cast<std::ptrdiff_t>(k));
                    break;
                }
        }
        if (isFormattingMarker(name)) {
            while (!formatting_.empty() && !formatting_.back().empty()) formatting_.pop_back();
            if (!formatting_.empty()) formatting_.pop_back();
        }
        // The parser closes a plain element only through plain ones, and a
        // block only up to the edge of its table, cell or object.
        bool phrasing = isPhrasing(name);
        std::size_t looked = 0;
        for (std::size_t k = open_.size(); k-- > 0 && looked++ < kMaxNesting;) {
            if (open_[k] == name) return popTo(k);
            if (phrasing ? !isPhrasing(open_[k]) : isScopeBoundary(open_[k])) return;
        }
    }

    // Pops entry k and everything above it, lowering foreign_ for each svg or math removed, so the
    // raw-text and plaintext checks know whether foreign content is still open.
    void popTo(std::size_t k) {
        for (std::size_t r = k; r < open_.size(); ++r)
            if (open_[r] == "svg" || open_[r] == "math") --foreign_;
        open_.resize(k);
    }

    std::string_view html_;
    std::vector<std::string> open_;
    std::vector<std::string> formatting_;  // "" marks a cell or object
    int foreign_ = 0;
    std::vector<std::pair<std::size_t, std::size_t>> dropped_;
};

// Parses `html` within the nesting bound, without keeping the parse errors
// (the parser copies its open elements into each one).
GumboOutput* parseBounded(std::string_view html, std::optional<std::string>& flattened) {
    // `flattened` owns the rewritten page the parse reads, so the caller keeps it in scope until
    // gumbo_destroy_output has run.
    flattened = NestingBound(html).apply();
    if (flattened) html = *flattened;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    return gumbo_parse_with_options(&options, html.data(), html.size());
}

// Builds the current line in line_, with blank_ marking a pending space; breakLine moves non-empty
// lines into out.lines. base_ is a reference, so the string passed in must outlive the Writer.
class Writer {
public:
    explicit Writer(const std::string& base) : base_(base) {}

    // Each run of blanks becomes one space, and never one at the start of a line. Starting from an
    // empty line, "  a \n b" gives "a b".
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
    // Empty lines are never emitted, so nested or adjacent blocks produce a single break.
    void breakLine() {
        if (!line_.empty()) out.lines.push_back(line_);
        line_.clear();
        blank_ = false;
    }
    // Walks the tree depth first with a stack of its own: a page nested a
    // hundred thousand elements deep costs memory, not the thread's stack.
    void walk(const GumboNode* root) {
        // linkAt and startAt record out.lines.size() and line_.size() when the element is entered,
        // so leave can pick out the text the element added.
        struct Open {
            const GumboNode* node;
            const GumboVector* children;
            unsigned next;
            bool block;
            std::size_t linkAt, startAt;
        };
        std::vector<Open> open;
        auto enter = [&](const GumboNode* node) {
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
            // text(" [") leaves a pending space, so the bracket is separated from the text before
            // it. Clearing blank_ then copies the alt text as it stands, without collapsing its
            // blanks.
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
            open.push_back({node, children, 0, block, out.lines.size(), line_.size()});
        };
        auto leave = [&](const Open& done) {
            const GumboNode* node = done.node;
            if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_A) {
                if (const GumboAttribute* href = gumbo_get_attribute(&node->v.element.attributes, "href")) {
                    // When no line broke inside the link, the shown text is what the link added to
                    // the current line; otherwise it is the whole current line. Leading spaces are
                    // trimmed, and the recorded line index is where the link ends.
                    std::string shown = out.lines.size() == done.linkAt && line_.size() >= done.startAt
                                            ? line_.substr(done.startAt)
                                            : line_;
                    while (!shown.empty() && shown.front() == ' ') shown.erase(0, 1);
                    out.links.push_back({shown, resolveURL(base_, href->value), out.lines.size()});
                }
            }
            if (done.block) breakLine();
        };
        // The loop takes one child at a time from the innermost open element and calls leave once
        // all its children are done, the same order a recursive walk would give.
        enter(root);
        while (!open.empty()) {
            Open& top = open.back();
            if (top.next < top.children->length) {
                enter(static_cast<const GumboNode*>(top.children->data[top.next++]));
            } else {
                // Copied before pop_back, because `top` refers into the vector.
                Open done = top;
                open.pop_back();
                leave(done);
            }
        }
    }

    HtmlText out;

private:
    const std::string& base_;
    std::string line_;
    bool blank_ = false;
};

// A scheme is a letter followed by letters, digits, '+', '-' or '.', with at least one character
// before the ':'.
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
    // An empty href gives the base. An href with a scheme, or a base without one, is returned
    // unchanged, and so is any href when the base has no "://".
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
    // Starts at 1 to skip the path's leading '/'.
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
            // A trailing ".." or "." leaves a directory: the empty last part writes a final '/'.
            // "/a/b/.." gives parts [a, ""] and "/a/".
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

namespace {
// The part of `html` read as text: all of it, or its first kMaxTextPageBytes
// cut before the last tag that starts in its final 64 KiB (else at the last
// whole UTF-8 character).
std::string_view readablePart(std::string_view html) {
    // Pages within the limit are read whole. Otherwise, if a '<' starts within the 64 KiB before
    // the limit, the cut falls just before it so no tag is split; if not, the end backs off UTF-8
    // continuation bytes so the cut falls before a lead byte.
    if (html.size() <= kMaxTextPageBytes) return html;
    std::size_t end = kMaxTextPageBytes;
    std::size_t tag = html.rfind('<', end);
    if (tag != std::string_view::npos && end - tag <= (64u << 10)) return html.substr(0, tag);
    while (end > 0 && (static_cast<unsigned char>(html[end]) & 0xC0) == 0x80) --end;
    return html.substr(0, end);
}
}  // namespace

// Only the readable part is parsed; a page that was cut gets kPageCutNotice as its last line. The
// final breakLine flushes text that no block closed.
HtmlText htmlToText(std::string_view html, const std::string& pageURL) {
    const std::string_view read = readablePart(html);
    std::optional<std::string> flattened;
    GumboOutput* parsed = parseBounded(read, flattened);
    Writer w(pageURL);
    w.walk(parsed->document);
    w.breakLine();
    // Freed while `flattened`, the text the parse read, is still in scope.
    gumbo_destroy_output(&kGumboDefaultOptions, parsed);
    if (read.size() < html.size()) w.out.lines.push_back(kPageCutNotice);
    return std::move(w.out);
}

namespace {

// The first <title> in document order, found without recursion.
const GumboNode* findTitle(const GumboNode* root) {
    // Children are pushed in reverse, so the first child is popped first and nodes are visited in
    // document order. Only element and document nodes are descended into.
    std::vector<const GumboNode*> pending{root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT) continue;
        if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_TITLE) return node;
        const GumboVector& children =
            node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
        for (unsigned i = children.length; i-- > 0;) pending.push_back(static_cast<const GumboNode*>(children.data[i]));
    }
    return nullptr;
}

}  // namespace

// Parses the whole page, without the readable-part cut. Text and whitespace children are joined,
// then each run of blanks becomes one space and the ends are trimmed: "\n  My   Page \n" gives "My
// Page".
std::string htmlTitle(std::string_view html) {
    std::optional<std::string> flattened;
    GumboOutput* parsed = parseBounded(html, flattened);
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

namespace platform {

namespace {

// Elements dropped with everything inside them.
bool isDroppedWhole(GumboTag tag) {
    // Covers form controls and embedded media as well as scripts and metadata, so none of their
    // children reach the output; unlisted elements are instead unwrapped and keep their content.
    switch (tag) {
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_META:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_BASE:
        case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_NOEMBED:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_FRAME:
        case GUMBO_TAG_FRAMESET:
        case GUMBO_TAG_OBJECT:
        case GUMBO_TAG_EMBED:
        case GUMBO_TAG_APPLET:
        case GUMBO_TAG_PARAM:
        case GUMBO_TAG_SVG:
        case GUMBO_TAG_MATH:
        case GUMBO_TAG_FORM:
        case GUMBO_TAG_INPUT:
        case GUMBO_TAG_BUTTON:
        case GUMBO_TAG_SELECT:
        case GUMBO_TAG_TEXTAREA:
        case GUMBO_TAG_AUDIO:
        case GUMBO_TAG_VIDEO:
        case GUMBO_TAG_SOURCE:
            return true;
        default:
            return false;
    }
}

// Elements written with an opening tag only; they are not pushed, so they owe no closing tag.
bool isVoid(GumboTag tag) {
    return tag == GUMBO_TAG_BR || tag == GUMBO_TAG_HR || tag == GUMBO_TAG_IMG || tag == GUMBO_TAG_COL;
}

// The attributes an allowed element keeps ("" ends a list).
const char* const kCommonAttributes[] = {"align", "title", "dir", "lang", "style", ""};
// The "" end marker lets listed() walk a list without a count; kNone holds only the marker.
const char* const kLinkAttributes[] = {"href", ""};
const char* const kPictureAttributes[] = {"src", "alt", "width", "height", "border", ""};
const char* const kTableAttributes[] = {"border",  "cellpadding", "cellspacing", "width", "height",  "bgcolor",
                                        "colspan", "rowspan",     "valign",      "span",  "summary", ""};
const char* const kFontAttributes[] = {"color", "size", "face", ""};
const char* const kListAttributes[] = {"start", "type", ""};
const char* const kNone[] = {""};

// Whether `tag` is kept, and the attributes it may carry beyond the common ones.
const char* const* allowedAttributes(GumboTag tag) {
    // nullptr unwraps the element (its tag is dropped, its children kept); kNone keeps the tag
    // with the common attributes only.
    switch (tag) {
        case GUMBO_TAG_A:
            return kLinkAttributes;
        case GUMBO_TAG_IMG:
            return kPictureAttributes;
        case GUMBO_TAG_TABLE:
        case GUMBO_TAG_THEAD:
        case GUMBO_TAG_TBODY:
        case GUMBO_TAG_TFOOT:
        case GUMBO_TAG_TR:
        case GUMBO_TAG_TD:
        case GUMBO_TAG_TH:
        case GUMBO_TAG_COL:
        case GUMBO_TAG_COLGROUP:
            return kTableAttributes;
        case GUMBO_TAG_FONT:
            return kFontAttributes;
        case GUMBO_TAG_OL:
        case GUMBO_TAG_UL:
            return kListAttributes;
        case GUMBO_TAG_P:
        case GUMBO_TAG_BR:
        case GUMBO_TAG_HR:
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_SPAN:
        case GUMBO_TAG_B:
        case GUMBO_TAG_STRONG:
        case GUMBO_TAG_I:
        case GUMBO_TAG_EM:
        case GUMBO_TAG_U:
        case GUMBO_TAG_S:
        case GUMBO_TAG_STRIKE:
        case GUMBO_TAG_SMALL:
        case GUMBO_TAG_BIG:
        case GUMBO_TAG_SUB:
        case GUMBO_TAG_SUP:
        case GUMBO_TAG_CENTER:
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
        case GUMBO_TAG_H4:
        case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
        case GUMBO_TAG_LI:
        case GUMBO_TAG_DL:
        case GUMBO_TAG_DT:
        case GUMBO_TAG_DD:
        case GUMBO_TAG_BLOCKQUOTE:
        case GUMBO_TAG_PRE:
        case GUMBO_TAG_CODE:
        case GUMBO_TAG_SECTION:
        case GUMBO_TAG_ARTICLE:
        case GUMBO_TAG_HEADER:
        case GUMBO_TAG_FOOTER:
        case GUMBO_TAG_FIGURE:
        case GUMBO_TAG_FIGCAPTION:
        case GUMBO_TAG_CAPTION:
            return kNone;
        default:
            return nullptr;
    }
}

// Walks until the "" marker, so every list passed must end with one.
bool listed(const char* const* list, const char* name) {
    for (; **list; ++list)
        if (std::strcmp(*list, name) == 0) return true;
    return false;
}

// What a browser reads of an address before its scheme: blanks and control
// characters anywhere in it are skipped ("java\tscript:").
std::string squeezed(const char* value) {
    // Also lower-cases ASCII, so the scheme checks ignore case: "  JaVa\tScript:x" becomes
    // "javascript:x".
    std::string out;
    for (const char* p = value; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c <= 0x20 || c == 0x7f) continue;
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return out;
}

// An address counts as relative when it has no ':' or when '/', '?' or '#' comes before the first
// ':', as in "a/b:c". Any other address is kept only with scheme http or https, or mailto or tel
// on a link.
bool isSafeAddress(const char* value, bool link) {
    const std::string v = squeezed(value);
    const std::size_t colon = v.find(':');
    const std::size_t end = v.find_first_of("/?#");
    if (colon == std::string::npos || (end != std::string::npos && end < colon)) return true;  // relative
    const std::string scheme = v.substr(0, colon);
    return scheme == "http" || scheme == "https" || (link && (scheme == "mailto" || scheme == "tel"));
}

bool isSafeStyle(const char* value) {
    // Blanks and control characters are removed first, so "url (" is caught as "url(" and "java
    // script" as "javascript".
    const std::string v = squeezed(value);
    return v.find("url(") == std::string::npos && v.find("expression") == std::string::npos &&
           v.find('\\') == std::string::npos && v.find("javascript") == std::string::npos &&
           v.find("@import") == std::string::npos;
}

// Template nodes keep their children in the element field. Text-like nodes have none, so the
// caller treats them as finished at once.
const GumboVector* childrenOf(const GumboNode* node) {
    if (node->type == GUMBO_NODE_DOCUMENT) return &node->v.document.children;
    if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) return &node->v.element.children;
    return nullptr;
}

}  // namespace

// The output is rebuilt from the tree, not copied from the input. Tag names come from gumbo's
// normalised names, text and attribute values pass through appendMarkupEscaped, and every kept
// non-void element gets an explicit end tag once its children are written.
std::string sanitizedHtml(std::string_view html) {
    // Within the nesting bound, as the page-to-text path parses.
    std::optional<std::string> flattened;
    GumboOutput* parsed = parseBounded(html, flattened);
    std::string out;
    // Walked with a stack of its own: deeply nested input cannot exhaust the
    // thread's stack. Each entry is an element whose children are being
    // written and the closing tag it owes ("" when it was unwrapped).
    struct Open {
        const GumboNode* node;
        unsigned next;
        const char* close;
    };
    // The document's entry owes no closing tag.
    std::vector<Open> stack{{parsed->document, 0, ""}};
    while (!stack.empty()) {
        Open& top = stack.back();
        const GumboVector* children = childrenOf(top.node);
        if (!children || top.next >= children->length) {
            // Unwrapped entries owe "" and write nothing when they are popped.
            if (*top.close) out += std::string("</") + top.close + ">";
            stack.pop_back();
            continue;
        }
        auto* child = static_cast<const GumboNode*>(children->data[top.next++]);
        switch (child->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA:
                appendMarkupEscaped(out, child->v.text.text, false);
                break;
            case GUMBO_NODE_ELEMENT: {
                const GumboTag tag = child->v.element.tag;
                if (isDroppedWhole(tag)) break;
                const char* const* extra = allowedAttributes(tag);
                if (!extra) {  // not on the list: its content stays
                    stack.push_back({child, 0, ""});
                    break;
                }
                const char* name = gumbo_normalized_tagname(tag);
                out += std::string("<") + name;
                const GumboVector& attributes = child->v.element.attributes;
                for (unsigned i = 0; i < attributes.length; ++i) {
                    auto* a = static_cast<const GumboAttribute*>(attributes.data[i]);
                    // Attributes in a namespace are never kept.
                    if (a->attr_namespace != GUMBO_ATTR_NAMESPACE_NONE) continue;
                    if (!listed(kCommonAttributes, a->name) && !listed(extra, a->name)) continue;
                    // Only href and src are checked as addresses; src on an img is not a link, so
                    // mailto and tel are refused there.
                    const bool address = std::strcmp(a->name, "href") == 0 || std::strcmp(a->name, "src") == 0;
                    if (address && !isSafeAddress(a->value, tag == GUMBO_TAG_A)) continue;
                    if (std::strcmp(a->name, "style") == 0 && !isSafeStyle(a->value)) continue;
                    out += std::string(" ") + a->name + "=\"";
                    appendMarkupEscaped(out, a->value, true);
                    out += "\"";
                }
                out += ">";
                // A void element gets its opening tag only and is not pushed.
                if (!isVoid(tag)) stack.push_back({child, 0, name});
                break;
            }
            default:  // comments, templates
                break;
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, parsed);
    return out;
}

}  // namespace platform
