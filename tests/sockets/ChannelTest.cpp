/*
 * Drives a channel against the fixture's scripted transport peer `tmtp_` and navigation peer
 * `navi_`, and checks both what reaches the wire and what reaches the callbacks. Each test builds
 * a channel with connected() or connect(). It then sets the peer's switches (ackPublish,
 * answerQuery, answerPing, connackStatus, answerConnect) and moves the fixture's clock with
 * tick(), tickUntil() or clock_->advance(), so the channel's time-outs fire without real waiting.
 * The peer side is read through framesOfType() and connections(); the client side through
 * RecordingCallback's errors() and callmes() and the fixture's statuses(). Looping tests restore
 * the switches and wait for runningThreads() to reach 0 before the next round.
 */
#include <gtest/gtest.h>
#include <algorithm>

#include <set>

#include "TransportFixture.h"
#include "protocol-stack/Sockets/CTkSocket.h"

namespace {
// The one body used by most publishes; the peer's recorded payload is compared with it byte for
// byte.
const std::string kPayload = "payload-bytes";
}

TEST_F(TransportTest, ConnectSendsConnectAndReportsTheUserId) {
    // Device info is process-wide, so the test's last line sets it back to empty strings and later
    // tests do not inherit these values.
    SetDevInfo("Apple", "iPhone-6", "8.1", "wifi", "none");
    RecordingCallback cb;
    auto ch = connected(cb);
    // A first connection reports code 0 with the text "0"; the reconnect tests show that an
    // accepted reconnect reports "1" instead.
    EXPECT_EQ(cb.errors(), (std::vector<Answer>{{0, "0"}}));
    EXPECT_EQ(cb.callmes(), (std::vector<std::string>{"user-1"}));
    // statuses() collects the channel's status reports in order; the ready report comes first.
    EXPECT_EQ(statuses().front(), (Answer{0, "all ready now."}));
    auto connects = tmtp_.framesOfType(1);
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_TRUE(connects[0].checksumOk);
    // Will message: the version text with the device info ("-" made "_").
    EXPECT_NE(connects[0].body.find("iOS-Apple|iPhone_6|8.1|wifi|none-1.4.4"), std::string::npos);
    // Discovery went to the navigation peer with the appId header and the token.
    auto reqs = navi_.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].path, "/navi.xml");
    EXPECT_EQ(reqs[0].header("appId"), "key1");
    EXPECT_EQ(reqs[0].body, "token=tok");
    SetDevInfo("", "", "", "", "");
}

TEST_F(TransportTest, EveryRefusingConnackStatusReachesTheConnectCallback) {
    // Each refusal is reported as 2000 plus the CONNACK status; for example, a status of 5 from
    // the peer reaches the callback as 2005 "not authorized". Status 6 is absent because it is the
    // redirect covered by its own test.
    const Answer table[] = {{2001, "version is incorrect"},
                            {2002, "id reject"},
                            {2003, "server unavaliable"},
                            {2004, "username or password error"},
                            {2005, "not authorized"},
                            {2007, "package name is invalid"},
                            {2008, "APP is blocked or deleted"},
                            {2009, "current user is blocked"}};
    for (const Answer& a : table) {
        // Recover the wire status from the reported code, e.g. 2004 - 2000 = 4.
        int status = a.code - 2000;
        tmtp_.connackStatus = status;
        RecordingCallback cb;
        auto ch = connect(cb);
        ASSERT_TRUE(eventually([&] { return cb.errorCount() >= 1; })) << status;
        EXPECT_EQ(cb.errors().front(), a);
        // A refused connect never hands on a user id.
        EXPECT_TRUE(cb.callmes().empty());
        // Each round ends the channel and waits for its thread to finish. The clock then moves 5
        // s, past the 2 s within which a second connect returns the existing channel (see the
        // reuse test), so the next round gets a new one.
        DestroyChannel(4);
        ASSERT_TRUE(eventually([] { return tmtp_state::runningThreads() == 0; }));
        clock_->advance(5);
    }
}

TEST_F(TransportTest, PublishIsSignedAndAcknowledgedWithTheServerTime) {
    RecordingCallback cb, pub;
    auto ch = connected(cb);
    // With ackStatus 0, the acknowledgement carries the server time, and the publish callback
    // receives it as the text of code 0.
    tmtp_.ackStatus = 0;
    SendPublish(ch, "p_msg", "peer", 1, 0, kPayload.data(), kPayload.size(), &pub);
    ASSERT_TRUE(eventually([&] { return pub.errorCount() == 1; }));
    EXPECT_EQ(pub.errors(), (std::vector<Answer>{{0, "1700000000"}}));
    auto pubs = tmtp_.framesOfType(3);
    ASSERT_EQ(pubs.size(), 1u);
    EXPECT_TRUE(pubs[0].signatureOk);
    EXPECT_TRUE(pubs[0].checksumOk);
    // The first publish on a new channel carries message id 1, and its qos, topic, target and
    // payload come through unchanged.
    EXPECT_EQ(pubs[0].messageId, 1);
    EXPECT_EQ(pubs[0].qos, 1);
    EXPECT_EQ(pubs[0].topic, "p_msg");
    EXPECT_EQ(pubs[0].target, "peer");
    EXPECT_EQ(pubs[0].payload, kPayload);
}

TEST_F(TransportTest, UnansweredPublishTimesOutAfterElevenSeconds) {
    RecordingCallback cb, pub;
    auto ch = connected(cb);
    // With the acknowledgement switched off, the publish has to wait out its limit. The test first
    // waits until the peer has the frame, so that the wait has started before the clock moves.
    tmtp_.ackPublish = false;
    SendPublish(ch, "p_msg", "peer", 1, 0, "x", 1, &pub);
    ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.framesOfType(3).size() == 1; }));
    // 10 s in, the limit has not yet passed; 1.5 s more crosses the 11 s mark and gives 900.
    tick(10);
    EXPECT_EQ(pub.errorCount(), 0u);
    tick(1.5, 0.5);
    ASSERT_TRUE(eventually([&] { return pub.errorCount() == 1; }));
    EXPECT_EQ(pub.errors(), (std::vector<Answer>{{900, "ack timeout"}}));
    tick(20);
    EXPECT_EQ(pub.errorCount(), 1u);  // reported once
}

TEST_F(TransportTest, EqualQueriesShareOneQueryOnTheWire) {
    RecordingCallback cb, first, second;
    auto ch = connected(cb);
    // Both queries have the same topic and body. The second joins the first: only one type-5 frame
    // goes out, and one answer settles both callbacks.
    tmtp_.answerQuery = false;
    SendQuery(ch, "pullMsg", "", 1, 1, "q", 1, &first);
    SendQuery(ch, "pullMsg", "", 1, 1, "q", 1, &second);
    ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.framesOfType(5).size() == 1; }));
    auto q = tmtp_.framesOfType(5)[0];
    tmtp_.setQueryPayload("result");
    // The answer is built by hand. It echoes the query's message id, then a 32-bit 5, which each
    // callback gets back as the text of code 0, then a 16-bit 0 and the payload.
    tmtp_.sendRaw(testsupport::TmtpPeer::frame(0x62, testsupport::TmtpPeer::be16(q.messageId) +
                                                         testsupport::TmtpPeer::be32(5) +
                                                         testsupport::TmtpPeer::be16(0) + "result"));
    ASSERT_TRUE(eventually([&] { return first.errorCount() == 1 && second.errorCount() == 1; }));
    EXPECT_EQ(tmtp_.framesOfType(5).size(), 1u);
    for (RecordingCallback* c : {&first, &second}) {
        EXPECT_EQ(c->callmes(), (std::vector<std::string>{"result"}));
        EXPECT_EQ(c->errors(), (std::vector<Answer>{{0, "5"}}));
    }
    // QUERYACK with qos 1 is confirmed.
    ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.framesOfType(7).size() == 1; }));
    // The confirmation's body is only the query's message id.
    EXPECT_EQ(tmtp_.framesOfType(7)[0].body, testsupport::TmtpPeer::be16(q.messageId));
}

TEST_F(TransportTest, QueryAckWithoutPayloadGives903) {
    RecordingCallback cb, q;
    auto ch = connected(cb);
    // An empty payload set on the peer makes the answer carry no data, which gives 903 and no data
    // callback.
    tmtp_.setQueryPayload("");
    SendQuery(ch, "t", "", 0, 0, "a", 1, &q);
    ASSERT_TRUE(eventually([&] { return q.errorCount() == 1; }));
    EXPECT_EQ(q.errors(), (std::vector<Answer>{{903, "no payload"}}));
    EXPECT_TRUE(q.callmes().empty());
}

TEST_F(TransportTest, ServerPublishIsAcknowledgedAndHandedOn) {
    std::mutex m;
    std::vector<std::string> got;
    // The publish callback runs off the test thread, so `got` is only touched under `m`.
    SetPublishCallback(
        [&](TmtpChannel*, const char* topic, const char* sender, int qos, int, const char* data, uint32_t len, void*) {
            std::lock_guard<std::mutex> g(m);
            got.push_back(std::string(topic) + "|" + sender + "|" + std::to_string(qos) + "|" + std::string(data, len));
            return 0;
        });
    RecordingCallback cb;
    auto ch = connected(cb);
    // Ids 77 and 78 have qos 1 and each gets a type-4 reply; 79 has qos 0 and gets none, which
    // makes two replies the expected count.
    tmtp_.sendPublish("s_msg", "teacher", 77, 1, "hello");
    tmtp_.sendPublish("s_ntf", "teacher", 78, 1, "");  // acknowledged, not handed on
    tmtp_.sendPublish("s_msg", "teacher", 79, 0, "q0");
    ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.framesOfType(4).size() == 2; }));
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> g(m);
        return got.size() == 2;
    }));
    EXPECT_EQ(got[0], "s_msg|teacher|1|hello");
    EXPECT_EQ(got[1], "s_msg|teacher|0|q0");
    // The first reply's body is only the message id 77.
    EXPECT_EQ(tmtp_.framesOfType(4)[0].body, testsupport::TmtpPeer::be16(77));
}

TEST_F(TransportTest, AnswersSplitAtEveryByteAreRead) {
    // splitWrites makes the peer write its answers in pieces (one byte at a time, per the test's
    // name), so frames have to be put together across reads, the CONNACK included.
    tmtp_.splitWrites = true;
    RecordingCallback cb, pub;
    auto ch = connected(cb);
    EXPECT_EQ(cb.errors(), (std::vector<Answer>{{0, "0"}}));
    SendPublish(ch, "p", "x", 1, 0, "y", 1, &pub);
    ASSERT_TRUE(eventually([&] { return pub.errorCount() == 1; }));
    EXPECT_EQ(pub.errors()[0].code, 0);
}

// A frame with a bad checksum breaks the stream: the connection is reset
// (the reconnect and the pull after it recover what was lost), and nothing
// after it is read, not even a DISCONNECT laid out inside a chat text.
TEST_F(TransportTest, CorruptChecksumResetsTheConnectionAndReadsNothingAfterIt) {
    using testsupport::TmtpPeer;
    RecordingCallback cb, pub;
    auto ch = connected(cb);
    tmtp_.ackPublish = false;
    SendPublish(ch, "p", "x", 1, 0, "y", 1, &pub);
    ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.framesOfType(3).size() == 1; }));
    // `bad` is a well-formed frame until its byte 1 is flipped below. The oversized test shows
    // that byte 1 is the check byte, computed as an XOR over the header and length bytes, so the
    // flip makes the check fail.
    std::string bad = TmtpPeer::frame(0x40, TmtpPeer::be16(99) + TmtpPeer::be32(1) + TmtpPeer::be16(0));
    bad[1] = static_cast<char>(bad[1] ^ 0x11);
    // If it were read, `ack` would settle publish 1 with the value 3; the test later asserts that
    // {0, "3"} never reached `pub`.
    std::string ack = TmtpPeer::frame(0x40, TmtpPeer::be16(1) + TmtpPeer::be32(3) + TmtpPeer::be16(0));
    std::string head =
        std::string(8, 'x') + TmtpPeer::be32(1) + TmtpPeer::str("s_msg") + TmtpPeer::str("eve") + TmtpPeer::be16(7);
    std::string kick = TmtpPeer::frame(0xE0, TmtpPeer::be16(1));
    for (std::size_t i = 0; i < kick.size(); ++i)  // scrambled on the wire, it reads as the DISCONNECT
        kick[i] = static_cast<char>(kick[i] ^ kTmtpKey[(head.size() + i) % 8]);
    // All three go out in one write, so the bytes after the bad frame arrive together with it and
    // must be dropped, not parsed.
    tmtp_.sendRaw(bad + ack + TmtpPeer::frame(0x32, head + kick));
    // Moves the clock past the pause that comes before a reconnect.
    tick(2, 0.5);
    ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.connections() == 2; }));
    ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.framesOfType(1).size() == 2; }));
    // The reconnect is accepted (marker "1"); the channel is quiet again.
    ASSERT_TRUE(eventually([&] {
        auto errs = cb.errors();
        return std::find(errs.begin(), errs.end(), Answer{0, "1"}) != errs.end();
    }));
    for (auto& e : pub.errors()) EXPECT_NE(e, (Answer{0, "3"})) << "the acknowledgement after the bad frame was read";
    for (auto& s : statuses()) EXPECT_NE(s.code, 1001) << "a DISCONNECT from a chat text ended the session";
    EXPECT_TRUE(tmtp_.framesOfType(4).empty()) << "the publish after the bad frame was read";
}

TEST_F(TransportTest, OversizedFrameResetsTheConnection) {
    RecordingCallback cb;
    auto ch = connected(cb);
    // The length field encodes 64 MiB. The check byte is 0x30 XORed with every length byte, so the
    // header passes its check and only the announced size is refused.
    std::vector<unsigned char> len = EncodeTmtpLength(64u * 1024u * 1024u);
    unsigned char check = 0x30;
    for (auto b : len) check ^= b;
    tmtp_.sendRaw(std::string{'\x30', static_cast<char>(check)} + std::string(len.begin(), len.end()));
    // The connection is dropped and the channel reconnects after its pause.
    tick(2, 0.5);
    // A second connection shows that the first was dropped and replaced.
    ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.connections() == 2; }));
    // The reconnect is accepted (marker "1"): nothing more reaches `cb`.
    ASSERT_TRUE(eventually([&] {
        auto errs = cb.errors();
        return std::find(errs.begin(), errs.end(), Answer{0, "1"}) != errs.end();
    }));
}

TEST_F(TransportTest, PublishWhileNotReadyIsRefusedAtOnce) {
    RecordingCallback cb, pub, after;
    auto ch = connected(cb);
    // Environment event 101 with "1" leaves the channel not ready. The publish is then refused
    // during the call itself (no eventually() is needed) with 3001, nothing is written, and
    // GetEnvEvent reports 101.
    NotifyEnvironmentChange(ch, 101, "1", 0, nullptr);
    SendPublish(ch, "p", "x", 1, 0, "y", 1, &pub);
    EXPECT_EQ(pub.errors(), (std::vector<Answer>{{3001, "net unavaliable."}}));
    EXPECT_EQ(GetEnvEvent(ch), 101);
    EXPECT_TRUE(tmtp_.framesOfType(3).empty());
}

TEST_F(TransportTest, EnvironmentHeartbeatPingsAndBackgroundTimeoutDisconnects) {
    RecordingCallback cb, hb;
    auto ch = connected(cb);
    // Event 105 sends a ping at once and reports completion to `hb` before returning. Event 107
    // makes the channel send a type-14 frame whose body is 2.
    NotifyEnvironmentChange(ch, 105, nullptr, 0, &hb);
    EXPECT_EQ(hb.errors(), (std::vector<Answer>{{0, "ping request complete."}}));
    ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.framesOfType(12).size() == 1; }));
    NotifyEnvironmentChange(ch, 107, nullptr, 0, nullptr);
    ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.framesOfType(14).size() == 1; }));
    EXPECT_EQ(tmtp_.framesOfType(14)[0].body, testsupport::TmtpPeer::be16(2));
}

TEST_F(TransportTest, PingEvery181SecondsAndSilentLinkIsClosedAfter300) {
    RecordingCallback cb;
    auto ch = connected(cb);
    // With pings unanswered, 182 s on exactly one ping is out and the ready report is still the
    // only status.
    tmtp_.answerPing = false;
    tick(182, 2);
    ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.framesOfType(12).size() == 1; }));
    EXPECT_TRUE(statuses().size() == 1);
    // A second ping at 362 s does not move the 300 s deadline of the first.
    tick(300, 4);
    ASSERT_TRUE(eventually([&] {
        for (auto& s : statuses())
            if (s == Answer{3001, "ping no response."}) return true;
        return false;
    }));
}

namespace {
// Clock time of the last bytes the channel's socket received.
double lastByteTime(const TmtpChannelPtr& ch) {
    // The channel's thread also uses the socket, so the read happens under the channel's lock;
    // without a socket the result is 0.
    platform::RecursiveMutexLock g(ch->lock);
    return ch->socket ? ch->socket->LastReceiveTime() : 0;
}
}  // namespace

// A large answer on a slow link: the PINGRESP waits behind the answer's
// frame, whose bytes keep arriving. The link stays while the frame advances
// and is cut 300 s after its last byte when it stops.
TEST_F(TransportTest, AnswerFrameStillArrivingKeepsTheLinkPastThePingDeadline) {
    using testsupport::TmtpPeer;
    for (bool stalls : {false, true}) {
        SCOPED_TRACE(stalls ? "the frame stops advancing" : "the frame keeps advancing");
        RecordingCallback cb, answer;
        {
            // Clears the previous round's reports, so cut() sees only this round's.
            std::lock_guard<std::mutex> g(statusMutex_);
            statuses_.clear();
        }
        // Taken before connecting: the advancing round expects exactly one new connection, which
        // means no cut and no reconnect.
        const int connectionsBefore = tmtp_.connections();
        auto ch = connected(cb);
        tmtp_.answerPing = false;
        tmtp_.answerQuery = false;
        // The two rounds use different query bodies, so the second round's query is not joined to
        // the first round's.
        SendQuery(ch, "pullMsg", "", 1, 1, stalls ? "q2" : "q1", 1, &answer);
        ASSERT_TRUE(tmtp_.waitFor([&] { return !tmtp_.framesOfType(5).empty(); }));
        auto q = tmtp_.framesOfType(5).back();
        const std::string payload(6000, 'm');
        const std::string frame =
            TmtpPeer::frame(0x60, TmtpPeer::be16(q.messageId) + TmtpPeer::be32(5) + TmtpPeer::be16(0) + payload);
        // 50 bytes every 10 s: the ping goes out at 181 s and its answer
        // would come only after the frame, at about 1,200 s.
        const std::size_t piece = 50;
        // In the stalling round only about half the frame is sent, roughly 3,000 bytes spread over
        // some 600 s.
        const std::size_t sentBeforeStall = frame.size() / 2;
        std::size_t sent = 0;
        while (sent < frame.size() && !(stalls && sent >= sentBeforeStall)) {
            std::size_t n = std::min(piece, frame.size() - sent);
            tmtp_.sendRaw(frame.substr(sent, n));
            sent += n;
            // The clock moves on only once the channel has read the piece,
            // as it would on a link where the next piece takes 10 s to come.
            const double arrived = platform::clock().now();
            ASSERT_TRUE(eventually([&] { return lastByteTime(ch) >= arrived; }));
            // No tick follows the last piece, so the advancing round checks for the answer just as
            // the frame completes.
            if (sent < frame.size()) tick(10, 10);
        }
        auto cut = [&] {
            for (auto& s : statuses())
                if (s == Answer{3001, "ping no response."}) return true;
            return false;
        };
        if (!stalls) {
            ASSERT_TRUE(eventually([&] { return answer.errorCount() == 1; }));
            EXPECT_EQ(answer.callmes(), (std::vector<std::string>{payload}));
            EXPECT_EQ(answer.errors(), (std::vector<Answer>{{0, "5"}}));
            EXPECT_FALSE(cut());
            EXPECT_EQ(tmtp_.connections(), connectionsBefore + 1);
        } else {
            // The last piece went 10 s ago.
            tick(280, 10);
            // The last byte came 10 + 280 = 290 s ago, under 300 s, so the link is still up.
            EXPECT_FALSE(cut());
            // 30 s more makes 320 s since the last byte, past 300 s, so the link is cut.
            tick(30, 2);
            ASSERT_TRUE(eventually(cut));
        }
        // Ends the channel, waits for its thread and restores the switches, so the next round and
        // later tests start from default peer behaviour.
        DestroyChannel(4);
        ASSERT_TRUE(eventually([] { return tmtp_state::runningThreads() == 0; }));
        tmtp_.answerPing = true;
        tmtp_.answerQuery = true;
    }
}

namespace {
// A publish's callback that leaves a late answer, recorded in `late`.
struct PublishWithLateAnswer : RecordingCallback {
    // Receives whatever reaches the late answer.
    RecordingCallback late;
    // Forwards each call to a RecordingCallback it does not own; `to` points at the enclosing
    // object's `late`, so it must not outlive that object.
    struct Forward : ICallback {
        RecordingCallback* to;
        int Callme(const char* data, uint32_t length) override { return to->Callme(data, length); }
        void Error(int code, const char* text) override { to->Error(code, text); }
    };
    // Each call returns a new forwarder to `late`, and ownership passes to the caller.
    std::unique_ptr<ICallback> LateAcknowledgement() override {
        auto f = std::make_unique<Forward>();
        f->to = &late;
        return f;
    }
};

}  // namespace

// Acknowledgements come in order on the one stream: a PUBACK waits behind
// the answer frame the server is writing. While that frame's bytes arrive
// (a large answer on a slow link), the publish's wait goes on and the PUBACK
// behind the frame settles it. When the frame stops, the wait ends 11 s
// after its last byte, as on a silent link; the PUBACK that comes after all
// then reaches the late answer its callback left, and a callback that left
// none hears nothing more.
TEST_F(TransportTest, AnAcknowledgementBehindAFrameStillArrivingIsWaitedFor) {
    using testsupport::TmtpPeer;
    for (bool stalls : {false, true}) {
        SCOPED_TRACE(stalls ? "the frame stops advancing" : "the frame keeps advancing");
        RecordingCallback cb, answer, plain;
        PublishWithLateAnswer withLate;
        auto ch = connected(cb);
        tmtp_.answerQuery = false;
        tmtp_.ackPublish = false;
        SendQuery(ch, "pullMsg", "", 1, 1, stalls ? "q2" : "q1", 1, &answer);
        ASSERT_TRUE(tmtp_.waitFor([&] { return !tmtp_.framesOfType(5).empty(); }));
        auto q = tmtp_.framesOfType(5).back();
        // The payload is large enough that feeding it at 100 bytes a second takes far longer than
        // the 11 s publish limit, so the waits would run out if arriving bytes did not count.
        const std::string payload(3000, 'm');
        const std::string frame =
            TmtpPeer::frame(0x60, TmtpPeer::be16(q.messageId) + TmtpPeer::be32(5) + TmtpPeer::be16(0) + payload);
        std::size_t sent = 0;
        // One second later, `n` more bytes of the frame, read by the client.
        auto feed = [&](std::size_t n) {
            // Each piece comes 1 s after the one before. The equality check proves the channel
            // read this very piece at this clock time before the test goes on.
            clock_->advance(1);
            const double now = clock_->now();
            tmtp_.sendRaw(frame.substr(sent, n));
            sent += n;
            ASSERT_TRUE(eventually([&] { return lastByteTime(ch) == now; }));
            std::this_thread::sleep_for(std::chrono::milliseconds(15));  // the once-a-second checks run
        };
        feed(100);
        // Publish frames already seen; the two new publishes are found at this offset and the one
        // after it.
        const int publishesBefore = static_cast<int>(tmtp_.framesOfType(3).size());
        SendPublish(ch, "p_msg", "peer", 1, 0, "a", 1, &plain);
        SendPublish(ch, "p_msg", "peer", 1, 0, "b", 1, &withLate);
        ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.framesOfType(3).size() == std::size_t(publishesBefore + 2); }));
        auto pubs = tmtp_.framesOfType(3);
        const uint16_t plainId = pubs[publishesBefore].messageId, lateId = pubs[publishesBefore + 1].messageId;
        if (!stalls) {
            // 100 bytes a second: the frame takes about 30 s.
            while (sent < frame.size()) ASSERT_NO_FATAL_FAILURE(feed(std::min<std::size_t>(100, frame.size() - sent)));
            EXPECT_EQ(plain.errorCount(), 0u) << "no wait ran out while the frame arrived";
            EXPECT_EQ(withLate.errorCount(), 0u);
        } else {
            // Five pieces, then silence. 10 s after the last byte neither wait has ended; 1.5 s
            // later both end with 900.
            for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(feed(100));
            tick(10);
            EXPECT_EQ(plain.errorCount(), 0u) << "10 s after the last byte";
            tick(1.5, 0.5);
            ASSERT_TRUE(eventually([&] { return plain.errorCount() == 1 && withLate.errorCount() == 1; }));
            EXPECT_EQ(plain.errors(), (std::vector<Answer>{{900, "ack timeout"}}));
            EXPECT_EQ(withLate.errors(), (std::vector<Answer>{{900, "ack timeout"}}));
            {
                platform::RecursiveMutexLock g(ch->lock);
                // One late answer is pending: `withLate`'s. `plain` left none.
                EXPECT_EQ(ch->socket->LateCount(), 1u);
            }
            // The rest of the frame arrives, followed below by both acknowledgements.
            tmtp_.sendRaw(frame.substr(sent));
        }
        tmtp_.sendPuback(plainId, 0);
        tmtp_.sendPuback(lateId, 0);
        ASSERT_TRUE(eventually([&] { return answer.errorCount() == 1; }));
        EXPECT_EQ(answer.callmes(), (std::vector<std::string>{payload}));
        if (!stalls) {
            ASSERT_TRUE(eventually([&] { return plain.errorCount() == 1 && withLate.errorCount() == 1; }));
            EXPECT_EQ(plain.errors(), (std::vector<Answer>{{0, "1700000000"}}));
            EXPECT_EQ(withLate.errors(), (std::vector<Answer>{{0, "1700000000"}}));
            EXPECT_EQ(withLate.late.errorCount(), 0u);
        } else {
            // Only the late receiver hears the acknowledgement; the original callbacks keep their
            // single 900.
            ASSERT_TRUE(eventually([&] { return withLate.late.errorCount() == 1; }));
            EXPECT_EQ(withLate.late.errors(), (std::vector<Answer>{{0, "1700000000"}}));
            tick(2);
            EXPECT_EQ(plain.errors(), (std::vector<Answer>{{900, "ack timeout"}})) << "reported once";
            EXPECT_EQ(withLate.errors(), (std::vector<Answer>{{900, "ack timeout"}}));
            platform::RecursiveMutexLock g(ch->lock);
            // Delivering the acknowledgement used up the pending late answer.
            EXPECT_EQ(ch->socket->LateCount(), 0u);
        }
        DestroyChannel(4);
        ASSERT_TRUE(eventually([] { return tmtp_state::runningThreads() == 0; }));
        tmtp_.answerQuery = true;
        tmtp_.ackPublish = true;
    }
}

TEST_F(TransportTest, ServerDisconnectKickEndsTheChannelWithoutReconnect) {
    RecordingCallback cb;
    auto ch = connected(cb);
    // The kick is reported as 1001. After the peer closes the socket the thread ends with no
    // second connection, and new sends get 100 at once.
    tmtp_.sendDisconnect(1);
    ASSERT_TRUE(eventually([&] {
        for (auto& s : statuses())
            if (s == Answer{1001, "server disconnect kick"}) return true;
        return false;
    }));
    tmtp_.closeClient();
    ASSERT_TRUE(eventually([] { return tmtp_state::runningThreads() == 0; }));
    EXPECT_EQ(tmtp_.connections(), 1);
    RecordingCallback late;
    SendPublish(ch, "p", "x", 1, 0, "y", 1, &late);
    EXPECT_EQ(late.errors(), (std::vector<Answer>{{100, "channel was freed!"}}));
}

TEST_F(TransportTest, ConnectionLossesReconnectUntilTheFifth) {
    RecordingCallback cb;
    auto ch = connected(cb);
    // The channel's thread starts its pause before a reconnect only once it
    // has seen the connection go, which a loaded machine may take a while to
    // do: the clock moves until the next connection (or the thread's end)
    // comes, not by a fixed amount that could pass before the pause began.
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(tickUntil([&] { return tmtp_.connections() == i; })) << i;
        ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.framesOfType(1).size() == static_cast<size_t>(i); })) << i;
        tmtp_.closeClient();
    }
    ASSERT_TRUE(tickUntil([] { return tmtp_state::runningThreads() == 0; }));
    // After the fifth loss the thread ends, and the last report is 3001 "net_unavaliable".
    auto errs = cb.errors();
    EXPECT_EQ(errs.back(), (Answer{3001, "net_unavaliable"}));
    // A reconnect reports the marker "1" on acceptance.
    EXPECT_NE(std::find(errs.begin(), errs.end(), Answer{0, "1"}), errs.end());
    EXPECT_EQ(tmtp_.connections(), 5);
}

TEST_F(TransportTest, RedirectDeletesTheCacheAndDiscoversAgain) {
    RecordingCallback cb;
    // Status 6 is refused as 2006 and deletes the navigation cache. The reconnect therefore asks
    // `navi_` again, which gives two discovery requests.
    tmtp_.connackStatus = 6;
    auto ch = connect(cb);
    ASSERT_TRUE(eventually([&] { return cb.errorCount() >= 1; }));
    EXPECT_EQ(cb.errors()[0], (Answer{2006, "request redirected"}));
    tmtp_.connackStatus = 0;
    // The reconnect follows a 1 s pause on the clock.
    ASSERT_TRUE(tickUntil([&] { return tmtp_.connections() == 2; }));
    // Its acceptance reaches `cb` before the test lets `cb` go.
    ASSERT_TRUE(eventually([&] { return cb.errorCount() >= 2; }));
    EXPECT_EQ(cb.errors()[1], (Answer{0, "1"}));
    EXPECT_EQ(navi_.requestCount(), 2u);
    EXPECT_FALSE(ch->renavigate);  // served by that one fresh discovery
}

TEST_F(TransportTest, ConnackTimeoutClosesAfterTenSeconds) {
    // No CONNACK comes: after 9 s nothing has been reported, and 2 s later the connect has ended
    // with 900.
    tmtp_.answerConnect = false;
    RecordingCallback cb;
    auto ch = connect(cb);
    ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.framesOfType(1).size() == 1; }));
    tick(9);
    EXPECT_EQ(cb.errorCount(), 0u);
    tick(2);
    ASSERT_TRUE(eventually([&] { return cb.errorCount() >= 1; }));
    EXPECT_EQ(cb.errors()[0], (Answer{900, "ack timeout"}));
}

TEST_F(TransportTest, SecondCreateWithinTwoSecondsReusesTheChannelLaterOneReplacesIt) {
    RecordingCallback cb;
    auto ch = connected(cb);
    clock_->advance(1);
    // 1 s after the first connect, the same channel comes back.
    EXPECT_EQ(connect(cb), ch);
    // Now 3 s after the first connect, a new channel is made; the old one sends a type-14 frame
    // whose body is 3, and the new channel reports its first connection as "0".
    clock_->advance(2);
    RecordingCallback cb2;
    auto ch2 = connect(cb2);
    EXPECT_NE(ch2, ch);
    ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.framesOfType(14).size() == 1; }));
    EXPECT_EQ(tmtp_.framesOfType(14)[0].body, testsupport::TmtpPeer::be16(3));
    ASSERT_TRUE(eventually([&] { return cb2.errorCount() >= 1; }));
    EXPECT_EQ(cb2.errors()[0], (Answer{0, "0"}));
}

TEST_F(TransportTest, DestroyedChannelAnswers100AndNothingIsSent) {
    RecordingCallback cb, pub;
    auto ch = connected(cb);
    // The reason passed here, 4, becomes the body of the type-14 frame. After the destroy, sends
    // fail at once with 100 and no publish is written.
    DestroyChannel(4);
    SendPublish(ch, "p", "x", 1, 0, "y", 1, &pub);
    EXPECT_EQ(pub.errors(), (std::vector<Answer>{{100, "channel was freed!"}}));
    ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.framesOfType(14).size() == 1; }));
    EXPECT_EQ(tmtp_.framesOfType(14)[0].body, testsupport::TmtpPeer::be16(4));
    EXPECT_TRUE(tmtp_.framesOfType(3).empty());
}

TEST_F(TransportTest, DiscoveryFailureReachesTheConnectCallbackAndEndsTheThread) {
    // An HTTP 404 from discovery reaches the connect callback as 3002; the thread then ends and no
    // channel remains current.
    navi_.setStatus(404);
    RecordingCallback cb;
    auto ch = connect(cb);
    ASSERT_TRUE(eventually([&] { return cb.errorCount() == 1; }));
    EXPECT_EQ(cb.errors()[0], (Answer{3002, "nav error."}));
    ASSERT_TRUE(eventually([] { return tmtp_state::runningThreads() == 0; }));
    EXPECT_EQ(tmtp_state::currentChannel(), nullptr);
}

TEST_F(TransportTest, ConcurrentSendersNeverShareAMessageId) {
    RecordingCallback cb;
    auto ch = connected(cb);
    // 200 publishes, one callback each, sent from four threads at once. All of them must be
    // acknowledged with code 0, and the set of message ids must hold 200 entries, so no id
    // repeats.
    constexpr int kThreads = 4, kEach = 50;
    std::vector<RecordingCallback> cbs(kThreads * kEach);
    std::vector<std::thread> ts;
    for (int t = 0; t < kThreads; ++t)
        ts.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) SendPublish(ch, "p", "x", 1, 0, "y", 1, &cbs[t * kEach + i]);
        });
    for (auto& t : ts) t.join();
    ASSERT_TRUE(eventually([&] {
        for (auto& c : cbs)
            if (c.errorCount() != 1) return false;
        return true;
    }));
    std::set<uint16_t> ids;
    for (auto& f : tmtp_.framesOfType(3)) ids.insert(f.messageId);
    EXPECT_EQ(ids.size(), static_cast<size_t>(kThreads * kEach));
    for (auto& c : cbs) EXPECT_EQ(c.errors()[0].code, 0);
}

TEST_F(TransportTest, NewConnectionIsNotReopenedAndStaysUpPastTheOldConnectWindow) {
    RecordingCallback cb;
    auto ch = connected(cb);
    // Over 40 s with pings answered, there is still one connection and one connect frame, and the
    // callback heard only the first "0".
    tick(40, 2);  // pings are answered; nothing times the connection out
    EXPECT_EQ(tmtp_.connections(), 1);
    EXPECT_EQ(tmtp_.framesOfType(1).size(), 1u);
    EXPECT_EQ(cb.errors(), (std::vector<Answer>{{0, "0"}}));
}

TEST_F(TransportTest, CallbackMaySendAgainFromInsideItsTimeout) {
    RecordingCallback cb, second;
    auto ch = connected(cb);
    tmtp_.ackPublish = false;
    struct Resend : RecordingCallback {
        TmtpChannelPtr ch;
        RecordingCallback* next;
        void Error(int code, const char* text) override {
            RecordingCallback::Error(code, text);
            SendPublish(ch, "p", "x", 1, 0, "again", 5, next);  // would deadlock under the list lock
        }
    } first;
    first.ch = ch;
    first.next = &second;
    SendPublish(ch, "p", "x", 1, 0, "y", 1, &first);
    ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.framesOfType(3).size() == 1; }));
    // 12 s passes the 11 s limit and runs first's Error, which publishes again from inside the
    // callback; the second publish frame proves that the re-entrant send went out.
    tick(12, 0.5);
    ASSERT_TRUE(tmtp_.waitFor([&] { return tmtp_.framesOfType(3).size() == 2; }));
    EXPECT_EQ(first.errors(), (std::vector<Answer>{{900, "ack timeout"}}));
    tmtp_.ackPublish = true;
    // Acknowledging the resent publish by its own id settles `second`.
    tmtp_.sendPuback(tmtp_.framesOfType(3)[1].messageId, 0);
    ASSERT_TRUE(eventually([&] { return second.errorCount() == 1; }));
}
