// Call signalling against a navigation endpoint, a voice server and a relay
// on 127.0.0.1: the lookup and the set-up of a call, the accept and the end,
// each failure code and refusal status, the 30 s silence on the manual
// clock, and the sockets: one per request, closed once, never two on the
// call's port at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "protocol-stack/Voip/VoipPacket.h"
#include "protocol-stack/Voip/VoipSignal.h"
#include "support/Eventually.h"
#include "support/MediaRelayPeer.h"
#include "support/PlatformFixture.h"
#include "support/UdpPeer.h"
#include "support/VoipIdle.h"
#include "support/messaging/NaviPeer.h"

using testsupport::eventually;
using testsupport::MediaRelayPeer;

namespace {

// What a request reported.
class Result final : public IVoipCallback {
public:
    int OnData(const char* data, std::size_t length) override {
        std::lock_guard lock(mutex_);
        data_ = std::string(data, length);
        done_ = true;
        ++reports_;
        return 1;
    }
    void OnError(int code, const char* text) override {
        std::lock_guard lock(mutex_);
        ++reports_;
        code_ = code;
        text_ = text;
        done_ = true;
    }
    bool done() const {
        std::lock_guard lock(mutex_);
        return done_;
    }
    std::optional<std::string> data() const {
        std::lock_guard lock(mutex_);
        return data_;
    }
    std::optional<int> code() const {
        std::lock_guard lock(mutex_);
        return code_;
    }
    int reports() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }

private:
    mutable std::mutex mutex_;
    bool done_ = false;
    int reports_ = 0;
    std::optional<std::string> data_;
    std::optional<int> code_;
    std::string text_;
};

class VoipSignalTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_TRUE(navi_.start());
        navi_.setXml("<navi><voipServer>127.0.0.1:" + std::to_string(server_.port()) + "</voipServer></navi>");
        signal().ResetForTesting();
        signal().SetNavUrl("http://127.0.0.1:" + std::to_string(navi_.port()) + "/navi.xml");
    }
    void TearDown() override {
        testsupport::endVoipSignalling();
        signal().ResetForTesting();
        navi_.stop();
        PlatformTest::TearDown();
    }
    static voip::VoipSignal& signal() { return voip::VoipSignal::shared(); }

    std::shared_ptr<Result> startCall(int localPort = 0) {
        auto r = std::make_shared<Result>();
        signal().StartCall("key", "to ken=", "alice", "bob", localPort, r);
        return r;
    }
    bool finished(const std::shared_ptr<Result>& r) {
        return eventually([&] { return r->done(); });
    }
    // A UDP socket bound to `port` right now, to show who holds the port.
    static bool portIsFree(int port) {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        return ok;
    }

public:
    testsupport::NaviPeer navi_;
    testsupport::MediaRelayPeer relay_;
    testsupport::VoiceServerPeer server_{relay_.port()};
};

}  // namespace

TEST_F(VoipSignalTest, ACallIsSetUpThroughTheLookupTheVoiceServerAndTheRelay) {
    auto r = startCall();
    ASSERT_TRUE(finished(r));
    int port = signal().localPort();
    ASSERT_GT(port, 0);
    EXPECT_EQ(r->data(), "session-1|127.0.0.1|" + std::to_string(relay_.port()) + "|" + std::to_string(server_.port()));
    // The lookup: one POST with the key header and the encoded token.
    auto posts = navi_.requests();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].path, "/navi.xml");
    EXPECT_EQ(posts[0].header("appId"), "key");
    EXPECT_EQ(posts[0].header("User-Agent"), "Tokalo.VOIP");
    EXPECT_EQ(posts[0].body, "token=to%20ken%3D");
    // "call" to the voice server, then the registration from the same port.
    auto calls = server_.requests();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].strings, (std::vector<std::string>{"call", "key", "alice", "bob"}));
    EXPECT_EQ(calls[0].fromPort, port);
    auto registrations = relay_.signalRequests();
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].strings, (std::vector<std::string>{"key", "alice", "session-1"}));
    EXPECT_EQ(registrations[0].fromPort, port);
    // The port is free for the media transport once the set-up reported.
    EXPECT_TRUE(portIsFree(port));
    // A second set-up asks the navigation endpoint nothing.
    auto again = startCall();
    ASSERT_TRUE(finished(again));
    EXPECT_EQ(navi_.requestCount(), 1u);
}

TEST_F(VoipSignalTest, TheCalleeAcceptsAndEitherSideEndsThroughTheRelay) {
    auto caller = startCall();
    ASSERT_TRUE(finished(caller));
    int callerPort = signal().localPort();
    auto accept = std::make_shared<Result>();
    signal().AcceptCall("key", "session-1", "alice", "127.0.0.1", relay_.port(), 0, server_.port(), accept);
    ASSERT_TRUE(finished(accept));
    EXPECT_EQ(accept->code(), 200);  // an accept always reports through OnError
    int calleePort = signal().localPort();
    EXPECT_NE(calleePort, callerPort);
    auto requests = relay_.signalRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].strings, (std::vector<std::string>{"key", "alice", "session-1"}));
    EXPECT_EQ(requests[1].fromPort, calleePort);
    auto end = std::make_shared<Result>();
    signal().EndCall("key", "session-1", "alice", end);
    ASSERT_TRUE(finished(end));
    EXPECT_EQ(end->code(), 200);
    auto ends = server_.requests();
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].strings, (std::vector<std::string>{"end", "session-1", std::to_string(relay_.port())}));
    EXPECT_EQ(ends[1].fromPort, calleePort + 10);
}

TEST_F(VoipSignalTest, EachFailureReportsItsCode) {
    struct Case {
        const char* what;
        std::function<void(VoipSignalTest&)> arrange;
        int code;
    };
    const Case cases[] = {
        {"the lookup answers 404", [](VoipSignalTest& t) { t.navi_.setStatus(404); }, voip::kLookupFailed},
        {"no voipServer element", [](VoipSignalTest& t) { t.navi_.setXml("<navi><server>x:1</server></navi>"); },
         voip::kLookupFailed},
        {"a port above 65535",
         [](VoipSignalTest& t) { t.navi_.setXml("<navi><voipServer>127.0.0.1:70000</voipServer></navi>"); },
         voip::kLookupFailed},
        {"a port that is no number",
         [](VoipSignalTest& t) { t.navi_.setXml("<navi><voipServer>127.0.0.1:x</voipServer></navi>"); },
         voip::kLookupFailed},
        {"no port ever known",
         [](VoipSignalTest& t) { t.navi_.setXml("<navi><VOIPSERVER>127.0.0.1</VOIPSERVER></navi>"); },
         voip::kLookupFailed},
        {"the voice server refuses 401", [](VoipSignalTest& t) { t.server_.SetCallStatus(401); }, 401},
        {"the voice server refuses 404", [](VoipSignalTest& t) { t.server_.SetCallStatus(404); }, 404},
        {"the voice server refuses 503", [](VoipSignalTest& t) { t.server_.SetCallStatus(503); }, 503},
        {"the relay refuses 403", [](VoipSignalTest& t) { t.relay_.SetSignalStatus(403); }, 403},
        {"a relay port above 65535",
         [](VoipSignalTest& t) {
             t.server_.SetCallReply({"s", "127.0.0.1", "65536"});
         },
         voip::kReceiveFailed},
        {"no relay port",
         [](VoipSignalTest& t) {
             t.server_.SetCallReply({"s", "127.0.0.1"});
         },
         voip::kReceiveFailed},
        {"a relay address that is no address",
         [](VoipSignalTest& t) {
             t.server_.SetCallReply({"s", std::string(40, '1'), "5000"});
         },
         voip::kReceiveFailed},
    };
    for (const Case& c : cases) {
        signal().ResetForTesting();
        navi_.setStatus(200);
        navi_.setXml("<navi><voipServer>127.0.0.1:" + std::to_string(server_.port()) + "</voipServer></navi>");
        server_.SetCallStatus(200);
        server_.SetCallReply({});
        relay_.SetSignalStatus(200);
        c.arrange(*this);
        auto r = startCall();
        ASSERT_TRUE(finished(r)) << c.what;
        EXPECT_EQ(r->code(), c.code) << c.what;
        EXPECT_FALSE(r->data()) << c.what;
        signal().WaitIdle();
    }
}

// A port another socket holds is refused, never shared: a plain socket, and
// one that allows address reuse on the device's address as the media
// transport binds (sharing the port, that one would take the voice server's
// reply and the set-up would wait for it in vain).
TEST_F(VoipSignalTest, ABusyPortFailsToBindAndAFailedThreadStartIsReported) {
    for (bool reusable : {false, true}) {
        int busy = socket(AF_INET, SOCK_DGRAM, 0);
        int on = 1;
        if (reusable) setsockopt(busy, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(reusable ? INADDR_LOOPBACK : INADDR_ANY);
        ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t length = sizeof a;
        getsockname(busy, reinterpret_cast<sockaddr*>(&a), &length);
        auto r = startCall(ntohs(a.sin_port));
        EXPECT_TRUE(finished(r)) << reusable;
        EXPECT_EQ(r->code(), voip::kBindFailed) << reusable;
        EXPECT_TRUE(server_.requests().empty()) << reusable;
        close(busy);
        signal().CancelAll();
        ASSERT_TRUE(signal().WaitIdleFor(10));
    }

    signal().FailNextThreadForTesting();
    auto failed = std::make_shared<Result>();
    signal().StartCall("key", "t", "alice", "bob", 0, failed);
    EXPECT_TRUE(failed->done());  // reported at once, on this thread
    EXPECT_EQ(failed->code(), voip::kThreadFailed);
}

TEST_F(VoipSignalTest, SilenceEndsAfterThirtySecondsOfTheClockAndTheLookupIsRefreshed) {
    server_.SetSilent(true);
    auto r = startCall();
    ASSERT_TRUE(eventually([&] { return server_.requests().size() == 1; }));
    advance(29);
    EXPECT_FALSE(r->done());
    advance(1.5);
    ASSERT_TRUE(finished(r));
    EXPECT_EQ(r->code(), voip::kReceiveFailed);
    // The voice server did not answer: the next set-up looks it up again.
    server_.SetSilent(false);
    auto again = startCall();
    ASSERT_TRUE(finished(again));
    EXPECT_TRUE(again->data());
    EXPECT_EQ(navi_.requestCount(), 2u);
}

TEST_F(VoipSignalTest, AnEndWhileAnAcceptWaitsEndsThatWaitWithoutClosingItTwice) {
    relay_.SetSilent(true);
    auto accept = std::make_shared<Result>();
    signal().AcceptCall("key", "session-9", "alice", "127.0.0.1", relay_.port(), 0, server_.port(), accept);
    ASSERT_TRUE(eventually([&] { return relay_.signalRequests().size() == 1; }));
    int port = signal().localPort();
    EXPECT_FALSE(portIsFree(port));  // the accept holds the call's port
    auto end = std::make_shared<Result>();
    signal().EndCall("key", "session-9", "alice", end);
    ASSERT_TRUE(finished(accept));
    EXPECT_EQ(accept->code(), voip::kReceiveFailed);
    ASSERT_TRUE(finished(end));
    EXPECT_EQ(end->code(), 200);
    signal().WaitIdle();
    EXPECT_TRUE(portIsFree(port));
    // An accept refused by the relay reports the status.
    relay_.SetSilent(false);
    relay_.SetSignalStatus(403);
    auto refused = std::make_shared<Result>();
    signal().AcceptCall("key", "session-9", "alice", "127.0.0.1", relay_.port(), 0, server_.port(), refused);
    ASSERT_TRUE(finished(refused));
    EXPECT_EQ(refused->code(), 403);
}

// Requests waiting on silent peers are named while they run, and CancelAll
// ends them at once with -5, without the clock moving; WaitIdleFor bounds
// the wait in real time.
TEST_F(VoipSignalTest, RunningRequestsAreNamedAndCancelAllEndsThemWithoutTheClock) {
    server_.SetSilent(true);
    relay_.SetSilent(true);
    auto call = startCall();
    auto accept = std::make_shared<Result>();
    signal().AcceptCall("key", "session-9", "alice", "127.0.0.1", relay_.port(), 0, server_.port(), accept);
    ASSERT_TRUE(eventually([&] { return server_.requests().size() == 1 && relay_.signalRequests().size() == 1; }));
    const std::vector<std::string> waits = {
        "accept session-9: waiting for the reply from 127.0.0.1:" + std::to_string(relay_.port()),
        "call alice to bob: waiting for the voice server's reply from 127.0.0.1:" + std::to_string(server_.port())};
    auto running = [&] {
        auto lines = signal().Running();
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    EXPECT_TRUE(eventually([&] { return running() == waits; })) << testing::PrintToString(running());
    EXPECT_FALSE(signal().WaitIdleFor(0.1));
    EXPECT_FALSE(call->done());
    signal().CancelAll();
    EXPECT_TRUE(signal().WaitIdleFor(10));
    EXPECT_TRUE(signal().Running().empty());
    EXPECT_EQ(call->code(), voip::kReceiveFailed);
    EXPECT_EQ(accept->code(), voip::kReceiveFailed);
}

// The relay pairs the call when the callee's accept arrives and forwards the
// caller's voice from then on, which may reach the callee's port before the
// relay's status: the accept skips the voice and reads the 4-byte status.
// So does the caller's registration, with a stranger's and the voice
// server's datagrams around it.
TEST_F(VoipSignalTest, VoiceThatOvertakesTheRelaysStatusIsNoStatus) {
    auto caller = startCall();
    ASSERT_TRUE(finished(caller));
    const auto callerPort = static_cast<std::uint16_t>(signal().localPort());
    testsupport::UdpPeer callerMedia(callerPort);
    const testsupport::UdpPeer::Bytes voice = {0x01, 0x00, 0x0C, 0x80, 0x7C, 0, 1, 0, 0, 0, 0xA0, 0, 0, 0, 1};

    relay_.HoldReplies(true);
    auto accept = std::make_shared<Result>();
    signal().AcceptCall("key", "session-1", "alice", "127.0.0.1", relay_.port(), 0, server_.port(), accept);
    ASSERT_TRUE(eventually([&] { return relay_.signalRequests().size() == 2; }));
    for (int i = 0; i < 3; ++i) callerMedia.sendTo(relay_.port(), voice);
    ASSERT_TRUE(eventually([&] { return relay_.direction(callerPort).rtpDelivered == 3; }));
    EXPECT_FALSE(accept->done());
    relay_.HoldReplies(false);
    ASSERT_TRUE(finished(accept));
    EXPECT_EQ(accept->code(), 200);

    // Voice alone is never a status: the accept waits for one until its 30 s.
    signal().WaitIdle();
    auto waiting = std::make_shared<Result>();
    relay_.HoldReplies(true);
    signal().AcceptCall("key", "session-1", "alice", "127.0.0.1", relay_.port(), 0, server_.port(), waiting);
    ASSERT_TRUE(eventually([&] { return relay_.signalRequests().size() == 3; }));
    const auto calleePort = static_cast<std::uint16_t>(signal().localPort());
    callerMedia.sendTo(relay_.port(), voice);
    ASSERT_TRUE(eventually([&] { return relay_.direction(callerPort).rtpDelivered == 4; }));
    relay_.SendTo(calleePort, testsupport::SignalDatagram(200, {"x"}));  // too long for a status
    advance(29);
    EXPECT_FALSE(waiting->done());
    advance(1.5);
    ASSERT_TRUE(finished(waiting));
    EXPECT_EQ(waiting->code(), voip::kReceiveFailed);
    relay_.HoldReplies(false);
}

// "end" leaves from the call's port + 10, where a relay that ties it to the
// call places it: the pair is bound together at the set-up and the accept,
// and the + 10 port stays the call's until its "end", so another socket
// (here the test's, in other runs another program's) cannot take it
// meanwhile. A choice of the system whose + 10 is taken gives way to
// another pair; a given port whose + 10 is taken is refused.
TEST_F(VoipSignalTest, EndLeavesFromTheCallsPortPlusTenWhileAnotherSocketWantsIt) {
    auto caller = startCall();
    ASSERT_TRUE(finished(caller));
    const int callerPort = signal().localPort();
    testsupport::UdpPeer stranger(static_cast<std::uint16_t>(callerPort + 10));
    EXPECT_NE(stranger.port(), callerPort + 10);
    auto end = std::make_shared<Result>();
    signal().EndCall("key", "session-1", "bob", end);
    ASSERT_TRUE(finished(end));
    EXPECT_EQ(end->code(), 200);
    signal().WaitIdle();

    auto accept = std::make_shared<Result>();
    signal().AcceptCall("key", "session-1", "alice", "127.0.0.1", relay_.port(), 0, server_.port(), accept);
    ASSERT_TRUE(finished(accept));
    const int calleePort = signal().localPort();
    EXPECT_FALSE(portIsFree(calleePort + 10));
    auto calleeEnd = std::make_shared<Result>();
    signal().EndCall("key", "session-1", "alice", calleeEnd);
    ASSERT_TRUE(finished(calleeEnd));
    signal().WaitIdle();
    EXPECT_TRUE(portIsFree(calleePort + 10));  // given back with the call

    auto ends = server_.requests();
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends[1].fromPort, callerPort + 10);
    EXPECT_EQ(ends[2].fromPort, calleePort + 10);

    // When the system's choice has its + 10 taken, another pair is bound.
    auto busyEnd = std::make_unique<testsupport::UdpPeer>();
    for (int i = 0; i < 20 && !portIsFree(busyEnd->port() - 10); ++i)
        busyEnd = std::make_unique<testsupport::UdpPeer>();
    const int collides = busyEnd->port() - 10;
    signal().OfferPortForTesting(collides);
    auto moved = startCall();
    ASSERT_TRUE(finished(moved));
    EXPECT_TRUE(moved->data());
    const int movedPort = signal().localPort();
    EXPECT_NE(movedPort, collides);
    EXPECT_EQ(relay_.signalRequests().back().fromPort, movedPort);
    EXPECT_TRUE(portIsFree(collides));  // the refused choice is given back
    auto movedEnd = std::make_shared<Result>();
    signal().EndCall("key", "session-2", "bob", movedEnd);
    ASSERT_TRUE(finished(movedEnd));
    ASSERT_EQ(server_.requests().size(), 5u);  // call, end, end, call, end
    EXPECT_EQ(server_.requests()[4].fromPort, movedPort + 10);
    signal().WaitIdle();

    // A given port whose + 10 is taken is refused as a taken port is, before
    // anything is sent.
    auto taken = std::make_unique<testsupport::UdpPeer>();
    for (int i = 0; i < 20 && !portIsFree(taken->port() - 10); ++i) taken = std::make_unique<testsupport::UdpPeer>();
    auto refused = startCall(taken->port() - 10);
    ASSERT_TRUE(finished(refused));
    EXPECT_EQ(refused->code(), voip::kBindFailed);
    EXPECT_EQ(server_.requests().size(), 5u);
}

// A lost datagram of the set-up or of the end costs a second, not the call:
// the request goes out again, byte for byte, every second of the clock until
// its reply comes, whether the request or its reply was lost, one, two or
// three times in a row; the peers answer a repeat as they answered the first
// (the same session), and the request reports once.
TEST_F(VoipSignalTest, ARequestWhoseDatagramIsLostGoesAgainEverySecondUntilItsReplyComes) {
    using testsupport::LostPart;
    using testsupport::SignalKind;
    const std::pair<SignalKind, const char*> kinds[] = {{SignalKind::kCall, "call"},
                                                        {SignalKind::kRegistration, "registration"},
                                                        {SignalKind::kAccept, "accept"},
                                                        {SignalKind::kEnd, "end"}};
    for (const auto& kindAndName : kinds) {
        const SignalKind kind = kindAndName.first;
        const char* kindName = kindAndName.second;
        for (LostPart part : {LostPart::kRequest, LostPart::kReply}) {
            for (int lost = 1; lost <= 3; ++lost) {
                SCOPED_TRACE(std::string(kindName) + (part == LostPart::kRequest ? " request" : " reply") + " lost " +
                             std::to_string(lost) + " times");
                signal().ResetForTesting();
                if (kind == SignalKind::kCall || kind == SignalKind::kEnd) {
                    server_.LoseFirst(kind, lost, part);
                } else {
                    relay_.LoseFirst(kind, lost, part);
                }
                // The datagrams of one kind the peer has seen from here on.
                const std::size_t calls = server_.requests().size(), relayed = relay_.signalRequests().size();
                auto fromServer = [&](const char* first) {
                    std::vector<MediaRelayPeer::Request> out;
                    auto all = server_.requests();
                    for (std::size_t i = calls; i < all.size(); ++i)
                        if (all[i].strings[0] == first) out.push_back(all[i]);
                    return out;
                };
                // The caller's registrations come from the port of the first.
                auto fromRelay = [&](bool accepts) {
                    std::vector<MediaRelayPeer::Request> out;
                    auto all = relay_.signalRequests();
                    for (std::size_t i = relayed; i < all.size(); ++i)
                        if ((all[i].fromPort != all[relayed].fromPort) == accepts) out.push_back(all[i]);
                    return out;
                };
                auto seen = [&](SignalKind k) {
                    switch (k) {
                        case SignalKind::kCall:
                            return fromServer("call");
                        case SignalKind::kRegistration:
                            return fromRelay(false);
                        case SignalKind::kAccept:
                            return fromRelay(true);
                        case SignalKind::kEnd:
                            return fromServer("end");
                    }
                    return std::vector<MediaRelayPeer::Request>{};
                };
                // Each lost datagram: the request is waited for, then a second
                // passes and it goes again.
                auto resend = [&](SignalKind k, const std::shared_ptr<Result>& r) {
                    for (int i = 1; k == kind && i <= lost; ++i) {
                        EXPECT_TRUE(eventually([&] { return seen(k).size() == static_cast<std::size_t>(i); }));
                        EXPECT_FALSE(r->done());
                        advance(1.0);
                    }
                };
                auto complete = [&](SignalKind k, const std::shared_ptr<Result>& r) {
                    resend(k, r);
                    return finished(r);
                };

                auto caller = startCall();
                resend(SignalKind::kCall, caller);
                ASSERT_TRUE(complete(SignalKind::kRegistration, caller));
                ASSERT_TRUE(caller->data());
                const std::string session = caller->data()->substr(0, caller->data()->find('|'));
                EXPECT_EQ(seen(SignalKind::kRegistration).back().strings[2], session);
                auto accept = std::make_shared<Result>();
                signal().AcceptCall("key", session, "alice", "127.0.0.1", relay_.port(), 0, server_.port(), accept);
                ASSERT_TRUE(complete(SignalKind::kAccept, accept));
                EXPECT_EQ(accept->code(), 200);
                auto end = std::make_shared<Result>();
                signal().EndCall("key", session, "alice", end);
                ASSERT_TRUE(complete(SignalKind::kEnd, end));
                EXPECT_EQ(end->code(), 200);
                signal().WaitIdle();

                const auto repeats = seen(kind);
                ASSERT_EQ(repeats.size(), static_cast<std::size_t>(lost + 1));
                for (const auto& r : repeats) {
                    EXPECT_EQ(r.bytes, repeats[0].bytes);
                    EXPECT_EQ(r.fromPort, repeats[0].fromPort);
                }
                for (const auto& r : {caller, accept, end}) EXPECT_EQ(r->reports(), 1);
            }
        }
    }
}

// A reply that comes twice (the first was late, not lost, and the request
// went again) is read once: the accept reports once, and the next request
// on the call takes its own reply.
TEST_F(VoipSignalTest, AReplyThatComesTwiceIsReadOnce) {
    auto caller = startCall();
    ASSERT_TRUE(finished(caller));
    relay_.HoldReplies(true);
    auto accept = std::make_shared<Result>();
    signal().AcceptCall("key", "session-1", "alice", "127.0.0.1", relay_.port(), 0, server_.port(), accept);
    ASSERT_TRUE(eventually([&] { return relay_.signalRequests().size() == 2; }));
    advance(1.0);
    ASSERT_TRUE(eventually([&] { return relay_.signalRequests().size() == 3; }));
    relay_.HoldReplies(false);
    ASSERT_TRUE(finished(accept));
    EXPECT_EQ(accept->code(), 200);
    server_.SetEndStatus(404);
    auto end = std::make_shared<Result>();
    signal().EndCall("key", "session-1", "alice", end);
    ASSERT_TRUE(finished(end));
    EXPECT_EQ(end->code(), 404);
    signal().WaitIdle();
    EXPECT_EQ(accept->reports(), 1);
    EXPECT_EQ(end->reports(), 1);
}
