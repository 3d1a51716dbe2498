// Web pages as text: blocks make lines, blanks collapse, scripts and styles
// are left out, broken markup reads as a browser reads it, and links keep
// their text and an absolute address.
#include "platform/HtmlText.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(HtmlText, BlocksMakeLinesAndHiddenPartsAreLeftOut) {
    struct Case {
        const char* html;
        std::vector<std::string> lines;
    } cases[] = {
        {"<p>一</p><p>二 <b>三</b></p>", {"一", "二 三"}},
        {"<head><title>t</title><style>p{}</style></head><body>正文<script>alert(1)</script></body>", {"正文"}},
        {"a<br>b<div>c</div>d", {"a", "b", "c", "d"}},
        {"  many \n\t blanks  ", {"many blanks"}},
        {"<p>unclosed <i>tags<p>next", {"unclosed tags", "next"}},
        {"&lt;b&gt; &amp; &#20320;", {"<b> & 你"}},
        {"<img alt='校徽'> 学校", {"[校徽] 学校"}},
        {"", {}},
    };
    for (auto& c : cases) EXPECT_EQ(htmlToText(c.html).lines, c.lines) << c.html;
}

TEST(HtmlText, TheTitleIsTheTitleElementsTextWithBlanksCollapsed) {
    struct Case {
        const char* html;
        const char* title;
    } cases[] = {
        {"<head><title>  班级\n  通知 </title></head><body>正文</body>", "班级 通知"},
        {"<title>a &amp; b</title>", "a & b"},
        {"<body><p>no title</p></body>", ""},
        {"<title></title>", ""},
        {"", ""},
    };
    for (auto& c : cases) EXPECT_EQ(htmlTitle(c.html), c.title) << c.html;
}

TEST(HtmlText, LinksKeepTheirTextAndAnAbsoluteAddress) {
    auto page = htmlToText("<p>见<a href='faq.html'>常见问题</a></p><p><a href='http://other/x'>外部</a></p>",
                           "http://127.0.0.1:8080/portalis/client/help.html?x=1");
    ASSERT_EQ(page.links.size(), 2u);
    EXPECT_EQ(page.links[0].text, "常见问题");
    EXPECT_EQ(page.links[0].url, "http://127.0.0.1:8080/portalis/client/faq.html");
    EXPECT_EQ(page.links[0].line, 0u);
    EXPECT_EQ(page.links[1].url, "http://other/x");
    EXPECT_EQ(page.links[1].line, 1u);
}

TEST(HtmlText, RelativeAddressesResolveAgainstThePage) {
    const std::string base = "http://h:1/a/b/c.html?q=1#top";
    struct Case {
        const char* href;
        const char* url;
    } cases[] = {
        {"d.html", "http://h:1/a/b/d.html"},     {"../d.html", "http://h:1/a/d.html"},
        {"../../../d", "http://h:1/d"},          {"./", "http://h:1/a/b/"},
        {"/root?x=2", "http://h:1/root?x=2"},    {"?p=3", "http://h:1/a/b/c.html?p=3"},
        {"#part", "http://h:1/a/b/c.html#part"}, {"//cdn/x.js", "http://cdn/x.js"},
        {"https://s/y", "https://s/y"},          {"mailto:a@b", "mailto:a@b"},
    };
    for (auto& c : cases) EXPECT_EQ(resolveURL(base, c.href), c.url) << c.href;
    EXPECT_EQ(resolveURL("", "d.html"), "d.html") << "a page without an address keeps the link";
}

}  // namespace
