/*
 * Checks discovery: asking the navigation peer over HTTP for the server, parsing its XML answer,
 * caching it in a file under the fixture's folder, and reading a setting file whose [url] section
 * can replace the navigation URL. DiscoveryTest gives its channel a key, a token and a connect
 * callback. Most tests call GetNavData on that channel directly and inspect the parsed host and
 * port, the cache and fallback files, the request `navi_` recorded and the error codes. The last
 * two suites test the answer parser, the HTTP response splitter and the lenient XML reader on
 * their own.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include "TransportFixture.h"

#include "protocol-stack/Sockets/CTkSocket.h"
#include "protocol-stack/Sockets/NavDiscovery.h"
#include "protocol-stack/Sockets/XmlReader.h"

namespace {
struct DiscoveryTest : TransportTest {
    void SetUp() override {
        TransportTest::SetUp();
        // Points the cache and setting files at the fixture's folder; the cache is keyed on the
        // key and token set below.
        tmtp_state::setFolderPath(folder_);
        ch_.appKey = "key1";
        ch_.token = "tok";
        ch_.connectCallback = &cb_;
    }
    TmtpChannel ch_;
    RecordingCallback cb_;
};
}  // namespace

TEST_F(DiscoveryTest, AnswerIsParsedAndCachedThenHonouredFor7200Seconds) {
    navi_.setServers("tmtp.example:8000", "up.example:8080");
    ASSERT_TRUE(GetNavData(ch_));
    EXPECT_EQ(ch_.serverHost, "tmtp.example");
    EXPECT_EQ(ch_.serverPort, 8000);
    EXPECT_EQ(tmtp_state::uploadHost(), "up.example");
    EXPECT_EQ(tmtp_state::uploadPort(), 8080);
    auto cache = platform::fs_util::readFile(folder_ + "/navcache");
    ASSERT_TRUE(cache);
    // The cache starts with the key line and the token line, followed by the XML answer.
    EXPECT_EQ(cache->rfind("key1\ntok\n", 0), 0u);
    EXPECT_NE(cache->find("<navi>"), std::string::npos);

    // At exactly 7200 s the cache still serves the request; one second later it does not.
    clock_->advance(7200);
    TmtpChannel again;
    again.appKey = "key1";
    again.token = "tok";
    ASSERT_TRUE(GetNavData(again));
    EXPECT_EQ(navi_.requestCount(), 1u);  // from the cache
    EXPECT_EQ(again.serverPort, 8000);

    clock_->advance(1);
    ASSERT_TRUE(GetNavData(again));
    EXPECT_EQ(navi_.requestCount(), 2u);  // 7201 s: asked again

    TmtpChannel other;  // another token: asked, and the cache replaced
    other.appKey = "key1";
    other.token = "tok2";
    ASSERT_TRUE(GetNavData(other));
    EXPECT_EQ(navi_.requestCount(), 3u);
    EXPECT_EQ(platform::fs_util::readFile(folder_ + "/navcache")->rfind("key1\ntok2\n", 0), 0u);
    // The upload server is process-wide, so it is restored for later tests.
    tmtp_state::setUploadServer(kDefaultUploadHost, 80);
}

// Ending the channel while discovery waits on a navigation host that does
// not answer (connecting, or connected and waiting for its answer) ends the
// channel's thread at once, not at the socket's 30 s time-out.
TEST_F(DiscoveryTest, EndingTheChannelDuringDiscoveryOfAHostThatDoesNotAnswerEndsItsThreadAtOnce) {
    for (bool connecting : {true, false}) {
        SCOPED_TRACE(connecting ? "connecting" : "waiting for the answer");
        SilentHost host;
        ASSERT_NE(host.port(), 0);
        if (connecting) {
            ASSERT_TRUE(host.fill());
        }
        writeFile("setting", "[url]\nnav=http://127.0.0.1:" + std::to_string(host.port()) + "/navi.xml\n");
        RecordingCallback cb;
        auto ch = connect(cb);
        ASSERT_TRUE(ch);
        // 200 ms lets discovery reach its wait on the host; at that point the channel's one thread
        // is the only one running.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(tmtp_state::runningThreads(), 1);
        DestroyChannel(4);
        // The thread must end within the short wait given here, well before the socket's 30 s
        // time-out.
        EXPECT_TRUE(eventually([] { return tmtp_state::runningThreads() == 0; }, 5));
    }
}

TEST_F(DiscoveryTest, RequestTextAndTokenEncoding) {
    ch_.token = "a+b/c=d!~*'()";
    ASSERT_TRUE(GetNavData(ch_));
    auto r = navi_.requests().at(0);
    // +, / and = are percent-encoded, while ! ~ * ' ( ) pass unchanged.
    EXPECT_EQ(r.body, "token=a%2Bb%2Fc%3Dd!~*'()");
    std::string expectHead =
        "POST /navi.xml HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAccept: text/html, "
        "text/xml, */*;\r\nUser-Agent: Tokalo\r\nContent-Length: 25\r\nContent-type: "
        "application/x-www-form-urlencoded\r\nappId: key1";
    // Content-Length 25 is the encoded body: "token=" (6 bytes) plus the 19-byte encoded token.
    EXPECT_EQ(r.head, expectHead);
    // An address literal writes no DNS fallback file.
    EXPECT_FALSE(platform::fs_util::exists(folder_ + "/127.0.0.1"));
}

TEST_F(DiscoveryTest, FailuresGiveTheirCodes) {
    struct Case {
        int status;
        std::string xml;
        int code;
    };
    const Case cases[] = {
        {404, "<navi><server>h:1</server></navi>", 3002},
        {200, "<other/>", 3003},
        {200, "<navi><server></server></navi>", 3003},
        {200, "<NAVI><server>h:1</server></NAVI>", 3003},  // the navi element itself is matched in lower case
    };
    for (const auto& c : cases) {
        navi_.setStatus(c.status);
        navi_.setXml(c.xml);
        RecordingCallback cb;
        TmtpChannel ch;
        ch.connectCallback = &cb;
        ch.token = "t";
        EXPECT_FALSE(GetNavData(ch));
        EXPECT_EQ(cb.errors(), (std::vector<Answer>{{c.code, "nav error."}})) << c.xml;
    }
}

TEST_F(DiscoveryTest, SettingFileSectionRules) {
    // Only the uncommented nav line inside [url] counts. The line in [other] and the line starting
    // with # are both skipped, and a file without [url] yields no URL.
    writeFile("setting", "[other]\nnav=http://10.9.9.9/navi.xml\n[url]\n#nav=http://10.8.8.8/x\nnav=" +
                             std::string("HTTP://127.0.0.1:") + std::to_string(navi_.port()) + "/NAVI.xml\n[end]\n");
    EXPECT_EQ(ReadSettingNavUrl(), "HTTP://127.0.0.1:" + std::to_string(navi_.port()) + "/NAVI.xml");
    ASSERT_TRUE(GetNavData(ch_));
    EXPECT_EQ(navi_.requests().at(0).path, "/navi.xml");  // the URL is lower-cased

    writeFile("setting", "[other]\nnav=http://10.9.9.9/navi.xml\n");
    EXPECT_FALSE(ReadSettingNavUrl().has_value());
}

TEST_F(DiscoveryTest, UnresolvableHostUsesItsFallbackFileAndSuccessWritesIt) {
    std::string port = std::to_string(navi_.port());
    writeFile("setting", "[url]\nnav=http://nav.example.invalid:" + port + "/navi.xml\n");
    // When the host does not resolve and no file named after it exists, discovery fails with 3004.
    SetHostResolver([](const std::string&) -> std::optional<uint32_t> { return std::nullopt; });
    RecordingCallback cb;
    ch_.connectCallback = &cb;
    EXPECT_FALSE(GetNavData(ch_));
    EXPECT_EQ(cb.errors(), (std::vector<Answer>{{3004, "nav error."}}));

    // A file named after the host, holding an address, lets discovery go ahead with that address.
    writeFile("nav.example.invalid", "127.0.0.1");
    ASSERT_TRUE(GetNavData(ch_));
    EXPECT_EQ(navi_.requests().back().header("Host"), "127.0.0.1");

    // A host that resolves has its address written for next time.
    std::remove((folder_ + "/nav.example.invalid").c_str());
    std::remove((folder_ + "/navcache").c_str());
    SetHostResolver([](const std::string&) -> std::optional<uint32_t> { return htonl(0x7F000001); });
    ASSERT_TRUE(GetNavData(ch_));
    EXPECT_EQ(platform::fs_util::readFile(folder_ + "/nav.example.invalid"), "127.0.0.1");
}

TEST_F(DiscoveryTest, RedirectDeletesTheCacheAndSetsRenavigate) {
    ASSERT_TRUE(GetNavData(ch_));
    ASSERT_TRUE(platform::fs_util::exists(folder_ + "/navcache"));
    // Calling GetNavCacheFilename removes the cache file and sets renavigate on the channel.
    GetNavCacheFilename(ch_);
    EXPECT_FALSE(platform::fs_util::exists(folder_ + "/navcache"));
    EXPECT_TRUE(ch_.renavigate);
}

TEST(NavParse, ServerTextsAndEntities) {
    std::string host;
    int port = 1;
    // The server element matches whatever the case of its name, and its text is split at the colon
    // into host and port.
    EXPECT_EQ(_ParseNavData("<navi><Server>h.example:8000</Server></navi>", host, port), 0);
    EXPECT_EQ(host, "h.example");
    EXPECT_EQ(port, 8000);
    EXPECT_EQ(_ParseNavData("<navi><server>a&amp;b</server></navi>", host, port), 0);
    EXPECT_EQ(host, "a&amp;b");  // element text is kept as written
    EXPECT_EQ(port, 8000);       // no colon: the port stays
    EXPECT_EQ(_ParseNavData("", host, port), 3003);
    // A port text that is not a port is an answer without a server; a bad
    // upload server leaves the one set before.
    for (const char* bad : {"h:0", "h:65536", "h:99999999999", "h:-1", "h:80x", "h: 80", "h:"}) {
        std::string h = "kept";
        int p = 7;
        EXPECT_EQ(_ParseNavData(std::string("<navi><server>") + bad + "</server></navi>", h, p), 3003) << bad;
        EXPECT_EQ(h, "kept");
        EXPECT_EQ(p, 7);
    }
    tmtp_state::setUploadServer("up.example", 81);
    // 70000 is out of port range, so the upload server set before stays; 65535 is accepted.
    EXPECT_EQ(_ParseNavData("<navi><server>s:1</server><uploadServer>u:70000</uploadServer></navi>", host, port), 0);
    EXPECT_EQ(tmtp_state::uploadHost(), "up.example");
    EXPECT_EQ(tmtp_state::uploadPort(), 81);
    EXPECT_EQ(_ParseNavData("<navi><server>s:1</server><uploadServer>u:65535</uploadServer></navi>", host, port), 0);
    EXPECT_EQ(tmtp_state::uploadPort(), 65535);
    tmtp_state::setUploadServer(kDefaultUploadHost, 80);

    NavResponse r;
    // Parse reads the status from the status line and takes the XML from <navi> through </navi>,
    // dropping the text around it; input it cannot parse leaves status 0 and no xml.
    r.Parse("HTTP/1.1 200 OK\r\n\r\nxx<navi><server>s:1</server></navi>yy");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.xml, "<navi><server>s:1</server></navi>");
    NavResponse bad;
    bad.Parse("garbage");
    EXPECT_EQ(bad.status, 0);
    EXPECT_FALSE(bad.xml);
}

TEST(XmlReaderTest, LenientTree) {
    XmlState st;
    std::string text =
        "\n  <?xml version=\"1.0\"?>\n<NAVI a='x&amp;y' b=\"q\" c=plain d><Server>s</Server>"
        "<x/>after<y z=\"1\"/></wrong>tail<" +
        std::string(51, 'n') + ">ignored</NAVI>dropped";
    // The parse returns non-zero when it found tags; "no tags" gives 0.
    EXPECT_GT(JabberXmlParse(st, text), 0u);
    const XmlNode* navi = st.root.FindChild("navi");
    ASSERT_TRUE(navi);
    // Attribute values decode &amp; and accept single quotes, double quotes, bare words, and no
    // value at all (read as empty).
    EXPECT_EQ(navi->Attribute("a"), "x&y");
    EXPECT_EQ(navi->Attribute("b"), "q");
    EXPECT_EQ(navi->Attribute("c"), "plain");
    EXPECT_EQ(navi->Attribute("d"), "");
    EXPECT_EQ(navi->FindChild("server")->text, "s");
    // A self-closed element has no text at all, which is different from empty text.
    EXPECT_FALSE(navi->FindChild("x")->text.has_value());
    EXPECT_TRUE(navi->FindChild("y")->closed);
    EXPECT_EQ(navi->children.size(), 3u);  // the 51-character tag is ignored
    EXPECT_TRUE(navi->closed);
    // The mismatched closing tag left navi open, so later text went to it.
    EXPECT_EQ(navi->text, "ignored");

    XmlState none;
    EXPECT_EQ(JabberXmlParse(none, "no tags"), 0u);
    XmlState deep;
    std::string nested;
    for (int i = 0; i < 3000; ++i) nested += "<a>";
    // 3000 nested tags: the result is not checked; the call only has to return.
    JabberXmlParse(deep, nested);  // bounded nesting: no stack exhaustion
}
