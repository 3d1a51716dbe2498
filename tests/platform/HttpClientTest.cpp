// The HTTP client against a real server on 127.0.0.1.
#include "platform/HttpClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/URLLoading.h"
#include "support/AppServerPeer.h"
#include "support/PlatformFixture.h"
#include "support/messaging/RawHttpPeer.h"

namespace {

using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;
using testsupport::AppServerPeer;
using testsupport::PeerReply;

// What a request's handlers saw.
struct Outcome {
    // Set by the completion handler that watch installs, while error is set by the failure
    // handler; done() counts either one as the end of the exchange.
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
    // Records whether the handler that last ran was on the main run loop's thread; whichever
    // handler fires overwrites it.
    bool onMain = false;
    bool done() const { return response || error; }
};

// Each test gets an AppServerPeer that is already listening. TearDown stops it and puts the
// process-wide body budget back to platform::kHttpBodyBudget, so a test that shrinks the budget
// cannot affect the tests after it.
class HttpClientTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // ASSERT in SetUp ends the test at once if the peer cannot listen, since no request could
        // reach it.
        ASSERT_TRUE(peer_.start());
    }
    void TearDown() override {
        peer_.stop();
        // Restores the default budget here as well, because a test that fails after shrinking it
        // returns before its own restore.
        platform::setHttpBodyBudget(platform::kHttpBodyBudget);
        PlatformTest::TearDown();
    }

    // Installs both handlers so they write into one Outcome. The shared_ptr is captured by the
    // lambdas stored in the request, so the Outcome outlives this call and the test can read it
    // while runUntil polls. Every test calls watch before start().
    std::shared_ptr<Outcome> watch(const std::shared_ptr<HttpRequest>& request) {
        auto outcome = std::make_shared<Outcome>();
        request->setCompletionHandler([outcome](const HttpResponse& r) {
            outcome->response = r;
            // Evaluated inside the handler, so it reports the thread the client actually delivered
            // on, not the thread that called watch.
            outcome->onMain = platform::RunLoop::main().isMainThread();
        });
        request->setFailureHandler([outcome](const HttpError& e) {
            outcome->error = e;
            outcome->onMain = platform::RunLoop::main().isMainThread();
        });
        return outcome;
    }

    // Builds a POST to /portalis/inface with one PACKET field whose requestType picks the reply
    // registered with setReply. For example, packetRequest("BIG") sends {"requestType":"BIG"}; the
    // name is pasted in unescaped, so callers pass plain names.
    std::shared_ptr<HttpRequest> packetRequest(const std::string& requestType) {
        auto request = HttpRequest::make(peer_.url("/portalis/inface"));
        request->addPostValue("PACKET", R"({"requestType":")" + requestType + R"("})");
        return request;
    }

    AppServerPeer peer_;
};

TEST_F(HttpClientTest, UrlEncodedPostCarriesFieldsInOrderAndCompletesOnMain) {
    peer_.setReply("ECHO", PeerReply::json({{"RETURN_CODE", "00"}}));
    auto request = HttpRequest::make(peer_.url("/portalis/inface"));
    // The text mixes a space, &, =, +, non-ASCII characters and % so that each of them must
    // survive form encoding and decoding unchanged.
    request->addPostValue("PACKET", R"({"requestType":"ECHO","text":"a b&c=d+e 操作成功 100%"})");
    request->addPostValue("second", "x=y");
    auto outcome = watch(request);
    // isExecuting is false before start(), true as soon as start() returns, and false again once a
    // handler has run.
    EXPECT_FALSE(request->isExecuting());
    request->start();
    EXPECT_TRUE(request->isExecuting());
    // runUntil drives the main loop until the predicate holds; if it gives up, the ASSERT stops
    // the test before it reads an empty Outcome.
    ASSERT_TRUE(runUntil([&] { return outcome->done(); }));

    ASSERT_TRUE(outcome->response);
    EXPECT_TRUE(outcome->onMain);
    EXPECT_FALSE(request->isExecuting());
    EXPECT_TRUE(request->isFinished());
    EXPECT_EQ(outcome->response->status, 200);
    EXPECT_EQ(outcome->response->body, R"({"RETURN_CODE":"00"})");
    // Both values come from the Content-Type that the peer sends with a json reply.
    EXPECT_EQ(outcome->response->mimeType, "application/json");
    EXPECT_EQ(outcome->response->textEncoding, "utf-8");

    auto seen = peer_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_FALSE(seen[0].multipart);
    // rfind with position 0 is a prefix check, so a charset or other parameter after the media
    // type still passes.
    EXPECT_EQ(seen[0].contentType.rfind("application/x-www-form-urlencoded", 0), 0u);
    ASSERT_EQ(seen[0].fields.size(), 2u);
    EXPECT_EQ(seen[0].fields[0].first, "PACKET");
    // The peer decodes the PACKET field, so this compares the value after a full encode and decode
    // round trip.
    EXPECT_EQ(seen[0].packet, R"({"requestType":"ECHO","text":"a b&c=d+e 操作成功 100%"})");
    EXPECT_EQ(seen[0].requestType, "ECHO");
    // The second field must come after PACKET, showing that fields keep the order in which they
    // were added.
    EXPECT_EQ(seen[0].fields[1], std::make_pair(std::string("second"), std::string("x=y")));
}

TEST_F(HttpClientTest, MultipartPostCarriesFieldsAndFilePartsInOrder) {
    // The explicit length keeps the bytes after the NUL at index 2 in the string. The data also
    // holds CRLF and "--" bytes that look like multipart boundary lines.
    std::string binary("\xFF\xD8\x00\x01\r\n--x\xFF\xD9", 10);
    // The files are added b_second before a_third, which is not alphabetical, so the order they
    // arrive in shows insertion order is kept rather than sorted.
    auto request = packetRequest("UPLOAD");
    // The FilePart fields, in order, are the form field name, the file name, the content type and
    // the data.
    request->addFile({"b_second", "b.jpg", "image/jpeg", binary});
    request->addFile({"a_third", "dir/a.png", "image/png", "png"});
    auto outcome = watch(request);
    request->start();
    ASSERT_TRUE(runUntil([&] { return outcome->done(); }));
    ASSERT_TRUE(outcome->response);

    auto seen = peer_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].multipart);
    EXPECT_EQ(seen[0].requestType, "UPLOAD");
    ASSERT_EQ(seen[0].files.size(), 2u);
    EXPECT_EQ(seen[0].files[0].name, "b_second");
    EXPECT_EQ(seen[0].files[0].fileName, "b.jpg");
    EXPECT_EQ(seen[0].files[0].contentType, "image/jpeg");
    EXPECT_EQ(seen[0].files[0].data, binary);
    EXPECT_EQ(seen[0].files[1].name, "a_third");
    // A file name with a directory part, such as dir/a.png, arrives unchanged.
    EXPECT_EQ(seen[0].files[1].fileName, "dir/a.png");
    EXPECT_EQ(seen[0].files[1].data, "png");
}

TEST_F(HttpClientTest, GetSendsHeadersAndReportsStatusHeadersAndMimeType) {
    peer_.servePage("/portalis/client/page.html", "<html>0123456789</html>", "text/html; charset=UTF-8");
    auto whole = HttpRequest::make(peer_.url("/portalis/client/page.html"));
    auto part = HttpRequest::make(peer_.url("/portalis/client/page.html"));
    // Bytes 6 to 9 inclusive of "<html>0123456789</html>" are "0123", because "<html>" takes
    // offsets 0 to 5.
    part->addHeader("Range", "bytes=6-9");
    auto missing = HttpRequest::make(peer_.url("/portalis/none.html"));
    auto w = watch(whole), p = watch(part), m = watch(missing);
    // All three requests start before the loop runs, so they are in flight at the same time.
    for (auto& r : {whole, part, missing}) r->start();
    ASSERT_TRUE(runUntil([&] { return w->done() && p->done() && m->done(); }));

    ASSERT_TRUE(w->response && p->response && m->response);
    EXPECT_EQ(w->response->status, 200);
    EXPECT_EQ(w->response->body, "<html>0123456789</html>");
    // mimeType drops the "; charset=UTF-8" parameter, and textEncoding holds the charset in lower
    // case.
    EXPECT_EQ(w->response->mimeType, "text/html");
    EXPECT_EQ(w->response->textEncoding, "utf-8");
    // The header is looked up by its lower-case name and returns the value the server sent,
    // parameters included.
    EXPECT_EQ(w->response->header("content-type"), "text/html; charset=UTF-8");
    EXPECT_EQ(p->response->status, 206);
    EXPECT_EQ(p->response->body, "0123");
    // A server error is a completed exchange, not a failure.
    EXPECT_EQ(m->response->status, 404);
}

// A reply body is held in memory, so its size is capped: past the cap the
// exchange fails (whether the length is announced or not), up to it the
// body arrives whole.
TEST_F(HttpClientTest, ReplyBodiesPastTheCapFailTheExchange) {
    // The same 100000-byte body is served both as a GET page and as a POST reply.
    std::string body(100000, 'x');
    peer_.servePage("/big.bin", body, "application/octet-stream");
    peer_.setReply("BIG", PeerReply::text(body));
    // cap goes to setMaxBodySize, post picks the POST reply over the GET page, and fits says
    // whether the body should arrive. A 100000-byte body passes a cap of 100000 but fails one of
    // 99999, so the cap is inclusive.
    struct Case {
        const char* name;
        std::size_t cap;
        bool post;
        bool fits;
    } cases[] = {
        {"announced page over the cap", 99999, false, false},
        {"page at the cap", 100000, false, true},
        {"reply over the cap", 1000, true, false},
        {"default cap", HttpRequest::kDefaultMaxBodySize, true, true},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the case name to every failure reported inside this iteration.
        SCOPED_TRACE(c.name);
        auto request = c.post ? packetRequest("BIG") : HttpRequest::make(peer_.url("/big.bin"));
        request->setMaxBodySize(c.cap);
        auto outcome = watch(request);
        request->start();
        ASSERT_TRUE(runUntil([&] { return outcome->done(); }));
        if (c.fits) {
            ASSERT_TRUE(outcome->response);
            EXPECT_EQ(outcome->response->body, body);
        } else {
            ASSERT_TRUE(outcome->error);
            EXPECT_FALSE(outcome->response);
            // Only the failure handler may run; the response must stay empty.
            EXPECT_EQ(outcome->error->message, "reply body too large");
        }
    }
}

// A compressed body inflates only so far past what came over the wire: a
// bomb (31 MB from about 31 KB) fails after a few MB, whatever the cap,
// while honest compressed replies arrive whole.
TEST_F(HttpClientTest, CompressedBodiesInflateOnlyWithinBounds) {
    // Each entry carries a number derived from its index, so the text compresses only a few times
    // over, unlike a run of one byte.
    std::string text;
    for (int i = 0; text.size() < 300000; ++i)
        text += "{\"noticeCode\":\"N" + std::to_string(i * 7919 % 100003) + "\"},";
    // body is what the peer gzips; arrives says whether it must come through whole. 31u << 20 is
    // 32505856 bytes, or 31 MiB.
    struct Case {
        const char* name;
        std::string body;
        bool arrives;
    } cases[] = {
        {"bomb: 31 MB of one byte", std::string(31u << 20, 'x'), false},
        {"varied text, a few times smaller on the wire", text, true},
        {"one byte over and over, within the allowance", std::string(900000, 'x'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is kept in a local so its compressed size can be checked through wireSize
        // later.
        PeerReply reply = PeerReply::text(c.body).gzipped();
        peer_.setReply("PACKED", reply);
        // Clears the recorded use so the peak checked below belongs to this case alone.
        platform::resetHttpBodyUse();
        auto request = packetRequest("PACKED");
        auto outcome = watch(request);
        request->start();
        ASSERT_TRUE(runUntil([&] { return outcome->done(); }));
        if (c.arrives) {
            ASSERT_TRUE(outcome->response);
            EXPECT_TRUE(outcome->response->body == c.body);
        } else {
            ASSERT_TRUE(outcome->error);
            EXPECT_EQ(outcome->error->message, "reply body too large");
            // A wire size under 40000 bytes shows the failure comes from the inflated size, not
            // from what was sent.
            EXPECT_LT(reply.wireSize(), 40000u);
            // 8u << 20 is 8 MiB, the most the bomb may inflate to before it is stopped.
            EXPECT_LE(platform::httpBodyUse().peak, 8u << 20) << "the bomb is stopped within a few MB";
        }
    }
}

// Bodies held at once share one budget: with 1 MiB and six 400 KB pages
// whose handlers cannot run yet (the main loop is busy), two pages and part
// of a third are held and the other transfers wait; once the main loop runs,
// every page arrives whole.
TEST_F(HttpClientTest, BodiesInFlightShareOneBudget) {
    // A 400000-byte page whose bytes vary with their position.
    std::string page(400000, '\0');
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<char>((i * 2654435761u) >> 13);
    peer_.servePage("/page.bin", page, "application/octet-stream");
    // 1 MiB is 1048576 bytes. Two pages hold 800000, and a third would bring the total to 1200000,
    // so only 248576 bytes of the third fit in the budget.
    constexpr std::size_t kBudget = 1u << 20;
    platform::setHttpBodyBudget(kBudget);
    platform::resetHttpBodyUse();
    std::vector<std::shared_ptr<HttpRequest>> requests;
    std::vector<std::shared_ptr<Outcome>> outcomes;
    // All six start without running the main loop, so no completion handler can run and release a
    // held body.
    for (int i = 0; i < 6; ++i) {
        requests.push_back(HttpRequest::make(peer_.url("/page.bin")));
        outcomes.push_back(watch(requests.back()));
        requests.back()->start();
    }
    // The main loop does not run here: finished bodies wait for it.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        auto use = platform::httpBodyUse();
        if (use.waiting == 4 || use.held >= 6 * page.size()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    auto stalled = platform::httpBodyUse();
    EXPECT_LE(stalled.peak, kBudget);
    // With the main loop idle, four of the six transfers must be reported as waiting.
    EXPECT_EQ(stalled.waiting, 4u);

    // Running the main loop lets the handlers fire, which frees held bodies so the waiting
    // transfers can continue.
    ASSERT_TRUE(runUntil([&] {
        for (auto& o : outcomes)
            if (!o->done()) return false;
        return true;
    }));
    for (auto& o : outcomes) {
        ASSERT_TRUE(o->response);
        EXPECT_TRUE(o->response->body == page);
    }
    // Past the budget only by the oldest transfer's body.
    EXPECT_LE(platform::httpBodyUse().peak, kBudget + page.size());
    platform::setHttpBodyBudget(platform::kHttpBodyBudget);
}

// A POST follows no redirect, so the form (a login's phone and password
// digest) never goes anywhere else; a GET follows one only within its
// scheme, host and port. A refused redirect fails the exchange.
TEST_F(HttpClientTest, RedirectsStayWithinTheirOrigin) {
    // A second peer on another port stands for a different origin; its counters must still be zero
    // after every case.
    AppServerPeer elsewhere;
    ASSERT_TRUE(elsewhere.start());
    elsewhere.servePage("/page.html", "<html>elsewhere</html>", "text/html");
    peer_.servePage("/portalis/client/moved.html", "<html>moved</html>", "text/html");
    struct Case {
        const char* name;
        bool post;
        // Every POST redirect is refused, even one that stays on its own server, while a GET
        // redirect is followed only within its own server.
        PeerReply reply;
        std::optional<std::string> arrives;  // the body, when followed
    } cases[] = {
        {"POST 307 to another port", true, PeerReply::redirect(307, elsewhere.url("/portalis/inface")), {}},
        {"POST 308 to another port", true, PeerReply::redirect(308, elsewhere.url("/portalis/inface")), {}},
        {"POST 302 to another port", true, PeerReply::redirect(302, elsewhere.url("/portalis/inface")), {}},
        {"POST 307 to its own server", true, PeerReply::redirect(307, "/portalis/upload"), {}},
        {"GET 302 within its server", false, PeerReply::redirect(302, "/portalis/client/moved.html"),
         std::string("<html>moved</html>")},
        {"GET 301 to another port", false, PeerReply::redirect(301, elsewhere.url("/page.html")), {}},
        {"GET 302 to a file", false, PeerReply::redirect(302, "file:///etc/passwd"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For a POST the count grows by exactly one (the original request) and for a GET by none,
        // so a refused exchange is never sent again.
        std::size_t seen = peer_.requestCount();
        std::shared_ptr<HttpRequest> request;
        if (c.post) {
            peer_.setReply("LOGIN", c.reply);
            request = packetRequest("LOGIN");
        } else {
            // serveReply ties this path to the case's redirect reply for the GET cases.
            peer_.serveReply("/portalis/client/old.html", c.reply);
            request = HttpRequest::make(peer_.url("/portalis/client/old.html"));
        }
        auto outcome = watch(request);
        request->start();
        ASSERT_TRUE(runUntil([&] { return outcome->done(); }));
        if (c.arrives) {
            ASSERT_TRUE(outcome->response);
            EXPECT_EQ(outcome->response->body, *c.arrives);
            // The response's url is the final URL after the redirect was followed, not the one
            // that was requested.
            EXPECT_EQ(outcome->response->url, peer_.url("/portalis/client/moved.html"));
        } else {
            ASSERT_TRUE(outcome->error);
            EXPECT_EQ(outcome->error->message, "redirect refused");
        }
        EXPECT_EQ(peer_.requestCount(), seen + (c.post ? 1 : 0)) << "nothing sent again";
    }
    // Neither the POST target nor the page on the other port may have been reached in any case.
    EXPECT_EQ(elsewhere.requestCount(), 0u);
    EXPECT_EQ(elsewhere.pageHits("/page.html"), 0u);
}

// Redirects are decided on the status curl reads, not on a reading of our
// own: "HTTP/1.1  302 Found" (two spaces) is a 302 to curl, so it is
// refused towards another port (which receives nothing) and followed within
// the server; a loop within the server ends after ten.
TEST_F(HttpClientTest, RedirectsAreDecidedOnTheStatusCurlReads) {
    AppServerPeer elsewhere;
    ASSERT_TRUE(elsewhere.start());
    elsewhere.servePage("/page.html", "<html>elsewhere</html>", "text/html");
    const std::string away = elsewhere.url("/page.html");
    // RawHttpPeer writes the script's replies as given, which allows a status line that is not
    // well formed.
    testsupport::RawHttpPeer raw;
    ASSERT_TRUE(raw.start());
    raw.setScript([away](const testsupport::HttpRequest& r) -> testsupport::HttpAnswer {
        // Builds a 302 with two spaces between the version and the code, an empty body, and
        // Connection: close.
        auto twoSpaces = [](const std::string& location) {
            return "HTTP/1.1  302 Found\r\nLocation: " + location +
                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        };
        if (r.path == "/away.jpg") return {twoSpaces(away)};
        if (r.path == "/old.html") return {twoSpaces("/moved.html")};
        if (r.path == "/loop.html") return {twoSpaces("/loop.html")};
        // Any other path, /moved.html included, gets a 200 page.
        return {testsupport::RawHttpPeer::response(200, "OK", "<html>moved</html>", {"Content-Type: text/html"})};
    });
    // The base URL of the raw peer; every case's path is appended to it.
    const std::string home = "http://127.0.0.1:" + std::to_string(raw.port());
    struct Case {
        const char* name;
        const char* path;
        bool post;
        // sent counts the requests the raw peer received: 1 when the redirect is refused, 2 when
        // it is followed once, and 11 for the loop (the original request plus ten followed
        // redirects before the client gives up).
        std::string outcome;  // the body, or the failure's message
        std::size_t sent;     // requests the raw peer received
    } cases[] = {
        {"GET to another port", "/away.jpg", false, "redirect refused", 1},
        {"POST to another port", "/away.jpg", true, "redirect refused", 1},
        {"GET within its server", "/old.html", false, "<html>moved</html>", 2},
        {"GET in a loop within its server", "/loop.html", false, "too many redirects", 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = raw.requestCount();
        auto request = HttpRequest::make(home + c.path);
        if (c.post) request->addPostValue("PACKET", R"({"requestType":"LOGIN"})");
        auto outcome = watch(request);
        request->start();
        ASSERT_TRUE(runUntil([&] { return outcome->done(); }));
        // Branches on whichever handler fired. A case that expects a body but gets an error fails
        // on the message comparison.
        if (outcome->response) {
            EXPECT_EQ(outcome->response->body, c.outcome);
            EXPECT_EQ(outcome->response->status, 200);
            EXPECT_EQ(outcome->response->url, home + "/moved.html");
        } else {
            EXPECT_EQ(outcome->error->message, c.outcome);
        }
        // Only the requests that arrived during this case are counted, via the difference from
        // before.
        EXPECT_EQ(raw.requestCount() - before, c.sent);
    }
    EXPECT_EQ(elsewhere.pageHits("/page.html"), 0u);
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

// A transfer that keeps moving is never cut for its length: a 640 KB
// picture at 8 KB a second arrives after 80 s.
TEST_F(HttpClientTest, ADownloadOnASlowLinkArrivesHoweverLongItTakes) {
    // 8192 × 80 = 655360 bytes, or 640 KiB. Released at one piece per second on the manual clock,
    // they take 80 s.
    constexpr std::size_t kPiece = 8192, kPieces = 80;
    std::string bytes(kPiece * kPieces, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 11);
    auto photo = std::make_shared<const std::string>(std::move(bytes));
    // pacedByTest holds the pieces back until the test calls allowPieces.
    peer_.serveReply("/photo.jpg", PeerReply::slow(photo, kPiece, 0).pacedByTest());
    auto request = HttpRequest::make(peer_.url("/photo.jpg"));
    auto outcome = watch(request);
    request->start();
    // The loop waits for piece 1 before granting anything. Each step waits until `piece` pieces
    // have gone out, lets the main loop catch up, moves the manual clock 1 s and grants one more
    // piece, so pieces 2 to 80 are released over 79 steps.
    for (std::size_t piece = 1; piece < kPieces && !outcome->done(); ++piece) {
        ASSERT_TRUE(peer_.waitForTrickled(piece));
        ASSERT_TRUE(runUntil(platform::httpRequestsSent));
        advance(1.0);
        peer_.allowPieces(1);
    }
    ASSERT_TRUE(runUntil([&] { return outcome->done(); }));
    // The streamed message is built only when the ASSERT fails, so error is read only when
    // response is empty.
    ASSERT_TRUE(outcome->response) << outcome->error->message;
    EXPECT_TRUE(outcome->response->body == *photo);
}

// A reply that sends a byte every 3 s to hold a request open is never
// silent for the time-out, yet moves far less than the floor: it ends with
// its first slow window, 30 s.
TEST_F(HttpClientTest, AReplyThatTricklesEndsWithItsSlowWindow) {
    peer_.serveReply("/held.html", PeerReply::trickle("<html>", 0.005));
    auto request = HttpRequest::make(peer_.url("/held.html"));
    auto outcome = watch(request);
    request->start();
    // Nine steps of 3 s bring the manual clock to 27 s, still short of the 30 s slow window.
    for (int step = 0; step < 9; ++step) {
        ASSERT_TRUE(peer_.waitForTrickled(peer_.trickled() + 1));
        ASSERT_TRUE(runUntil(platform::httpRequestsSent));
        advance(3.0);
    }
    // runPending runs the main-loop work already queued, so a time-out that was due would be
    // delivered before the check.
    runPending();
    EXPECT_FALSE(outcome->done()) << "27 s: still coming";
    // At most two more steps reach 30 s and 33 s. The result of each runUntil, limited to 1.0, is
    // ignored because the failure may arrive at either step.
    for (int step = 0; step < 2 && !outcome->done(); ++step) {
        ASSERT_TRUE(peer_.waitForTrickled(peer_.trickled() + 1));
        ASSERT_TRUE(runUntil(platform::httpRequestsSent));
        advance(3.0);
        (void)runUntil([&] { return outcome->done(); }, 1.0);
    }
    ASSERT_TRUE(outcome->done()) << "33 s";
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->kind, HttpError::Kind::TimedOut);
    // The message must start with "too slow", told apart from the deadline failure further down.
    EXPECT_EQ(outcome->error->message.rfind("too slow", 0), 0u) << outcome->error->message;
}

// A page that cannot be had because of what its server sent says so in
// the app's words; a connection that fails keeps the system's.
TEST_F(HttpClientTest, AFailedPageLoadSaysWhatHappened) {
    AppServerPeer elsewhere;
    ASSERT_TRUE(elsewhere.start());
    peer_.serveReply("/loop.html", PeerReply::redirect(302, "/loop.html"));
    // 31 MiB of spaces, gzipped, which must fail as a page that is too large.
    peer_.serveReply("/bomb.html", PeerReply::text(std::string(31u << 20, ' '), "text/html").gzipped());
    peer_.serveReply("/away.html", PeerReply::redirect(302, elsewhere.url("/page.html")));
    std::string gone;
    {
        AppServerPeer closed;
        ASSERT_TRUE(closed.start());
        gone = closed.url("/page.html");
    }
    struct Case {
        std::string url;
        std::string text;
    } cases[] = {
        {peer_.url("/loop.html"), "页面反复跳转，无法打开"},
        {peer_.url("/bomb.html"), "页面太大，无法打开"},
        {peer_.url("/away.html"), "页面跳转到了其他服务器，已停止打开"},
        {gone, "Could not connect to the server."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::optional<std::string> said;
        // The callback receives a response, a body and an error. said records the error's text, or
        // "loaded" when there is no error.
        platform::loadURL(platform::URLRequest{c.url},
                          [&](const platform::URLResponse*, const std::string*, const platform::URLError* error) {
                              said = error ? error->localizedDescription : "loaded";
                          });
        ASSERT_TRUE(runUntil([&] { return said.has_value(); }));
        // The first three cases expect the app's own text, while the refused connection keeps the
        // system's text.
        EXPECT_EQ(*said, c.text);
    }
}

// A reply that trickles a byte now and then is never silent for the
// time-out, so the deadline ends it.
TEST_F(HttpClientTest, AReplyThatTricklesEndsAtItsDeadline) {
    peer_.setReply("TRICKLE", PeerReply::trickle("{\"RETURN_CODE\":", 0.005));
    auto request = packetRequest("TRICKLE");
    // A deadline of 3 s for the whole exchange, counted on the manual clock.
    request->setDeadline(3.0);
    auto outcome = watch(request);
    request->start();
    // 23 steps of 0.125 s bring the clock to 2.875 s. One more step then reaches 3.0 s exactly.
    for (int step = 0; step < 23; ++step) {
        // On a failed wait, the streamed text shows the state the exchange had reached.
        ASSERT_TRUE(peer_.waitForTrickled(peer_.trickled() + 1)) << (outcome->error      ? outcome->error->message
                                                                     : outcome->response ? outcome->response->body
                                                                                         : "running");
        ASSERT_TRUE(runUntil(platform::httpRequestsSent));
        advance(0.125);
    }
    runPending();
    EXPECT_FALSE(outcome->done()) << "2.875 s: still coming";
    advance(0.125);
    ASSERT_TRUE(runUntil([&] { return outcome->done(); }));
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->kind, HttpError::Kind::TimedOut);
    // The message must start with "no whole reply within 3", which sets it apart from the
    // slow-window failure.
    EXPECT_EQ(outcome->error->message.rfind("no whole reply within 3", 0), 0u) << outcome->error->message;
}

TEST_F(HttpClientTest, BrokenExchangesReachTheFailureHandlerOnMain) {
    // The CLOSE reply closes the connection before a full reply is sent.
    peer_.setReply("CLOSE", PeerReply::close());
    AppServerPeer gone;
    ASSERT_TRUE(gone.start());
    // The URL is taken while the peer is listening, then the peer stops, so connecting to that
    // port is refused.
    std::string closedPort = gone.url("/portalis/inface");
    gone.stop();

    struct Case {
        const char* name;
        std::string url;
    } cases[] = {
        {"connection refused", closedPort},
        {"closed before the reply was complete", peer_.url("/portalis/inface")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = HttpRequest::make(c.url);
        request->addPostValue("PACKET", R"({"requestType":"CLOSE"})");
        auto outcome = watch(request);
        request->start();
        ASSERT_TRUE(runUntil([&] { return outcome->done(); }));
        ASSERT_TRUE(outcome->error);
        EXPECT_FALSE(outcome->response);
        EXPECT_TRUE(outcome->onMain);
        // A refused connection and a cut reply are both reported as ConnectionFailed.
        EXPECT_EQ(outcome->error->kind, HttpError::Kind::ConnectionFailed);
        EXPECT_FALSE(request->isExecuting());
    }
}

TEST_F(HttpClientTest, NoActivityTimesOutAfterFiveSecondsOnTheManualClock) {
    // held() keeps the reply back until release() is called.
    peer_.setReply("SLOW", PeerReply::json({{"RETURN_CODE", "00"}}).held());
    auto patient = packetRequest("SLOW");
    auto p = watch(patient);
    patient->start();
    // Waiting until the peer holds the request means the clock only moves once the exchange is in
    // flight.
    ASSERT_TRUE(peer_.waitForHeld(1));
    // Lets the main loop run until the client reports its requests as sent, before any time
    // passes.
    ASSERT_TRUE(runUntil(platform::httpRequestsSent));
    // 4.9 s is just under the 5 s of silence that counts as a time-out.
    advance(4.9);
    peer_.release();
    ASSERT_TRUE(runUntil([&] { return p->done(); }));
    EXPECT_TRUE(p->response) << "4.9 s without activity is not yet a time-out";

    auto stuck = packetRequest("SLOW");
    auto s = watch(stuck);
    stuck->start();
    ASSERT_TRUE(peer_.waitForHeld(1));
    ASSERT_TRUE(runUntil(platform::httpRequestsSent));
    // 5.0 s of silence reaches the limit exactly.
    advance(5.0);
    ASSERT_TRUE(runUntil([&] { return s->done(); }));
    ASSERT_TRUE(s->error);
    EXPECT_EQ(s->error->kind, HttpError::Kind::TimedOut);
    EXPECT_TRUE(s->onMain);
    peer_.release();
    // Two requests in all means the timed-out exchange was not retried.
    EXPECT_EQ(peer_.requestCount(), 2u) << "no retry";
}

TEST_F(HttpClientTest, CancelledRequestCallsNoHandler) {
    peer_.setReply("SLOW", PeerReply::json({{"RETURN_CODE", "00"}}).held());
    auto cancelled = packetRequest("SLOW");
    auto c = watch(cancelled);
    cancelled->start();
    ASSERT_TRUE(peer_.waitForHeld(1));
    // Cancelled while the peer is still holding its reply.
    cancelled->cancel();
    EXPECT_FALSE(cancelled->isExecuting());
    EXPECT_TRUE(cancelled->isCancelled());
    // Releasing after the cancel lets a reply arrive that must not reach any handler.
    peer_.release();

    // Completing a later request gives the loop time to deliver anything left over from the
    // cancelled one.
    auto later = packetRequest("FAST");
    auto l = watch(later);
    later->start();
    ASSERT_TRUE(runUntil([&] { return l->done(); }));
    // Flushes any queued main-loop work before checking that no handler ran.
    runPending();
    EXPECT_FALSE(c->done());

    // A request cancelled before it starts never goes out.
    auto never = packetRequest("NEVER");
    never->cancel();
    // start() after cancel() does nothing, so the request never begins executing.
    never->start();
    EXPECT_FALSE(never->isExecuting());
}

}  // namespace

// The peer stands in for the application server, and a screen opens many
// connections at once (its pictures and its requests, one request per
// connection). A burst waits in the peer's queue until accepted: no SYN is
// dropped for TCP to send again a second later, which a busy machine's
// tests saw as a screen stalled for seconds.
TEST(AppServerPeerTest, ABurstOfConnectionsWaitsInTheQueueAndNoneIsDropped) {
    AppServerPeer peer;
    ASSERT_TRUE(peer.start());
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(peer.port()));
    ASSERT_EQ(inet_pton(AF_INET, "127.0.0.1", &to.sin_addr), 1);
    // Opens 32 connections at once, a burst like a screen loading its pictures and requests.
    constexpr int kBurst = 32;
    std::vector<pollfd> connecting;
    for (int i = 0; i < kBurst; ++i) {
        // SOCK_NONBLOCK makes connect return EINPROGRESS instead of blocking, and each socket is
        // then polled for writability.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        connecting.push_back({fd, POLLOUT, 0});
        int r = connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        // errno is read only when r is not 0, thanks to short-circuit evaluation.
        ASSERT_TRUE(r == 0 || errno == EINPROGRESS) << errno;
    }
    // Within the second before a dropped SYN would go again, every
    // connection is made.
    int made = 0;
    // 900 ms stays under the one second after which a dropped SYN would be sent again.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
    while (made < kBurst && std::chrono::steady_clock::now() < until) {
        // A 50 ms poll timeout lets the loop check its deadline again; a result of 0 or less means
        // nothing is ready.
        if (poll(connecting.data(), connecting.size(), 50) <= 0) continue;
        for (auto& p : connecting) {
            if (!(p.revents & (POLLOUT | POLLERR | POLLHUP))) continue;
            int error = 0;
            socklen_t length = sizeof error;
            // SO_ERROR gives the result of the non-blocking connect, where 0 means the connection
            // was made.
            getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &length);
            EXPECT_EQ(error, 0);
            made += error == 0 ? 1 : 0;
            // Clears the requested events so that a connection already made no longer asks for
            // POLLOUT.
            p.events = 0;
            p.revents = 0;
        }
    }
    EXPECT_EQ(made, kBurst);
    // Closes every socket, made or not.
    for (auto& p : connecting) close(p.fd);
}
