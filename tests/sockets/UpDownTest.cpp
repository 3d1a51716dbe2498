/*
 * Tests uploads and downloads against a local storage peer: the exact multipart upload request,
 * the progress and result callbacks, and downloads that keep a partial file per URL and then ask
 * for the rest with a Range header. Also tested are the refusal of malformed URLs, stopping
 * transfers in flight, and the HTTP response reader's limits. The fixture points the transport's
 * folder and upload server at the test's own directory and peer, and restores both in TearDown so
 * later tests see the defaults. Each transfer reports to a RecordingTransfer, and a test waits for
 * its first result before reading anything.
 */
#include <gtest/gtest.h>

#include <condition_variable>

#include "TransportFixture.h"
#include "protocol-stack/Sockets/UpDown.h"
#include "support/messaging/RawHttpPeer.h"

namespace {
// Records every callback under its mutex. finished() turns true with the first result, and tests
// read the public vectors only after that.
class RecordingTransfer : public IUpdownCallback {
public:
    void OnProgress(int p) override {
        std::lock_guard<std::mutex> g(m_);
        progress.push_back(p);
    }
    void OnResult(int code, const char* text) override {
        std::lock_guard<std::mutex> g(m_);
        results.push_back({code, text ? text : ""});
    }
    void OnData(int64_t length, const char* bytes) override {
        std::lock_guard<std::mutex> g(m_);
        // Only the most recent OnData is kept; it replaces any earlier data.
        data.assign(bytes, static_cast<std::size_t>(length));
    }
    bool finished() {
        std::lock_guard<std::mutex> g(m_);
        return !results.empty();
    }
    std::mutex m_;
    std::vector<int> progress;
    std::vector<Answer> results;
    std::string data;
};

struct UpDownTest : testsupport::PlatformTest {
    void SetUp() override {
        PlatformTest::SetUp();
        folder_ = home_ + "/tmtp";
        platform::fs_util::createDirectories(folder_);
        tmtp_state::setFolderPath(folder_);
        ASSERT_TRUE(storage_.start());
        tmtp_state::setUploadServer("127.0.0.1", storage_.port());
    }
    void TearDown() override {
        tmtp_state::setUploadServer(kDefaultUploadHost, 80);
        tmtp_state::setFolderPath("");
        storage_.stop();
        PlatformTest::TearDown();
    }
    std::string url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(storage_.port()) + path; }
    // Tests call run instead of DownloadFile directly because the transfer finishes on its own;
    // results, progress and data are only read once a result has arrived.
    void run(RecordingTransfer& t, const std::string& u) {
        DownloadFile(u, &t);
        ASSERT_TRUE(eventually([&] { return t.finished(); }));
    }
    std::string folder_;
    testsupport::StoragePeer storage_;
};
}  // namespace

TEST(UploadRequest, ExactBytes) {
    // Ten data bytes plus the multipart framing make a 363-byte body. The head ends at the first
    // blank line, and the body ends with the closing boundary, which is 43 bytes including its
    // leading CRLF.
    std::string req = BuildUploadRequest("up", 80, "t", "k", "image/jpeg", "0123456789", 10);
    EXPECT_NE(req.find("Content-Length: 363\r\n"), std::string::npos);
    std::string head = req.substr(0, req.find("\r\n\r\n") + 4);
    EXPECT_EQ(head,
              "POST / HTTP/1.1\r\nHost: up:80\r\nContent-Type: multipart/form-data; "
              "boundary=--HYJA7712C1F664E4851AC95F3B87BEDACF0\r\nContent-Length: 363\r\n\r\n");
    EXPECT_EQ(req.size() - head.size(), 363u);
    EXPECT_EQ(req.substr(req.size() - 43), "\r\n----HYJA7712C1F664E4851AC95F3B87BEDACF0--");
}

TEST_F(UpDownTest, UploadReportsProgressAndSuccess) {
    RecordingTransfer t;
    std::string data(10000, 'd');
    // 10000 bytes give progress that starts 1, 2 and ends at 100. The stored request must carry
    // the data and the key as the multipart filename.
    UploadFile("tok", "a/b.jpg", data.data(), data.size(), "image/jpeg", &t);
    ASSERT_TRUE(eventually([&] { return t.finished(); }));
    EXPECT_EQ(t.results, (std::vector<Answer>{{0, "success"}}));
    EXPECT_EQ(t.progress.front(), 1);
    EXPECT_EQ(t.progress[1], 2);
    EXPECT_EQ(t.progress.back(), 100);
    auto r = storage_.requests().at(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_NE(r.body.find(data), std::string::npos);
    EXPECT_NE(r.body.find("filename=\"a/b.jpg\""), std::string::npos);
}

TEST_F(UpDownTest, UploadErrorsAndEmptyData) {
    // The result text is the peer's reason phrase, kept with the CR that precedes the status
    // line's LF.
    storage_.setUploadStatus(401, "Unauthorized");
    RecordingTransfer t;
    UploadFile("tok", "k", "x", 1, "image/jpeg", &t);
    ASSERT_TRUE(eventually([&] { return t.finished(); }));
    EXPECT_EQ(t.results, (std::vector<Answer>{{401, "Unauthorized\r"}}));

    RecordingTransfer empty;
    // Empty data fails with 4001 without contacting the peer; the request count stays at the one
    // from the first upload.
    UploadFile("tok", "k", nullptr, 0, "image/jpeg", &empty);
    ASSERT_TRUE(eventually([&] { return empty.finished(); }));
    EXPECT_EQ(empty.results, (std::vector<Answer>{{4001, "data size is 0"}}));
    EXPECT_EQ(storage_.requests().size(), 1u);
}

TEST_F(UpDownTest, DownloadInTwoChunksReportsProgress) {
    std::string content(1000, 'c');
    // A repeating alphabet makes a misplaced or duplicated chunk show up in the comparison.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
    storage_.putObject("/f.jpg", content);
    RecordingTransfer t;
    run(t, url("/f.jpg"));
    EXPECT_EQ(t.results, (std::vector<Answer>{{0, "ok"}}));
    EXPECT_EQ(t.data, content);
    EXPECT_EQ(t.progress.front(), 1);
    EXPECT_EQ(t.progress[1], 2);
    EXPECT_EQ(t.progress.back(), 100);
    auto r = storage_.requests().at(0);
    // A first download sends no Range and asks for the identity encoding.
    EXPECT_EQ(r.header("Range"), "");
    EXPECT_EQ(r.header("Accept-Encoding"), "identity");
}

TEST_F(UpDownTest, DroppedDownloadResumesWithARange) {
    std::string content;
    for (int i = 0; i < 1000; ++i) content += static_cast<char>('0' + i % 10);
    storage_.putObject("/v.amr", content);
    // The peer closes after 600 body bytes. The first run fails with 3001 and leaves those 600
    // bytes in the URL's resume file. The second run sends bytes=600-, appends the rest, and
    // deletes the resume file once the download is complete.
    storage_.dropAfterBodyBytes(600);
    RecordingTransfer first;
    run(first, url("/v.amr"));
    EXPECT_EQ(first.results.at(0).code, 3001);
    EXPECT_EQ(platform::fs_util::readFile(TempFilePathForUrl(url("/v.amr"))), content.substr(0, 600));

    RecordingTransfer second;
    run(second, url("/v.amr"));
    EXPECT_EQ(second.results, (std::vector<Answer>{{0, "ok"}}));
    EXPECT_EQ(second.data, content);
    EXPECT_EQ(storage_.requests().back().header("Range"), "bytes=600-");
    EXPECT_FALSE(platform::fs_util::exists(TempFilePathForUrl(url("/v.amr"))));
}

TEST_F(UpDownTest, WholeAnswerToARangedRequestRestartsTheFile) {
    std::string content(1000, 'z');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('A' + i % 26);
    storage_.putObject("/p.jpg", content);
    // The 12-byte stale resume file makes the request ask for bytes=12-. The peer ignores ranges
    // and sends all 1000 bytes, which must replace the prefix rather than follow it.
    platform::fs_util::writeFileAtomically(TempFilePathForUrl(url("/p.jpg")), "STALE-PREFIX");
    storage_.setHonourRanges(false);
    RecordingTransfer t;
    run(t, url("/p.jpg"));
    EXPECT_EQ(t.results, (std::vector<Answer>{{0, "ok"}}));
    EXPECT_EQ(t.data, content);  // nothing spliced in front
    EXPECT_EQ(storage_.requests().back().header("Range"), "bytes=12-");
}

TEST_F(UpDownTest, ResumeFilesAreKeyedByTheWholeUrl) {
    // The query and the host both change the resume path. The encoded slash in a%2Fb.jpg becomes
    // an underscore and the query is dropped, and a text without a scheme gives no key.
    EXPECT_NE(TempFilePathForUrl("http://a/x.jpg?v=1"), TempFilePathForUrl("http://a/x.jpg?v=2"));
    EXPECT_NE(TempFilePathForUrl("http://a/x.jpg"), TempFilePathForUrl("http://b/x.jpg"));
    EXPECT_EQ(ParseKeyFromUrl("http://host/a%2Fb.jpg?x=1"), "a_b.jpg");
    EXPECT_FALSE(ParseKeyFromUrl("host/a.jpg").has_value());
}

TEST_F(UpDownTest, NotFoundSavesNothing) {
    RecordingTransfer t;
    run(t, url("/missing"));
    // A 404 answer leaves no resume file behind.
    EXPECT_EQ(t.results.at(0).code, 404);
    EXPECT_FALSE(platform::fs_util::exists(TempFilePathForUrl(url("/missing"))));
}

// Nothing is allocated from an announced length: 47 bytes announcing
// 256 MB hold 47 bytes.
TEST(HttpResponseReader, AnnouncedLengthAllocatesNothing) {
    // total comes from Content-Length, while received counts only the body bytes after the blank
    // line: 3 here.
    std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 268435455\r\n\r\nabc";
    Tokalo::CHttpResponse r;
    ASSERT_TRUE(r.AddBytes(answer.data(), answer.size()));
    EXPECT_EQ(r.total, 268435455);
    EXPECT_EQ(r.received, 3);
    EXPECT_LT(r.body.capacity(), 4096u);
}

// A download streams into its resume file: an answer announcing 200 MB that
// sends 10 bytes and closes leaves exactly those 10 bytes on disk.
TEST_F(UpDownTest, BodyIsStreamedToTheResumeFileAsItArrives) {
    testsupport::RawHttpPeer peer;
    peer.setScript([](const testsupport::HttpRequest&) {
        testsupport::HttpAnswer a;
        // The peer sends its 10 bytes and closes. OnData never fires because the body is
        // incomplete, but the resume file holds what arrived.
        a.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 209715200\r\nAccept-Ranges: bytes\r\n\r\n0123456789";
        return a;
    });
    ASSERT_TRUE(peer.start());
    std::string u = "http://127.0.0.1:" + std::to_string(peer.port()) + "/big.amr";
    RecordingTransfer t;
    run(t, u);
    EXPECT_EQ(t.results, (std::vector<Answer>{{3001, "connection closed"}}));
    EXPECT_EQ(t.data, "");
    EXPECT_EQ(platform::fs_util::readFile(TempFilePathForUrl(u)), "0123456789");
    peer.stop();
}

// What cannot go into a request line is refused before anything is sent: CR
// and LF would add headers of the sender's choosing.
TEST_F(UpDownTest, UrlsWithControlCharactersOrBadPortsAreRefused) {
    storage_.putObject("/f.jpg", "content");
    std::string port = std::to_string(storage_.port());
    // Each bad URL must fail with 3001 before any request reaches the peer. The bad URLs have line
    // breaks, a space, port 0, port 65536, the peer's port plus 65536 (which would wrap to the
    // real port if cut to 16 bits), a negative port, a port with letters, or no host. The good URL
    // afterwards shows that the refusals left downloads working.
    for (std::string bad : {"http://127.0.0.1:" + port + "/f.jpg\r\nX-Injected: 1",
                            "http://127.0.0.1:" + port + "/f.jpg\nHost: evil", "http://127.0.0.1:" + port + "/a b",
                            std::string("http://127.0.0.1:0/f.jpg"), std::string("http://127.0.0.1:65536/f.jpg"),
                            "http://127.0.0.1:" + std::to_string(storage_.port() + 65536) + "/f.jpg",
                            std::string("http://127.0.0.1:-1/f.jpg"), std::string("http://127.0.0.1:80x/f.jpg"),
                            std::string("http://:80/f.jpg")}) {
        RecordingTransfer t;
        run(t, bad);
        EXPECT_EQ(t.results, (std::vector<Answer>{{3001, "invalid url"}})) << bad;
    }
    EXPECT_TRUE(storage_.requests().empty());
    RecordingTransfer ok;
    run(ok, url("/f.jpg"));
    EXPECT_EQ(ok.data, "content");
}

// Quitting during a transfer to a host that does not answer (connected and
// waiting for its answer, or still connecting) ends the transfer at once:
// its result comes once, a failure, and its thread is joined, long before
// the socket's 60 s time-out.
TEST_F(UpDownTest, StoppingEndsTransfersInProgressAndJoinsTheirThreads) {
    struct Case {
        const char* what;
        bool upload;
        bool connecting;
    };
    for (const Case& c :
         {Case{"upload waiting for the answer", true, false}, Case{"download waiting for the answer", false, false},
          Case{"upload still connecting", true, true}, Case{"download still connecting", false, true}}) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh SilentHost. For the connecting cases, fill() takes the host's
        // only queue place, so the transfer's connect never completes.
        SilentHost host;
        ASSERT_NE(host.port(), 0);
        if (c.connecting) {
            ASSERT_TRUE(host.fill());
        }
        RecordingTransfer t;
        std::string data(1000, 'd');
        if (c.upload) {
            tmtp_state::setUploadServer("127.0.0.1", host.port());
            UploadFile("tok", "a/b.jpg", data.data(), data.size(), "image/jpeg", &t);
        } else {
            DownloadFile("http://127.0.0.1:" + std::to_string(host.port()) + "/f.jpg", &t);
        }
        // Exactly one transfer must be counted as running before it is stopped.
        EXPECT_TRUE(eventually([] { return RunningTransfers() == 1; }));
        // Let it reach its blocking call (the check holds wherever it is).
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        int left = -1;
        // StopTransfers, given 20, must return within 5 real seconds with 0 transfers left. The
        // callback then holds exactly one result, and that result is a failure.
        EXPECT_LT(realSecondsOf([&] { left = StopTransfers(20); }), 5.0);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(RunningTransfers(), 0);
        ASSERT_EQ(t.results.size(), 1u);
        EXPECT_NE(t.results[0].code, 0);
    }
    // Transfers work again afterwards.
    tmtp_state::setUploadServer("127.0.0.1", storage_.port());
    storage_.putObject("/f.jpg", "content");
    RecordingTransfer ok;
    run(ok, url("/f.jpg"));
    EXPECT_EQ(ok.data, "content");
}

TEST(HttpResponseReader, HeadLimitAndSizes) {
    Tokalo::CHttpResponse r;
    std::string big = "HTTP/1.1 200 OK\r\nX: " + std::string(5000, 'x');
    // A head of over 5000 bytes with no blank line yet is refused by AddBytes.
    EXPECT_FALSE(r.AddBytes(big.data(), big.size()));
    Tokalo::CHttpResponse huge;
    // A Content-Length of 99999999999 is accepted as a head, but the answer is marked tooLarge and
    // gets no body.
    std::string h = "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n";
    EXPECT_TRUE(huge.AddBytes(h.data(), h.size()));
    EXPECT_TRUE(huge.tooLarge);
    EXPECT_TRUE(huge.body.empty());
    Tokalo::CHttpResponse split;
    std::string a = "HTTP/1.1 206 Partial\r\nContent-Range: bytes 2-4/5\r\n", b = "\r\ncde";
    // kept starts with two bytes already held. headerRead stays false until the blank line arrives
    // in the second call. The three body bytes then complete range 2-4 of 5 behind the kept ab.
    Tokalo::CHttpResponse kept("ab");
    kept.AddBytes(a.data(), a.size());
    EXPECT_FALSE(kept.headerRead);
    kept.AddBytes(b.data(), b.size());
    EXPECT_TRUE(kept.complete);
    EXPECT_EQ(std::string(kept.body.data(), 5), "abcde");
}
