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

// A hostile page nested far deeper than any real one (100,000 open <div>s,
// <span>s or <b>s: a 300 to 500 KB page) reads as text and keeps its title,
// quickly: the walk must not spend the thread's stack per element, nor the
// parser a step per open element per tag.
TEST(HtmlText, ADeeplyNestedPageReadsItsText) {
    for (const char* tag : {"div", "span", "b", "table><tr><td"}) {
        std::string page = "<title>深</title>";
        for (int i = 0; i < 100000; ++i) page += std::string("<") + tag + ">";
        page += "底";
        EXPECT_EQ(htmlToText(page).lines, std::vector<std::string>{"底"}) << tag;
        EXPECT_EQ(htmlTitle(page), "深") << tag;
    }
    // Formatting elements closed by a block are opened again inside the next
    // one: a thousand unclosed ones, again and again.
    std::string reopened;
    for (int round = 0; round < 200; ++round) {
        reopened += "<div>";
        for (int i = 0; i < 1000; ++i) reopened += "<i id=" + std::to_string(i) + ">";
        reopened += "</div>";
    }
    EXPECT_EQ(htmlToText(reopened + "尾").lines, std::vector<std::string>{"尾"});
}

// The bound leaves real pages alone: a page nested 200 elements deep keeps its link,
// and sloppy markup the parser closes by itself (paragraphs, list items,
// table rows and cells never closed, thousands of them) keeps every line.
TEST(HtmlText, TheNestingBoundKeepsRealPagesWhole) {
    std::string deep;
    for (int i = 0; i < 100; ++i) deep += "<div><span>";
    deep += "<a href='/end'>底</a>";
    auto text = htmlToText(deep, "http://h/p.html");
    EXPECT_EQ(text.lines, std::vector<std::string>{"底"});
    ASSERT_EQ(text.links.size(), 1u);
    EXPECT_EQ(text.links[0].url, "http://h/end");

    struct Case {
        const char* open;
        const char* close;
    } cases[] = {{"", "<p>"}, {"<ul>", "<li>"}, {"<dl>", "<dt>"}, {"<table>", "<tr><td>"}, {"<ol>", "<li><b>"}};
    for (auto& c : cases) {
        std::string page = c.open;
        std::vector<std::string> lines;
        for (int i = 0; i < 3000; ++i) {
            page += std::string(c.close) + "行" + std::to_string(i);
            lines.push_back("行" + std::to_string(i));
        }
        EXPECT_EQ(htmlToText(page).lines, lines) << c.close;
    }
}
}  // namespace

namespace {

// A page past the bound is read as text only up to it (cut before a tag),
// and says so on its last line; one within it is read whole.
TEST(HtmlText, APageLongerThanTheBoundIsReadUpToItAndSaysSo) {
    auto page = [](std::size_t paragraphs) {
        std::string html = "<html><body>";
        for (std::size_t i = 0; i < paragraphs; ++i) html += "<p>第" + std::to_string(i) + "段</p>";
        return html + "<p>END</p></body></html>";
    };
    const std::string small = page(1000);
    auto whole = htmlToText(small);
    EXPECT_EQ(whole.lines.back(), "END");

    const std::string large = page(kMaxTextPageBytes / 10);
    ASSERT_GT(large.size(), kMaxTextPageBytes);
    auto cut = htmlToText(large);
    ASSERT_GE(cut.lines.size(), 2u);
    EXPECT_EQ(cut.lines.back(), kPageCutNotice);
    const std::string& last = cut.lines[cut.lines.size() - 2];
    EXPECT_EQ(last.rfind("第", 0), 0u) << "the last paragraph read is whole: " << last;
    EXPECT_EQ(last.back(), "段"[std::string("段").size() - 1]);
    EXPECT_LT(cut.lines.size(), kMaxTextPageBytes / 10);
    for (const auto& line : cut.lines) EXPECT_NE(line, "END");
}

TEST(SanitizedHtml, KeepsTheAllowedMarkupAndDropsEverythingThatRunsOrLoads) {
    struct Case {
        const char* what;
        const char* html;
        const char* safe;
    } cases[] = {
        {"formatting stays", "<p>每天读 <b>15 分钟</b>&amp;<br>好</p>", "<p>每天读 <b>15 分钟</b>&amp;<br>好</p>"},
        {"a table stays", "<table border=1><tr><td colspan=2 onclick='x()'>一</td></tr></table>",
         "<table border=\"1\"><tbody><tr><td colspan=\"2\">一</td></tr></tbody></table>"},
        {"a script goes whole", "前<script>alert(1)</script>后", "前后"},
        // The parser reads "<scr<script>" as one unknown element: only its text stays, escaped.
        {"a script nested in a tag name", "<scr<script>x</script>ipt>alert(1)</script>", "xipt&gt;alert(1)"},
        {"a script split by a comment", "<scr<!-- -->ipt>alert(1)</script>", "ipt&gt;alert(1)"},
        {"a script inside a dropped script", "<script><script>alert(1)</script>alert(2)</script>文", "alert(2)文"},
        {"an unclosed script takes the rest", "好<script>alert(1)<p>后</p>", "好"},
        {"a script in upper case", "<SCRIPT SRC=//x/a.js></SCRIPT>文", "文"},
        {"an event handler", "<img src=a.png onerror=alert(1)>", "<img src=\"a.png\">"},
        {"a handler that breaks its quotes", "<img src=\"a.png\"\" onerror=\"alert(1)\">", "<img src=\"a.png\">"},
        {"a javascript link", "<a href='javascript:alert(1)'>点</a>", "<a>点</a>"},
        {"a javascript link with blanks and case", "<a href=' JaVa\tScRiPt:alert(1)'>点</a>", "<a>点</a>"},
        {"a javascript link in entities", "<a href='&#106;avascript:alert(1)'>点</a>", "<a>点</a>"},
        {"a data picture", "<img src='data:text/html,<script>alert(1)</script>'>", "<img>"},
        {"a good link", "<a href='http://x/a?b=1&amp;c=2' target=_blank>点</a>",
         "<a href=\"http://x/a?b=1&amp;c=2\">点</a>"},
        {"a relative picture", "<img src='pic/1.png' alt='图'>", "<img src=\"pic/1.png\" alt=\"图\">"},
        {"a frame goes whole", "<iframe src='http://x/'>内</iframe>后", "后"},
        {"svg with a handler", "<svg onload=alert(1)><circle/></svg>文", "文"},
        {"a form goes whole", "<form action='http://x/'><input name=a></form>文", "文"},
        {"an unknown element gives way to its content", "<blink>闪</blink><o:p>段</o:p>", "闪段"},
        {"a style with an address", "<p style='background:url(javascript:x)'>文</p><p style='color:red'>红</p>",
         "<p>文</p><p style=\"color:red\">红</p>"},
        {"a comment goes", "a<!-- <script>alert(1)</script> -->b", "ab"},
        {"the head goes",
         "<html><head><title>t</title><meta http-equiv=refresh content='0;url=http://x/'>"
         "</head><body>正文</body></html>",
         "正文"},
        {"unclosed tags are closed", "<p>一<b>二<p>三", "<p>一<b>二</b></p><p><b>三</b></p>"},
        {"a stray less-than", "1 < 2 && 3 > 2", "1 &lt; 2 &amp;&amp; 3 &gt; 2"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sanitizedHtml(c.html), c.safe) << c.what;
}

TEST(SanitizedHtml, DeepNestingIsWalkedWithoutRecursion) {
    std::string deep;
    for (int i = 0; i < 3000; ++i) deep += "<span>";
    deep += "底";
    const std::string safe = sanitizedHtml(deep);
    EXPECT_NE(safe.find("底"), std::string::npos);
    EXPECT_EQ(safe.find("<script"), std::string::npos);
}

}  // namespace
