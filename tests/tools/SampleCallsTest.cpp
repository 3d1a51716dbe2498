// The sample back end's voice server and relay over UDP on 127.0.0.1: the
// navigation endpoint names the voice server, a call set up with the sample
// parent's token gets a session and the relay's address, and the relay
// takes the caller's registration. The sample teacher answers a call: it
// registers as the callee, accepts, plays its tone through the relay to
// the parent's voice path, and ends on the parent's finish.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>

#include "messaging/lib/TKVoipMessages.h"
#include "platform/AppHome.h"
#include "protocol-stack/Voip/VoipSignal.h"
#include "support/Eventually.h"
#include "support/IMClientFixture.h"
#include "support/PlatformFixture.h"
#include "support/VoipIdle.h"
#include "tools/SampleBackend.h"
#include "velk4ios/MediaSession.h"
#include "velk4ios/engine/AudioDevice.h"
#include "velk4ios/engine/VoiceEngine.h"

namespace {

class Outcome final : public IVoipCallback {
public:
    int OnData(const char* data, std::size_t length) override {
        std::lock_guard lock(mutex_);
        data_ = std::string(data, length);
        return 1;
    }
    void OnError(int code, const char* text) override {
        std::lock_guard lock(mutex_);
        error_ = std::to_string(code) + " " + text;
    }
    std::optional<std::string> data() const {
        std::lock_guard lock(mutex_);
        return data_;
    }
    std::optional<std::string> error() const {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> data_, error_;
};

class SampleCallsTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_TRUE(backend.load(SampleBackend::defaultSamplePath()));
        ASSERT_TRUE(backend.start(0));
        ASSERT_TRUE(backend.startMessaging(0));
        signal().ResetForTesting();
        signal().SetNavUrl(backend.messaging().naviURL());
    }
    void TearDown() override {
        testsupport::endVoipSignalling();
        signal().ResetForTesting();
        signal().SetNavUrl("");
        if (clientStarted) imtest::stopClient();
        backend.stop();
        PlatformTest::TearDown();
    }
    static voip::VoipSignal& signal() { return voip::VoipSignal::shared(); }

    SampleBackend backend;
    bool clientStarted = false;
};

}  // namespace

TEST_F(SampleCallsTest, ACallFromTheSampleParentGetsASessionAndTheRelay) {
    auto outcome = std::make_shared<Outcome>();
    signal().StartCall("sample-key", "sample-token-p0001", "PN0001", "TR0001", 0, outcome);
    ASSERT_TRUE(testsupport::eventually([&] { return outcome->data() || outcome->error(); }, 10));
    ASSERT_FALSE(outcome->error()) << *outcome->error();
    std::uint16_t relay = backend.calls().relay().port();
    std::uint16_t server = backend.calls().voiceServer().port();
    EXPECT_NE(relay, server);
    EXPECT_EQ(*outcome->data(), "session-1|127.0.0.1|" + std::to_string(relay) + "|" + std::to_string(server));
    // The voice server was asked once; the caller registered with the relay
    // from the call's port.
    auto calls = backend.calls().voiceServer().requests();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].strings, (std::vector<std::string>{"call", "sample-key", "PN0001", "TR0001"}));
    auto registrations = backend.calls().relay().signalRequests();
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].strings, (std::vector<std::string>{"sample-key", "PN0001", "session-1"}));
    EXPECT_EQ(registrations[0].fromPort, calls[0].fromPort);
}

TEST_F(SampleCallsTest, TheNavigationAnswerNamesTheVoiceServerBesideTheMessagingServers) {
    httplib::Client client("127.0.0.1", backend.messaging().naviPort());
    auto answer = client.Post("/navi.xml", "token=sample-token-p0001", "application/x-www-form-urlencoded");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_NE(answer->body.find("<voipServer>127.0.0.1:" + std::to_string(backend.calls().voiceServer().port()) +
                                "</voipServer>"),
              std::string::npos)
        << answer->body;
    EXPECT_NE(answer->body.find("<server>127.0.0.1:" + std::to_string(backend.messaging().tmtp().port()) + "</server>"),
              std::string::npos)
        << answer->body;
}

namespace {

// The share of `samples`' energy at `hz` (16 kHz samples): near 1 for a pure
// tone of that pitch, near 0 for silence, noise or another pitch.
double toneShare(const std::vector<std::int16_t>& samples, double hz) {
    double re = 0, im = 0, energy = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        double phase = 2 * M_PI * hz * double(i) / 16000;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
        energy += double(samples[i]) * samples[i];
    }
    if (energy <= 0) return 0;
    return 2 * (re * re + im * im) / (double(samples.size()) * energy);
}

}  // namespace

TEST_F(SampleCallsTest, TheTeacherAnswersPlaysItsToneThroughTheRelayAndEndsOnTheFinish) {
    // The parent's messaging client, signed in with the sample token.
    auto rec = std::make_shared<imtest::Recorder>();
    imtest::startClient(platform::AppHome::documents(), "[url]\nnav=" + backend.messaging().naviURL() + "\n");
    clientStarted = true;
    for (const TKContentClass* c : {&TKVoipAcceptMessage::contentClass(), &TKVoipCallMessage::contentClass(),
                                    &TKVoipFinishMessage::contentClass()})
        TKIMClient::registerMessageType(*c);
    auto& client = TKIMClient::sharedTKIMClient();
    client.setReceiveMessageDelegate(rec, {});
    TKIMClient::connect("sample-token-p0001", rec);
    // Moves the clock in small steps until `done`, for 30 s of real time at most.
    auto tick = [&](const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            advance(0.05);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };
    ASSERT_TRUE(tick([&] { return !rec->read(&imtest::Recorder::connects).empty(); }));
    // The welcome and the two class groups' notices are in before a send.
    ASSERT_TRUE(tick([&] { return rec->read(&imtest::Recorder::received).size() == 3; }));
    // The client paces what it receives on the clock and holds its
    // connection meanwhile: a send goes from a thread of its own while
    // this one moves the clock.
    auto send = [&](std::shared_ptr<TKMessageContent> content, const std::function<bool()>& done) {
        std::atomic<bool> sent{false};
        std::thread sender([&] {
            client.sendMessage(1, "TR0001", content, rec, {});
            sent = true;
        });
        bool ok = tick(done);
        tick([&] { return sent.load(); });
        sender.join();
        return ok;
    };

    // The parent's set-up, then its voice path on the call's port.
    auto outcome = std::make_shared<Outcome>();
    signal().StartCall("sample-key", "sample-token-p0001", "PN0001", "TR0001", 0, outcome);
    ASSERT_TRUE(testsupport::eventually([&] { return outcome->data().has_value(); }, 10));
    auto parentPort = static_cast<std::uint16_t>(signal().localPort());
    std::uint16_t relay = backend.calls().relay().port();
    MediaSession parent;
    ASSERT_EQ(parent.Init(nullptr, 0), 0);
    auto speaker = std::make_shared<SyntheticAudioDevice>(16000);
    parent.voiceEngine()->SetAudioDevice(speaker);
    ASSERT_EQ(parent.CreateLocalAudioChannel(1, 0, 1), 0);
    ASSERT_EQ(parent.SetSendCodec(22), 0);
    ASSERT_EQ(parent.StartTransport(0, "127.0.0.1", parentPort, "127.0.0.1", relay, nullptr, nullptr), 0);
    ASSERT_GE(parent.CreateRemoteAudioChannel(1, 0, 1), 0);
    ASSERT_EQ(parent.StartRecvRemoteAudio(1), 0);
    ASSERT_EQ(parent.StartSendLocalAudio(1), 0);

    // The call message to the teacher.
    auto call = std::make_shared<TKVoipCallMessage>();
    call->sessionId = "session-1";
    call->ip = "127.0.0.1";
    call->port = relay;
    call->controlPort = backend.calls().voiceServer().port();
    call->toId = "TR0001";
    call->fromId = "PN0001";
    auto accepted = [&] {
        for (auto& [m, left] : rec->read(&imtest::Recorder::received))
            if (m->senderUserId == "TR0001" && std::dynamic_pointer_cast<TKVoipAcceptMessage>(m->content)) return true;
        return false;
    };
    ASSERT_TRUE(send(call, accepted));
    EXPECT_EQ(backend.calls().callsRunning(), 1);
    // The teacher registered as the callee of the parent's session, from
    // the port its voice comes from.
    auto registrations = backend.calls().relay().signalRequests();
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(registrations[1].strings, (std::vector<std::string>{"sample", "PN0001", "session-1"}));
    std::uint16_t teacherPort = backend.calls().callPort("TR0001", "PN0001");
    EXPECT_EQ(registrations[1].fromPort, teacherPort);

    // The tone reaches the parent's speaker through the relay.
    ASSERT_TRUE(testsupport::eventually([&] { return speaker->Played().size() >= 16000 * 2; }, 10));
    ASSERT_TRUE(testsupport::eventually(
        [&] {
            auto played = speaker->Played();
            std::vector<std::int16_t> last(played.end() - 8000, played.end());
            return toneShare(last, SampleCalls::kToneHz) > 0.9;
        },
        10));
    EXPECT_GT(backend.calls().relay().direction(teacherPort).rtpDelivered, 10);

    // The parent hangs up: the teacher's voice path ends and sends nothing more.
    auto finish = std::make_shared<TKVoipFinishMessage>();
    finish->toId = "TR0001";
    ASSERT_TRUE(send(finish, [&] { return backend.calls().callsRunning() == 0; }));
    int sent = backend.calls().relay().direction(teacherPort).received;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(backend.calls().relay().direction(teacherPort).received, sent);
}
