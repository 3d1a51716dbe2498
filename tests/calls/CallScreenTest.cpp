// The call screens driven as a user would, against a navigation endpoint, a
// voice server and a relay on 127.0.0.1: the incoming screen opened by the
// conversation list's factory rings, answers through the relay, counts the
// call's duration and hangs up; the outgoing screen sets the call up, starts
// the clock on the callee's accept and closes on its finish; a refusal shows
// its alert; the no-answer count-down runs on the manual clock; a second
// incoming call opens nothing while a call screen is up.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

#include "calls/AcceptVoipViewController.h"
#include "calls/CallVoipViewController.h"
#include "calls/TKAVLibCaller.h"
#include "messaging/kit/TKChatListViewController.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/kit/TKSoundPlayer.h"
#include "messaging/kit/TKVoipIdentity.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "messaging/lib/TKVoipMessages.h"
#include "platform/AppHome.h"
#include "platform/Json.h"
#include "platform/NotificationCenter.h"
#include "platform/services/NetworkInterfaces.h"
#include "platform/services/SystemSound.h"
#include "platform/ui/NavigationController.h"
#include "protocol-stack/Voip/VoipSignal.h"
#include "support/Eventually.h"
#include "support/KitMessagingPeers.h"
#include "support/MediaRelayPeer.h"
#include "support/ScreenDriver.h"
#include "support/UdpPeer.h"
#include "support/VoipIdle.h"
#include "support/messaging/NaviPeer.h"
#include "velk4ios/IMediaSession.h"
#include "velk4ios/VelkApi.h"

using testsupport::eventually;
using testsupport::UdpPeer;

namespace {

class CallScreenTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Alice signed in to the messaging service: the screens' messages go out.
        ASSERT_TRUE(messaging_.start());
        messaging_.tmtp.setUserForToken("tok-a", "alice");
        std::string user;
        TKIM::connectWithToken(
            "tok-a", [&user](const std::string& u) { user = u; }, [](std::int64_t) {});
        for (int i = 0; i < 400 && user.empty(); ++i) {
            runUntil([&] { return !user.empty(); }, 0.02);
            ui.advance(0.05);
        }
        ASSERT_EQ(user, "alice");
        ASSERT_TRUE(navi_.start());
        navi_.setXml("<navi><voipServer>127.0.0.1:" + std::to_string(server_.port()) + "</voipServer></navi>");
        voip::VoipSignal::shared().ResetForTesting();
        voip::VoipSignal::shared().SetNavUrl("http://127.0.0.1:" + std::to_string(navi_.port()) + "/navi.xml");
        TKVoipIdentity::shared().setCurrentAppKey("key");
        TKVoipIdentity::shared().setConnectToken("tok-a");
        TKVoipIdentity::shared().setCurrentUserId("alice");
        platform::NetworkInterfaces::setForTesting(std::vector<platform::InterfaceAddress>{{"en0", "127.0.0.1"}});
        TKKitUtility::setVoipRunning(false);
        window_ = makeWindow();
        window_->setRootViewController(std::make_shared<platform::ViewController>());
        runPending();
    }
    void TearDown() override {
        TKAVLibCaller::sharedAVLibCaller().UnInitAVSDK();
        testsupport::endVoipSignalling();
        voip::VoipSignal::shared().ResetForTesting();
        platform::NetworkInterfaces::reset();
        TKVoipIdentity::shared().reset();
        TKKitUtility::setVoipRunning(false);
        window_.reset();
        navi_.stop();
        messaging_.stop();
        ScreenTest::TearDown();
    }
    void present(const std::shared_ptr<platform::ViewController>& screen) {
        window_->rootViewController()->presentViewController(std::make_shared<platform::NavigationController>(screen),
                                                             false);
        runPending();
    }
    // The screen's stack is gone once the dismissal's animation has run.
    bool closed() {
        ui.advance(platform::ViewController::kTransitionDuration + 0.05);
        return !window_->rootViewController()->presentedViewController();
    }
    // A message from `from` as the messaging thread hands it over.
    static void receive(const std::string& from, std::shared_ptr<TKMessageContent> content) {
        auto message = TKMessage::initWithType(TKConversationTypePrivate, from, 1, 99, std::move(content));
        std::thread([message] {
            platform::NotificationCenter::defaultCenter().post(TKDidReceiveMessageNotification, message,
                                                               {{"left", std::int64_t{0}}});
        }).join();
    }
    // Bob's call message: session 7 at this relay and voice server.
    std::shared_ptr<TKVoipCallMessage> callFromBob() {
        auto call = std::make_shared<TKVoipCallMessage>();
        call->sessionId = "session-7";
        call->ip = "127.0.0.1";
        call->port = relay_.port();
        call->controlPort = server_.port();
        call->fromId = "bob";
        return call;
    }
    // `seconds` of a running call on the manual clock, the other side's
    // socket `from` sending through the relay once a second.
    void talk(UdpPeer& from, int seconds) {
        auto& caller = TKAVLibCaller::sharedAVLibCaller();
        for (int second = 0; second < seconds; ++second) {
            auto before = caller.mediaDatagrams().accepted;
            from.sendTo(relay_.port(), UdpPeer::Bytes(40, 0x02));
            ASSERT_TRUE(eventually([&] { return caller.mediaDatagrams().accepted > before; })) << second;
            ui.advance(1);
        }
    }
    // Alice's end of session 7 at the relay: a socket registered as the
    // caller, so that bob's answer pairs with it.
    void registerAlice(UdpPeer& alice) {
        alice.sendTo(relay_.port(), testsupport::SignalDatagram(0, {"key", "alice", "session-7"}));
        UdpPeer::Bytes reply;
        ASSERT_TRUE(alice.receive(&reply));
    }
    // Bob's incoming screen for callFromBob(), answered: the voice path runs.
    std::shared_ptr<VoipBaseViewController> answeredCall() {
        AcceptVoipViewController::install();
        auto screen =
            std::static_pointer_cast<VoipBaseViewController>(TKIM::incomingCallScreen()(callFromBob(), "bob"));
        if (!screen) return nullptr;
        present(screen);
        if (!ui.tap("应答") || !runUntil([] { return TKAVLibCaller::sharedAVLibCaller().running(); })) return nullptr;
        return screen;
    }
    static bool engineLoudspeaker() {
        int on = -1;
        auto* session = VELK_CurrentSessionForTesting();
        return session && session->GetLoudspeakerStatus(on) == 0 && on == 1;
    }
    bool endSent() {
        for (const auto& r : server_.requests())
            if (!r.strings.empty() && r.strings[0] == "end") return true;
        return false;
    }

    std::shared_ptr<platform::Window> window_;
    testsupport::KitMessagingPeers messaging_;
    testsupport::NaviPeer navi_;
    testsupport::MediaRelayPeer relay_;
    testsupport::VoiceServerPeer server_{relay_.port()};
};

}  // namespace

TEST(CallDuration, MinutesAndSecondsThenHours) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "00:00"},       {59, "00:59"},        {60, "01:00"},        {3599, "59:59"},
        {3600, "01:00:00"}, {359999, "99:59:59"}, {360000, "99:00:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(VoipBaseViewController::durationText(seconds), text);
}

TEST_F(CallScreenTest, TheIncomingScreenAnswersThroughTheRelayAndHangsUp) {
    UdpPeer alice;
    ASSERT_NO_FATAL_FAILURE(registerAlice(alice));
    auto call = callFromBob();
    AcceptVoipViewController::install();
    auto screen = TKIM::incomingCallScreen()(call, "bob");
    ASSERT_TRUE(screen);
    present(screen);
    EXPECT_TRUE(TKKitUtility::getIsVoipRunningOrNot());
    EXPECT_TRUE(ui.sees("来电话了"));
    EXPECT_FALSE(ui.sees("静音"));
    // A second call during this one opens nothing.
    EXPECT_FALSE(TKIM::incomingCallScreen()(call, "carol"));

    ASSERT_TRUE(ui.tap("应答"));
    EXPECT_TRUE(ui.sees("00:00"));  // the clock runs before the relay answers
    EXPECT_TRUE(ui.sees("静音"));
    ASSERT_TRUE(runUntil([&] { return TKAVLibCaller::sharedAVLibCaller().running(); }));
    auto accepts = relay_.signalRequests();
    ASSERT_EQ(accepts.size(), 2u);  // alice's registration, bob's accept
    EXPECT_EQ(accepts[1].strings, (std::vector<std::string>{"key", "bob", "session-7"}));
    // The voice goes out from the port the accept came from.
    EXPECT_TRUE(eventually([&] { return relay_.direction(accepts[1].fromPort).received > 1; }));
    ASSERT_NO_FATAL_FAILURE(talk(alice, 61));  // answered: no count-down any more
    EXPECT_FALSE(std::static_pointer_cast<VoipBaseViewController>(screen)->ended());
    EXPECT_TRUE(ui.sees("01:01"));

    ASSERT_TRUE(ui.tap("结束"));
    EXPECT_TRUE(closed());
    EXPECT_FALSE(TKKitUtility::getIsVoipRunningOrNot());
    EXPECT_FALSE(TKAVLibCaller::sharedAVLibCaller().running());
    EXPECT_TRUE(eventually([&] { return endSent(); }));
}

// The relay pairs the call as bob's accept arrives and forwards alice's
// voice at once; here it holds its 200 until her voice has gone to bob's
// port ahead of it. The answer still connects: no alert, the voice path
// runs and the call holds past the 20 s a call without voice would end at.
TEST_F(CallScreenTest, AnAnswerConnectsWhenTheCallersVoiceOvertakesTheRelaysStatus) {
    UdpPeer alice;
    ASSERT_NO_FATAL_FAILURE(registerAlice(alice));
    AcceptVoipViewController::install();
    auto screen = std::static_pointer_cast<VoipBaseViewController>(TKIM::incomingCallScreen()(callFromBob(), "bob"));
    ASSERT_TRUE(screen);
    present(screen);
    relay_.HoldReplies(true);
    ASSERT_TRUE(ui.tap("应答"));
    ASSERT_TRUE(eventually([&] { return relay_.signalRequests().size() == 2; }));
    const UdpPeer::Bytes voice = {0x01, 0x00, 0x0C, 0x80, 0x7C, 0, 1, 0, 0, 0, 0xA0, 0, 0, 0, 1};
    for (int frame = 0; frame < 3; ++frame) alice.sendTo(relay_.port(), voice);
    ASSERT_TRUE(eventually([&] { return relay_.direction(alice.port()).rtpDelivered == 3; }));
    auto alertText = [&] {
        auto alert = std::dynamic_pointer_cast<platform::AlertView>(ui.alert());
        return alert ? alert->message : std::string();
    };
    runPending();
    EXPECT_EQ(alertText(), "");
    relay_.HoldReplies(false);
    ASSERT_TRUE(runUntil([] { return TKAVLibCaller::sharedAVLibCaller().running(); })) << alertText();
    ASSERT_NO_FATAL_FAILURE(talk(alice, 25));
    EXPECT_TRUE(ui.sees("00:25"));
    EXPECT_EQ(alertText(), "");
    EXPECT_FALSE(screen->ended());
    ASSERT_TRUE(ui.tap("结束"));
    EXPECT_TRUE(closed());
}

// A call message whose relay port is missing, not numeric or out of range
// (2^32 + the relay's port would narrow to the relay's port) rings, but its
// answer shows the failure alert and nothing reaches the relay.
TEST_F(CallScreenTest, ACallWithoutAUsablePortIsAnsweredWithTheFailureAlertAndSendsNothing) {
    AcceptVoipViewController::install();
    std::string wrapped = std::to_string((std::int64_t{1} << 32) + relay_.port());
    const std::string ports[] = {wrapped, "70000", "0", "\"\"", "\"port\"", "null"};
    for (const auto& port : ports) {
        auto body = platform::parseJson(R"({"sessionId":"session-7","ip":"127.0.0.1","fromId":"bob",)"
                                        R"("remoteControlPort":)" +
                                        std::to_string(server_.port()) + R"(,"remoteTransferPort":)" + port + "}");
        ASSERT_TRUE(body) << port;
        auto screen = TKIM::incomingCallScreen()(TKVoipCallMessage::messageWithProperties(*body), "bob");
        ASSERT_TRUE(screen) << port;
        present(screen);
        ASSERT_TRUE(ui.tap("应答")) << port;
        ASSERT_TRUE(runUntil([&] { return ui.alert() != nullptr; })) << port;
        EXPECT_EQ(std::dynamic_pointer_cast<platform::AlertView>(ui.alert())->message, "当前网络不可用") << port;
        ASSERT_TRUE(ui.pressAlertButton("确定"));
        EXPECT_TRUE(closed()) << port;
        testsupport::endVoipSignalling();
        EXPECT_TRUE(relay_.signalRequests().empty()) << port;
        EXPECT_FALSE(TKAVLibCaller::sharedAVLibCaller().running()) << port;
    }
}

// The incoming screen rings its ring file, over and over, from the moment it
// shows; the ring stops on the answer, on a hang-up and on the 60 s close.
// The caller hears the ring-back file once the call is set up, until the
// callee's accept. While a screen rings the new-message sound is off and the
// audio session plays through the loudspeaker.
TEST_F(CallScreenTest, TheScreensRingFromTheirSoundFilesUntilAnswerHangUpOrTheCountDown) {
    auto ringFile = platform::AppHome::resourcePath("Tokalo.bundle/voip/voip_call.mp3");
    auto ringBackFile = platform::AppHome::resourcePath("Tokalo.bundle/voip/voip_calling_ring.mp3");
    ASSERT_TRUE(ringFile && ringBackFile);
    auto ringing = [](VoipBaseViewController& s) { return s.ringingPlayer && s.ringingPlayer->isPlaying(); };
    auto& newMessageSound = TKSoundPlayer::defaultPlayer();
    AcceptVoipViewController::install();
    for (const char* end : {"应答", "结束", "count-down"}) {
        auto call = callFromBob();
        auto screen = std::static_pointer_cast<VoipBaseViewController>(TKIM::incomingCallScreen()(call, "bob"));
        ASSERT_TRUE(screen);
        present(screen);
        ASSERT_TRUE(ringing(*screen)) << end;
        EXPECT_EQ(screen->ringingPlayer->data(), platform::fs_util::readFile(*ringFile).value_or("-"));
        EXPECT_FALSE(newMessageSound.isNeedsPlay()) << end;
        EXPECT_EQ(platform::AudioSession::shared().category(), platform::AudioSession::kCategoryPlayback);
        EXPECT_TRUE(platform::AudioSession::shared().outputToSpeaker());
        EXPECT_TRUE(platform::AudioSession::shared().active());
        ui.advance(20);  // many times the ring's length
        EXPECT_TRUE(ringing(*screen)) << end;
        if (std::string(end) == "count-down") {
            ui.advance(41.2);
            EXPECT_TRUE(screen->ended());
        } else {
            ASSERT_TRUE(ui.tap(end)) << end;
        }
        EXPECT_FALSE(ringing(*screen)) << end;
        EXPECT_TRUE(newMessageSound.isNeedsPlay()) << end;
        if (!screen->ended()) {
            ASSERT_TRUE(ui.tap("结束"));
        }
        EXPECT_TRUE(closed()) << end;
        testsupport::endVoipSignalling();
        runPending();
    }

    // The relay holds its answer to the caller's registration until the
    // screen has been looked at before the set-up.
    auto registrations = relay_.signalRequests().size();
    relay_.HoldReplies(true);
    auto caller = std::make_shared<CallVoipViewController>();
    caller->targetId = "bob";
    present(caller);
    ASSERT_TRUE(eventually([&] { return relay_.signalRequests().size() > registrations; }));
    runPending();
    EXPECT_FALSE(ringing(*caller)) << "no ring-back before the set-up";
    EXPECT_TRUE(newMessageSound.isNeedsPlay());
    relay_.HoldReplies(false);
    ASSERT_TRUE(runUntil([&] { return ringing(*caller); }));
    EXPECT_EQ(caller->ringingPlayer->data(), platform::fs_util::readFile(*ringBackFile).value_or("-"));
    EXPECT_FALSE(newMessageSound.isNeedsPlay());
    receive("bob", std::make_shared<TKVoipAcceptMessage>());
    ASSERT_TRUE(runUntil([&] { return !ringing(*caller); }));
    EXPECT_TRUE(newMessageSound.isNeedsPlay());
    ASSERT_TRUE(ui.tap("结束"));
    EXPECT_TRUE(closed());
}

TEST_F(CallScreenTest, TheOutgoingScreenRingsBackStartsTheClockOnAcceptAndClosesOnFinish) {
    auto screen = std::make_shared<CallVoipViewController>();
    screen->targetId = "bob";
    present(screen);
    EXPECT_TRUE(ui.sees("正在呼叫中…"));
    ASSERT_TRUE(runUntil([&] { return TKAVLibCaller::sharedAVLibCaller().running(); }));
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].strings, (std::vector<std::string>{"call", "key", "alice", "bob"}));
    EXPECT_EQ(screen->sessionId, "session-1");
    EXPECT_EQ(screen->remotePort, relay_.port());
    // A message of somebody else changes nothing; the callee's accept starts the clock.
    receive("carol", std::make_shared<TKVoipAcceptMessage>());
    runPending();
    EXPECT_TRUE(ui.sees("正在呼叫中…"));
    // Bob answers at the relay and by message.
    UdpPeer bob;
    bob.sendTo(relay_.port(), testsupport::SignalDatagram(0, {"key", "alice", "session-1"}));
    UdpPeer::Bytes reply;
    ASSERT_TRUE(bob.receive(&reply));
    receive("bob", std::make_shared<TKVoipAcceptMessage>());
    ASSERT_TRUE(runUntil([&] { return ui.sees("00:00"); }));
    ASSERT_NO_FATAL_FAILURE(talk(bob, 75));
    EXPECT_FALSE(screen->ended());
    receive("bob", std::make_shared<TKVoipFinishMessage>());
    ASSERT_TRUE(runUntil([&] { return screen->ended(); }));
    EXPECT_TRUE(closed());
    EXPECT_FALSE(TKAVLibCaller::sharedAVLibCaller().running());
    EXPECT_TRUE(eventually([&] { return endSent(); }));
}

TEST_F(CallScreenTest, EachRefusalShowsItsAlertWhoseButtonEndsTheCall) {
    const std::pair<int, const char*> cases[] = {
        {401, "对方不在线!"}, {404, "对方正在通话!"}, {503, "网络繁忙，稍后再试！"}, {486, "当前网络不可用"}};
    for (const auto& [status, text] : cases) {
        server_.SetCallStatus(static_cast<std::uint32_t>(status));
        auto screen = std::make_shared<CallVoipViewController>();
        screen->targetId = "bob";
        present(screen);
        ASSERT_TRUE(runUntil([&] { return ui.alert() != nullptr; })) << status;
        EXPECT_EQ(std::dynamic_pointer_cast<platform::AlertView>(ui.alert())->message, text);
        ASSERT_TRUE(ui.pressAlertButton("确定"));
        EXPECT_TRUE(closed()) << status;
        EXPECT_FALSE(TKKitUtility::getIsVoipRunningOrNot());
        testsupport::endVoipSignalling();
    }
    EXPECT_EQ(CallVoipViewController::failureText(-5), "当前网络不可用");
}

TEST_F(CallScreenTest, WithoutAnAnswerTheScreenClosesAfterSixtySecondsAndALateSetUpIsDropped) {
    server_.SetSilent(true);
    auto screen = std::make_shared<CallVoipViewController>();
    screen->targetId = "bob";
    present(screen);
    ASSERT_TRUE(eventually([&] { return server_.requests().size() == 1; }));
    ui.advance(60.9);
    EXPECT_FALSE(screen->ended());
    ui.advance(0.2);
    EXPECT_TRUE(screen->ended());
    EXPECT_TRUE(closed());
    // The set-up's failure arrives after the screen ended: no alert, no voice path.
    ui.advance(31);
    testsupport::endVoipSignalling();
    runPending();
    EXPECT_EQ(ui.alert(), nullptr);
    EXPECT_FALSE(TKAVLibCaller::sharedAVLibCaller().running());
}

TEST_F(CallScreenTest, ARefusedCallClosesWithTheNoticeInTheChatAndNoAlert) {
    server_.SetSilent(true);  // the set-up is still under way when the refusal comes
    auto screen = std::make_shared<CallVoipViewController>();
    screen->targetId = "bob";
    std::vector<std::pair<int, std::shared_ptr<TKMessage>>> interrupts;
    screen->callVoIPInterrupt = [&](int code, std::shared_ptr<TKMessage> notice) {
        interrupts.emplace_back(code, std::move(notice));
    };
    present(screen);
    ASSERT_TRUE(eventually([&] { return server_.requests().size() == 1; }));
    // Other statuses of the probe change nothing; 405 arrives on the messaging thread.
    std::thread([&] { screen->responseSendMessageStatus(0, 1, TKObject{}); }).join();
    runPending();
    EXPECT_FALSE(screen->ended());
    std::thread([&] { screen->responseSendMessageStatus(405, 1, TKObject{}); }).join();
    ASSERT_TRUE(runUntil([&] { return screen->ended(); }));
    EXPECT_TRUE(screen->inBlackList());
    ASSERT_EQ(interrupts.size(), 1u);
    EXPECT_EQ(interrupts[0].first, 405);
    ASSERT_TRUE(interrupts[0].second);
    auto notice = std::dynamic_pointer_cast<TKInformationNotificationMessage>(interrupts[0].second->content);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message, "您的消息已发出，但是被对方拒收。");
    EXPECT_TRUE(closed());
    // The set-up fails after: no alert.
    ui.advance(31);
    testsupport::endVoipSignalling();
    runPending();
    EXPECT_EQ(ui.alert(), nullptr);
}

TEST_F(CallScreenTest, TheChatsCallButtonOpensTheOutgoingScreenForItsOtherParty) {
    CallVoipViewController::install();
    auto chat = std::make_shared<TKChatViewController>();
    chat->currentTarget = "bob";
    auto screen = std::dynamic_pointer_cast<CallVoipViewController>(TKChatViewController::hooks().callScreen(chat));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->targetId, "bob");
    ASSERT_TRUE(screen->callVoIPInterrupt);
    // During a call the button opens nothing.
    TKKitUtility::setVoipRunning(true);
    EXPECT_FALSE(TKChatViewController::hooks().callScreen(chat));
    TKKitUtility::setVoipRunning(false);
    TKChatViewController::hooks().callScreen = nullptr;
}

// Mute and 免提 chosen while the relay's answer is still to come: the buttons
// show the choice, and the voice path starts with it (receiver reports go
// out, the microphone does not) instead of sending the microphone under a
// button that says 静音.
TEST_F(CallScreenTest, MuteAndSpeakerChosenBeforeTheVoicePathRunsAreWhatItStartsWith) {
    AcceptVoipViewController::install();
    auto screen = std::static_pointer_cast<VoipBaseViewController>(TKIM::incomingCallScreen()(callFromBob(), "bob"));
    ASSERT_TRUE(screen);
    present(screen);
    relay_.HoldReplies(true);
    ASSERT_TRUE(ui.tap("应答"));
    ASSERT_TRUE(eventually([&] { return relay_.signalRequests().size() == 1; }));
    auto& caller = TKAVLibCaller::sharedAVLibCaller();
    ASSERT_FALSE(caller.running());
    ASSERT_TRUE(ui.tap(screen->muteButton));
    ASSERT_TRUE(ui.tap(screen->speakerButton));
    EXPECT_TRUE(screen->muteButton->isSelected());
    EXPECT_TRUE(screen->speakerButton->isSelected());

    relay_.HoldReplies(false);
    ASSERT_TRUE(runUntil([&] { return caller.running(); }));
    std::uint16_t port = relay_.signalRequests()[0].fromPort;
    EXPECT_TRUE(engineLoudspeaker());
    // The accept request, then two receiver reports: not one voice packet.
    ASSERT_TRUE(eventually([&] { return relay_.direction(port).received >= 3; }));
    EXPECT_EQ(relay_.direction(port).rtpReceived, 0);
    EXPECT_TRUE(screen->muteButton->isSelected());
    EXPECT_TRUE(screen->speakerButton->isSelected());

    // Switched back while it runs: the microphone goes out, the earpiece plays.
    ASSERT_TRUE(ui.tap(screen->muteButton));
    ASSERT_TRUE(ui.tap(screen->speakerButton));
    EXPECT_FALSE(screen->muteButton->isSelected());
    EXPECT_FALSE(screen->speakerButton->isSelected());
    EXPECT_FALSE(engineLoudspeaker());
    EXPECT_TRUE(eventually([&] { return relay_.direction(port).rtpReceived > 0; }));
    ASSERT_TRUE(ui.tap("结束"));
    EXPECT_TRUE(closed());
    EXPECT_FALSE(caller.muted()) << "the next call starts unmuted";
}

// The caller picks 免提 while it rings back; the callee's answer keeps it.
TEST_F(CallScreenTest, TheLoudspeakerChosenWhileRingingStaysOnWhenTheCalleeAnswers) {
    auto screen = std::make_shared<CallVoipViewController>();
    screen->targetId = "bob";
    present(screen);
    ASSERT_TRUE(runUntil([&] { return TKAVLibCaller::sharedAVLibCaller().running(); }));
    ASSERT_TRUE(ui.tap(screen->speakerButton));
    EXPECT_TRUE(engineLoudspeaker());
    receive("bob", std::make_shared<TKVoipAcceptMessage>());
    ASSERT_TRUE(runUntil([&] { return ui.sees("00:00"); }));
    EXPECT_TRUE(screen->speakerButton->isSelected());
    EXPECT_TRUE(engineLoudspeaker());
    EXPECT_EQ(platform::AudioSession::shared().category(), platform::AudioSession::kCategoryPlayback);
    ASSERT_TRUE(ui.tap("结束"));
    EXPECT_TRUE(closed());
}

// Without the messaging user nothing can go out: the failure shows at once,
// with no ring-back and nothing sent to the voice server.
TEST_F(CallScreenTest, WithoutAMessagingUserTheOutgoingScreenFailsAtOnce) {
    TKVoipIdentity::shared().setCurrentUserId("");
    auto screen = std::make_shared<CallVoipViewController>();
    screen->targetId = "bob";
    present(screen);
    ASSERT_TRUE(runUntil([&] { return ui.alert() != nullptr; }, 2));
    EXPECT_EQ(std::dynamic_pointer_cast<platform::AlertView>(ui.alert())->message, "当前网络不可用");
    EXPECT_FALSE(screen->ringingPlayer && screen->ringingPlayer->isPlaying());
    ASSERT_TRUE(ui.pressAlertButton("确定"));
    EXPECT_TRUE(closed());
    EXPECT_TRUE(server_.requests().empty());
}

// A running call that hears nothing from the relay for 20 s ends as a failed
// call: the screen closes, the voice path and the relay's session end, and
// the parent reads why. While datagrams come, however rarely, it goes on.
TEST_F(CallScreenTest, ACallThatHearsNothingFromTheRelayForTwentySecondsEnds) {
    UdpPeer alice;
    ASSERT_NO_FATAL_FAILURE(registerAlice(alice));
    auto screen = answeredCall();
    ASSERT_TRUE(screen);
    auto& caller = TKAVLibCaller::sharedAVLibCaller();
    ASSERT_NO_FATAL_FAILURE(talk(alice, 30));
    EXPECT_FALSE(screen->ended());
    ui.advance(19);
    EXPECT_FALSE(screen->ended());
    ui.advance(1.5);
    EXPECT_TRUE(screen->ended());
    EXPECT_TRUE(closed());
    ASSERT_NE(ui.alert(), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<platform::AlertView>(ui.alert())->message, "当前网络不可用");
    EXPECT_FALSE(caller.running());
    EXPECT_FALSE(TKKitUtility::getIsVoipRunningOrNot());
    EXPECT_TRUE(eventually([&] { return endSent(); }));
    ASSERT_TRUE(ui.pressAlertButton("确定"));
}

// A third socket on 127.0.0.1 sends to the call's port: its datagrams are
// counted and dropped, and the relay's keep coming through. The voice
// server's port on the same address (where a late "end" reply comes from)
// is not the relay's either.
TEST_F(CallScreenTest, MediaIsTakenOnlyFromTheRelaysAddressAndPort) {
    UdpPeer alice;
    ASSERT_NO_FATAL_FAILURE(registerAlice(alice));
    auto screen = answeredCall();
    ASSERT_TRUE(screen);
    auto& caller = TKAVLibCaller::sharedAVLibCaller();
    std::uint16_t port = relay_.signalRequests().back().fromPort;
    UdpPeer stranger;
    const UdpPeer::Bytes frame(40, 0x02);
    for (int i = 0; i < 200; ++i) stranger.sendTo(port, frame);
    EXPECT_TRUE(eventually([&] { return caller.mediaDatagrams().rejected >= 200; }));
    auto accepted = caller.mediaDatagrams().accepted;
    for (int i = 0; i < 5; ++i) alice.sendTo(relay_.port(), frame);
    EXPECT_TRUE(eventually([&] { return caller.mediaDatagrams().accepted >= accepted + 5; }));
    EXPECT_EQ(caller.mediaDatagrams().rejected, 200u);
    ASSERT_TRUE(ui.tap("结束"));
    EXPECT_TRUE(closed());
}

// The accept takes only the relay's reply: a stranger's 200 that arrives
// first on the accept's socket is skipped, and the relay's refusal counts.
TEST_F(CallScreenTest, TheAcceptTakesOnlyTheRelaysReply) {
    AcceptVoipViewController::install();
    auto screen = std::static_pointer_cast<VoipBaseViewController>(TKIM::incomingCallScreen()(callFromBob(), "bob"));
    ASSERT_TRUE(screen);
    present(screen);
    relay_.SetSignalStatus(403);
    relay_.HoldReplies(true);
    ASSERT_TRUE(ui.tap("应答"));
    ASSERT_TRUE(eventually([&] { return relay_.signalRequests().size() == 1; }));
    UdpPeer stranger;
    stranger.sendTo(relay_.signalRequests()[0].fromPort, testsupport::SignalDatagram(200, {}));
    relay_.HoldReplies(false);
    ASSERT_TRUE(runUntil([&] { return ui.alert() != nullptr; }));
    EXPECT_EQ(std::dynamic_pointer_cast<platform::AlertView>(ui.alert())->message, "SessionId验证不对!");
    EXPECT_FALSE(TKAVLibCaller::sharedAVLibCaller().running());
    ASSERT_TRUE(ui.pressAlertButton("确定"));
    EXPECT_TRUE(closed());
}

// A set-up still waiting for a silent voice server when a test ends (the
// manual clock no longer moves, so its 30 s never pass) fails the test's
// tear-down within the bound, naming the wait, instead of hanging; it is
// cancelled, and the screen reads the failure.
TEST_F(CallScreenTest, SignallingLeftWaitingFailsTheTearDownPromptlyAndIsCancelled) {
    server_.SetSilent(true);
    auto screen = std::make_shared<CallVoipViewController>();
    screen->targetId = "bob";
    present(screen);
    ASSERT_TRUE(eventually([&] { return server_.requests().size() == 1; }));
    EXPECT_NONFATAL_FAILURE(testsupport::endVoipSignalling(0.2),
                            "call alice to bob: waiting for the voice server's reply from 127.0.0.1:");
    EXPECT_TRUE(voip::VoipSignal::shared().Running().empty());
    ASSERT_TRUE(runUntil([&] { return ui.alert() != nullptr; }));
    EXPECT_EQ(std::dynamic_pointer_cast<platform::AlertView>(ui.alert())->message, "当前网络不可用");
    ASSERT_TRUE(ui.pressAlertButton("确定"));
    EXPECT_TRUE(closed());
}
