// The application-server client against a real server on 127.0.0.1.
#include "common/ZorvoAPIClient.h"

#include <gtest/gtest.h>

#include "platform/HttpClient.h"

#include <thread>

#include "common/ServerConfig.h"
#include "platform/Dates.h"
#include "platform/Dispatch.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "support/AppServerPeer.h"
#include "support/Eventually.h"
#include "support/PlatformFixture.h"

namespace {

using platform::Json;
using testsupport::AppServerPeer;
using testsupport::PeerReply;

// What one caller's blocks received.
struct Received {
    int successes = 0;
    int failures = 0;
    Json reply;
    const Json* replyAddress = nullptr;  // the value the block was handed
    std::shared_ptr<ZorvoAPIResult> result;
    // Starts true and is ANDed on each callback, so a single call off the main thread leaves it
    // false.
    bool onMain = true;
    bool done() const { return successes + failures > 0; }
};

// The RESULT names the request type, so each caller can be checked for getting the reply to its
// own request and not someone else's.
Json reply(const std::string& requestType) {
    return Json{{"RETURN_CODE", "00"}, {"RETURN_MSG", "操作成功"}, {"RESULT", {{"for", requestType}}}};
}

// The packet is built by hand so it can be compared byte for byte with what the peer recorded.
// extra is spliced in before the closing brace: packet("X", R"(,"n":1)") gives
// {"requestType":"X","n":1}.
std::string packet(const std::string& requestType, const std::string& extra = "") {
    return R"({"requestType":")" + requestType + "\"" + extra + "}";
}

class ZorvoAPIClientTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        platform::setTimeZone("Asia/Shanghai");
        ASSERT_TRUE(peer_.start());
        setServerBaseURL(peer_.baseURL());
        // Each test gets a fresh client instead of the shared one, so in-flight keys from one test
        // cannot carry over to the next.
        client_ = std::make_shared<ZorvoAPIClient>();
    }
    void TearDown() override {
        client_.reset();
        peer_.stop();
        setServerBaseURL("");
        PlatformTest::TearDown();
    }

    ZorvoAPIClient::SucceedBlock succeed(const std::shared_ptr<Received>& r) {
        // r is captured as a shared_ptr, so the record stays valid even if a block runs after the
        // test body has moved on.
        return [r](const Json& value) {
            ++r->successes;
            r->reply = value;
            // The address is kept only for comparison between callers; the value it points to need
            // not outlive the block.
            r->replyAddress = &value;
            r->onMain = r->onMain && platform::RunLoop::main().isMainThread();
        };
    }
    ZorvoAPIClient::FailedBlock failed(const std::shared_ptr<Received>& r) {
        return [r](const std::shared_ptr<ZorvoAPIResult>& result) {
            ++r->failures;
            r->result = result;
            r->onMain = r->onMain && platform::RunLoop::main().isMainThread();
        };
    }
    std::shared_ptr<Received> call(const std::string& key, const std::string& json) {
        auto r = std::make_shared<Received>();
        client_->loginWithSucceedBlock(succeed(r), failed(r), key, json);
        return r;
    }
    // Lets the background sending steps of the calls made so far run.
    void settle() { testsupport::drainBackgroundWork(); }
    // Sends `first` under `key` with its reply held at the peer, then
    // `second` under the same key, which has to wait.
    std::pair<std::shared_ptr<Received>, std::shared_ptr<Received>> busyKey(const std::string& key,
                                                                            const std::string& first,
                                                                            const std::string& second) {
        // The first reply is held at the peer, so the first request stays on the wire until
        // release().
        peer_.queueReply(first, PeerReply::json(reply(first)).held());
        peer_.setReply(second, PeerReply::json(reply(second)));
        auto a = call(key, packet(first));
        // Waiting here makes sure the first request has reached the peer before the second is
        // sent, so the second really finds the key busy.
        EXPECT_TRUE(peer_.waitForHeld(1));
        auto b = call(key, packet(second));
        // Lets the second call's background step run, so it is queued behind the first before the
        // caller goes on.
        settle();
        return {a, b};
    }

    AppServerPeer peer_;
    std::shared_ptr<ZorvoAPIClient> client_;
};

// The form without a key uses httpLogInFormat, which is checked free after the reply. The packet
// goes as the only form field of a non-multipart request to the inface path.
TEST_F(ZorvoAPIClientTest, PostsThePacketToTheJsonEndpointAndDeliversTheReplyOnMain) {
    peer_.setReply("CHECKVERSION", PeerReply::json(reply("CHECKVERSION")));
    std::string json = R"({"requestType":"CHECKVERSION","versionCode":"23","clientType":"IOS"})";
    auto r = std::make_shared<Received>();
    client_->loginWithSucceedBlock(succeed(r), failed(r), json);
    ASSERT_TRUE(runUntil([&] { return r->done(); }));

    EXPECT_EQ(r->successes, 1);
    EXPECT_TRUE(r->onMain);
    EXPECT_EQ(r->reply, reply("CHECKVERSION"));
    auto seen = peer_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/portalis/inface");
    EXPECT_FALSE(seen[0].multipart);
    ASSERT_EQ(seen[0].fields.size(), 1u);
    EXPECT_EQ(seen[0].packet, json);
    EXPECT_TRUE(client_->isFinishedHttpRequestsWithHttpFormat("httpLogInFormat"));
}

// A busy key holds back a different request until the running one ends, and
// every caller gets the reply to its own request.
TEST_F(ZorvoAPIClientTest, BusyKeySendsADifferentRequestAfterTheRunningOneEnds) {
    // Runs once with an explicit key "K" and once with the form that has no key, which shares
    // httpLogInFormat. The held GETNOTICES reply is queued fresh for each run.
    for (bool sharedKey : {false, true}) {
        SCOPED_TRACE(sharedKey ? "three-argument form" : "explicit key");
        peer_.clearRecords();
        peer_.queueReply("GETNOTICES", PeerReply::json(reply("GETNOTICES")).held());
        peer_.setReply("BEATLIVENESSP", PeerReply::json(reply("BEATLIVENESSP")));
        auto first = std::make_shared<Received>();
        auto second = std::make_shared<Received>();
        if (sharedKey) {
            client_->loginWithSucceedBlock(succeed(first), failed(first), packet("GETNOTICES"));
            ASSERT_TRUE(peer_.waitForHeld(1));
            client_->loginWithSucceedBlock(succeed(second), failed(second), packet("BEATLIVENESSP"));
        } else {
            first = call("K", packet("GETNOTICES"));
            ASSERT_TRUE(peer_.waitForHeld(1));
            second = call("K", packet("BEATLIVENESSP"));
        }
        settle();
        EXPECT_EQ(peer_.requestCount(), 1u) << "nothing more goes out while the first is on the wire";
        EXPECT_FALSE(client_->isFinishedHttpRequestsWithHttpFormat(sharedKey ? "httpLogInFormat" : "K"));

        peer_.release();
        ASSERT_TRUE(runUntil([&] { return first->done() && second->done(); }));
        EXPECT_EQ(first->successes, 1);
        EXPECT_EQ(second->successes, 1);
        EXPECT_EQ(first->reply, reply("GETNOTICES"));
        EXPECT_EQ(second->reply, reply("BEATLIVENESSP"));
        auto seen = peer_.requests();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].requestType, "GETNOTICES");
        EXPECT_EQ(seen[1].requestType, "BEATLIVENESSP");
        // The peer never saw two requests open at the same time: BEATLIVENESSP left only after
        // GETNOTICES had been answered.
        EXPECT_EQ(peer_.maxConcurrent(), 1);
        // runPending flushes any late duplicate delivery before the counts are checked again.
        runPending();
        EXPECT_EQ(first->successes + second->successes, 2) << "no block runs twice";
    }
}

// Trace: a goes out and is held. b and e carry the same packet as the running request, so they
// join it. c and d carry a different packet, so they wait; being identical to each other, they go
// out together as one request once a ends. That gives five callers and two requests.
TEST_F(ZorvoAPIClientTest, SameJsonUnderABusyKeyJoinsTheRunningRequest) {
    peer_.queueReply("GETNOTICES", PeerReply::json(reply("GETNOTICES")).held());
    peer_.setReply("OTHER", PeerReply::json(reply("OTHER")));
    auto a = call("GETNOTICES", packet("GETNOTICES"));
    ASSERT_TRUE(peer_.waitForHeld(1));
    auto b = call("GETNOTICES", packet("GETNOTICES"));
    auto c = call("GETNOTICES", packet("OTHER"));
    auto d = call("GETNOTICES", packet("OTHER"));
    auto e = call("GETNOTICES", packet("GETNOTICES"));
    settle();
    EXPECT_EQ(peer_.requestCount(), 1u);
    peer_.release();
    ASSERT_TRUE(runUntil([&] { return a->done() && b->done() && c->done() && d->done() && e->done(); }));

    for (auto* r : {a.get(), b.get(), e.get()}) EXPECT_EQ(r->reply, reply("GETNOTICES"));
    // The callers of one request read the one parsed reply; none gets a copy.
    EXPECT_EQ(a->replyAddress, b->replyAddress);
    EXPECT_EQ(a->replyAddress, e->replyAddress);
    EXPECT_EQ(c->replyAddress, d->replyAddress);
    for (auto* r : {c.get(), d.get()}) EXPECT_EQ(r->reply, reply("OTHER"));
    auto seen = peer_.requests();
    ASSERT_EQ(seen.size(), 2u) << "the waiting copies of OTHER went out once";
    EXPECT_EQ(seen[1].requestType, "OTHER");
}

// Once a request has been answered its key is free, so the same packet sent again goes out again
// instead of reusing the earlier reply.
TEST_F(ZorvoAPIClientTest, AFreeKeySendsAgain) {
    peer_.setReply("GETNOTICES", PeerReply::json(reply("GETNOTICES")));
    for (int i = 0; i < 2; ++i) {
        auto r = call("GETNOTICES", packet("GETNOTICES"));
        ASSERT_TRUE(runUntil([&] { return r->done(); }));
    }
    EXPECT_EQ(peer_.requestCount(), 2u);
}

// A body is percent-decoded before it is parsed, and '+' stays '+'. An escape that is not hex,
// decoded bytes that are not UTF-8, text that is not JSON, an error page or nesting that is too
// deep all reach the success block as a null Json, never the failure block. Nesting 100 levels
// deep still parses.
TEST_F(ZorvoAPIClientTest, ReplyBodiesAreDecodedOrReachTheSuccessBlockAsNothing) {
    struct Case {
        const char* name;
        PeerReply served;
        Json expected;
    } cases[] = {
        {"percent-encoded RETURN_MSG",
         PeerReply::text(R"({"RETURN_CODE":"00","RETURN_MSG":")" + platform::percentEncode("操作成功") + "\"}"),
         Json{{"RETURN_CODE", "00"}, {"RETURN_MSG", "操作成功"}}},
        {"whole body percent-encoded", PeerReply::encodedJson(reply("X")), reply("X")},
        {"a plus stays a plus", PeerReply::text(R"({"RETURN_MSG":"1+1"})"), Json{{"RETURN_MSG", "1+1"}}},
        {"escape that is not hexadecimal", PeerReply::text(R"({"RETURN_MSG":"100%"})"), Json()},
        {"escape that is not UTF-8", PeerReply::text(R"({"RETURN_MSG":"%FF%FE"})"), Json()},
        {"not JSON", PeerReply::text("OK"), Json()},
        {"HTML page", PeerReply::html(), Json()},
        {"server error page", PeerReply::fail(), Json()},
        // 400 KB from anyone on the path: too deep to be a reply.
        {"nested 200,000 levels deep", PeerReply::text(std::string(200000, '[') + std::string(200000, ']')), Json()},
        {"nested 100 levels deep", PeerReply::text(std::string(100, '[') + std::string(100, ']')),
         Json::parse(std::string(100, '[') + std::string(100, ']'))},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses request type X, so each reply is queued for exactly one request.
        peer_.queueReply("X", c.served);
        auto r = call("X", packet("X"));
        ASSERT_TRUE(runUntil([&] { return r->done(); }));
        EXPECT_EQ(r->successes, 1);
        EXPECT_EQ(r->failures, 0);
        EXPECT_EQ(r->reply, c.expected);
    }
}

// The closed connection fails the first call, and next, waiting on the same key, still goes out
// afterwards. A peer that is started and then stopped leaves a base URL on which connections are
// refused.
TEST_F(ZorvoAPIClientTest, BrokenExchangesReachTheFailureBlockWithTheNotConnectedResult) {
    peer_.setReply("CLOSE", PeerReply::close());
    peer_.setReply("NEXT", PeerReply::json(reply("NEXT")));
    auto closed = call("K", packet("CLOSE"));
    auto next = call("K", packet("NEXT"));  // waits for the failed one, then goes out
    ASSERT_TRUE(runUntil([&] { return closed->done() && next->done(); }));
    EXPECT_EQ(next->reply, reply("NEXT"));

    AppServerPeer gone;
    ASSERT_TRUE(gone.start());
    setServerBaseURL(gone.baseURL());
    gone.stop();
    auto refused = call("K", packet("X"));
    auto silent = std::make_shared<Received>();
    client_->loginWithSucceedBlock(succeed(silent), nullptr, "K2", packet("X"));
    // silent has no failure block and no success comes, so the only sign that it finished is its
    // key K2 becoming free.
    ASSERT_TRUE(runUntil([&] { return refused->done() && client_->isFinishedHttpRequestsWithHttpFormat("K2"); }));
    runPending();

    for (auto* r : {closed.get(), refused.get()}) {
        EXPECT_EQ(r->successes, 0);
        ASSERT_EQ(r->failures, 1);
        EXPECT_TRUE(r->onMain);
        // The closed connection and the refused connection give the same status, id and message,
        // and both count as isNoNetworking.
        EXPECT_EQ(r->result->status(), 0);
        EXPECT_EQ(r->result->response_id(), 629145);
        EXPECT_EQ(r->result->response_string(), "貌似你的网络有点问题");
        EXPECT_TRUE(r->result->isNoNetworking());
    }
    EXPECT_FALSE(silent->done()) << "no failure block: the failure is silent";
}

// The five seconds are measured on the manual clock. The requests must already be sent before
// advance(5.0), so that the move counts as time without activity for the held request.
TEST_F(ZorvoAPIClientTest, HeldReplyTimesOutAfterFiveSecondsWithoutActivity) {
    auto [slow, next] = busyKey("K", "SLOW", "NEXT");
    ASSERT_TRUE(runUntil(platform::httpRequestsSent));
    advance(5.0);
    ASSERT_TRUE(runUntil([slow = slow, next = next] { return slow->done() && next->done(); }));
    EXPECT_EQ(slow->failures, 1);
    EXPECT_EQ(slow->successes, 0);
    EXPECT_EQ(next->reply, reply("NEXT"));
    peer_.release();
    runPending();
    // Only SLOW and NEXT reached the peer: the timed-out request is not retried, and its late
    // reply is dropped.
    EXPECT_EQ(slow->successes, 0) << "the late reply reaches nobody";
    EXPECT_EQ(peer_.requestCount(), 2u) << "no retry";
}

// Three pictures go to the upload path as parts photoContent_0 to photoContent_2 in list order.
// All share one file name stamped to the second, and each decodes back to its source's width and
// height.
TEST_F(ZorvoAPIClientTest, UploadOfThreePicturesCarriesJpegPartsInOrder) {
    peer_.setReply("ADDCLASSPOST", PeerReply::json(reply("ADDCLASSPOST")));
    ZorvoAPIClient::Images images = {testsupport::plainPicture(16, 8, 10), testsupport::plainPicture(8, 24, 120),
                                     testsupport::plainPicture(32, 16, 240)};
    auto r = std::make_shared<Received>();
    client_->uploadImagesWithSucceedBlock(succeed(r), failed(r), packet("ADDCLASSPOST"), images);
    ASSERT_TRUE(runUntil([&] { return r->done(); }));
    EXPECT_EQ(r->reply, reply("ADDCLASSPOST"));

    auto seen = peer_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/portalis/upload");
    EXPECT_TRUE(seen[0].multipart);
    EXPECT_EQ(seen[0].packet, packet("ADDCLASSPOST"));
    std::string stamp = platform::formatDate(now(), "yyyyMMddHHmmss") + ".jpg";
    ASSERT_EQ(seen[0].files.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& part = seen[0].files[i];
        EXPECT_EQ(part.name, "photoContent_" + std::to_string(i));
        EXPECT_EQ(part.fileName, stamp);
        EXPECT_EQ(part.contentType, "image/jpeg");
        auto decoded = platform::Image::decodeJpeg(part.data);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->pixelWidth(), images[i]->pixelWidth());
        EXPECT_EQ(decoded->pixelHeight(), images[i]->pixelHeight());
    }
}

// An empty list, a list holding only nullptr, and a null head picture each send a plain,
// non-multipart form with the single field PACKET to the upload path, and nothing else.
TEST_F(ZorvoAPIClientTest, UploadWithoutPicturesIsAPlainForm) {
    peer_.setReply("ADDCLASSPOST", PeerReply::json(reply("ADDCLASSPOST")));
    peer_.setReply("MAINTAINSTUDENT", PeerReply::json(reply("MAINTAINSTUDENT")));
    auto empty = std::make_shared<Received>();
    auto missing = std::make_shared<Received>();
    auto noHead = std::make_shared<Received>();
    client_->uploadImagesWithSucceedBlock(succeed(empty), failed(empty), packet("ADDCLASSPOST"), {});
    ASSERT_TRUE(runUntil([&] { return empty->done(); }));
    client_->uploadImagesWithSucceedBlock(succeed(missing), failed(missing), packet("ADDCLASSPOST", R"(,"n":1)"),
                                          {nullptr});
    client_->modifyParentInfoWithSucceedBlock(succeed(noHead), failed(noHead), packet("MAINTAINSTUDENT"), nullptr);
    ASSERT_TRUE(runUntil([&] { return missing->done() && noHead->done(); }));

    for (const auto& seen : peer_.requests()) {
        SCOPED_TRACE(seen.packet);
        EXPECT_EQ(seen.path, "/portalis/upload");
        EXPECT_FALSE(seen.multipart);
        EXPECT_TRUE(seen.files.empty());
        ASSERT_EQ(seen.fields.size(), 1u);
        EXPECT_EQ(seen.fields[0].first, "PACKET");
    }
    EXPECT_EQ(peer_.requestCount(), 3u);
}

// A single picture goes under headPhoto, with its file name prefixed by "upload/pic" and stamped
// with the current time to the second.
TEST_F(ZorvoAPIClientTest, SinglePictureGoesAsHeadPhoto) {
    peer_.setReply("MAINTAINPARENT", PeerReply::json(reply("MAINTAINPARENT")));
    auto r = std::make_shared<Received>();
    client_->modifyParentInfoWithSucceedBlock(succeed(r), failed(r), packet("MAINTAINPARENT"),
                                              testsupport::plainPicture(12, 12, 60));
    ASSERT_TRUE(runUntil([&] { return r->done(); }));
    auto seen = peer_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/portalis/upload");
    ASSERT_EQ(seen[0].files.size(), 1u);
    EXPECT_EQ(seen[0].files[0].name, "headPhoto");
    EXPECT_EQ(seen[0].files[0].fileName, "upload/pic" + platform::formatDate(now(), "yyyyMMddHHmmss") + ".jpg");
    EXPECT_EQ(seen[0].files[0].contentType, "image/jpeg");
    EXPECT_TRUE(platform::Image::decodeJpeg(seen[0].files[0].data));
}

// A call without a success block sends nothing, whether its key is busy ("K") or free ("FREE"),
// and the request already running under K still gets its own reply.
TEST_F(ZorvoAPIClientTest, CallWithoutSuccessBlockSendsNothingAndLeavesOtherCallersAlone) {
    peer_.queueReply("GETNOTICES", PeerReply::json(reply("GETNOTICES")).held());
    auto r = call("K", packet("GETNOTICES"));
    ASSERT_TRUE(peer_.waitForHeld(1));
    client_->loginWithSucceedBlock(nullptr, nullptr, "K", packet("OTHER"));
    client_->loginWithSucceedBlock(nullptr, nullptr, "FREE", packet("OTHER"));
    settle();
    peer_.release();
    ASSERT_TRUE(runUntil([&] { return r->done(); }));
    EXPECT_EQ(r->reply, reply("GETNOTICES"));
    EXPECT_EQ(peer_.requestCount(), 1u);
}

// A caller whose request is cancelled or whose blocks are removed is
// answered once, as not connected; the reply that comes later reaches
// nobody.
TEST_F(ZorvoAPIClientTest, RemovingBlocksOrTheRequestAnswersEachCallerOnceAsNotConnected) {
    auto [a, b] = busyKey("K", "A", "B");
    // Cancelling the request under K answers a with a failure and lets b, waiting behind it, go
    // out and succeed.
    client_->removeHttpRequestWithHttpFormat("K");  // a is cancelled, b goes out
    ASSERT_TRUE(runUntil([a = a, b = b] { return a->done() && b->done(); }));
    EXPECT_EQ(b->reply, reply("B"));

    peer_.queueReply("A", PeerReply::json(reply("A")).held());
    auto again = call("K", packet("A"));
    ASSERT_TRUE(peer_.waitForHeld(2));
    auto waiting = call("K", packet("C"));  // waits behind `again`
    settle();
    // Removing the blocks answers again and waiting with a failure each; the held reply released
    // next reaches neither of them.
    client_->removeUIBlocksWithHttpFormat("K");
    peer_.release();
    ASSERT_TRUE(runUntil([&] { return client_->isFinishedHttpRequestsWithHttpFormat("K"); }));
    runPending();
    for (const auto& r : {a, again, waiting}) {
        EXPECT_EQ(r->failures, 1);
        EXPECT_EQ(r->successes, 0);
    }
    EXPECT_EQ(b->failures, 0);
    EXPECT_EQ(b->successes, 1);
}

// '+' is left as is and "%20" becomes a space. A trailing '%', a non-hex escape, or an escape
// sequence that stops partway through a UTF-8 character gives nullopt instead of partly decoded
// text.
TEST(ZorvoAPIClientHelpers, UrlDecoded) {
    struct Case {
        const char* in;
        std::optional<std::string> out;
    } cases[] = {
        {"%E6%93%8D%E4%BD%9C%E6%88%90%E5%8A%9F", "操作成功"},
        {"a+b%20c", "a+b c"},
        {"plain", "plain"},
        {"100%", std::nullopt},
        {"%zz", std::nullopt},
        {"%E6%93", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ZorvoAPIClient::urlDecoded(c.in), c.out) << c.in;
}

// error_id is read as a number even when it is sent as text, and it decides isNoNetworking. A null
// status, an array id, missing fields or a whole value that is not an object give 0 and empty text
// instead of failing.
TEST(ZorvoAPIClientHelpers, ResultFromAttributesIsTolerant) {
    auto full = ZorvoAPIResult::initWithAttributes(Json{{"status", 3}, {"error_id", "629145"}, {"error_string", "x"}});
    EXPECT_EQ(full->status(), 3);
    EXPECT_TRUE(full->isNoNetworking());
    EXPECT_EQ(full->response_string(), "x");
    auto junk = ZorvoAPIResult::initWithAttributes(Json{{"status", nullptr}, {"error_id", Json::array()}});
    EXPECT_EQ(junk->status(), 0);
    EXPECT_EQ(junk->response_id(), 0);
    EXPECT_EQ(junk->response_string(), "");
    EXPECT_FALSE(junk->isNoNetworking());
    EXPECT_EQ(ZorvoAPIResult::initWithAttributes(Json("not an object"))->response_id(), 0);
}

// Eight threads fetch the shared client, and all must hold the same pointer.
TEST(ZorvoAPIClientHelpers, SharedClientIsOneInstanceAcrossThreads) {
    std::vector<std::shared_ptr<ZorvoAPIClient>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = ZorvoAPIClient::sharedClient(); });
    for (auto& t : threads) t.join();
    for (const auto& c : seen) EXPECT_EQ(c, seen[0]);
}

class CheckUserLoginTest : public testsupport::PlatformTest {};

// checkUserLogin is true only when the quit flag is off and both the phone and the password are
// saved. An empty phone counts as missing. The defaults are cleared before each case, so values
// from an earlier case cannot carry over.
TEST_F(CheckUserLoginTest, NeedsNotQuitAndBothSavedTexts) {
    struct Case {
        bool quit;
        const char* phone;
        const char* psw;
        bool expected;
    } cases[] = {
        {false, "13800000000", "e10adc", true},
        {true, "13800000000", "e10adc", false},
        {false, "", "e10adc", false},
        {false, "13800000000", nullptr, false},
    };
    auto& defaults = platform::UserDefaults::standard();
    for (const auto& c : cases) {
        defaults.clear();
        defaults.setBool("qdm_p_isQuit", c.quit);
        if (c.phone) defaults.setString("qdm_p_autouserPhone", c.phone);
        if (c.psw) defaults.setString("qdm_p_autouserPsw", c.psw);
        EXPECT_EQ(ZorvoAPIClient::checkUserLogin(), c.expected) << c.quit << c.phone;
    }
}

}  // namespace
