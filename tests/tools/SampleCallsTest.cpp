// The sample back end's voice server and relay over UDP on 127.0.0.1: the
// navigation endpoint names the voice server, a call set up with the sample
// parent's token gets a session and the relay's address, and the relay
// takes the caller's registration.
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <optional>

#include "protocol-stack/Voip/VoipSignal.h"
#include "support/Eventually.h"
#include "support/PlatformFixture.h"
#include "tools/SampleBackend.h"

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
        signal().WaitIdle();
        signal().ResetForTesting();
        signal().SetNavUrl("");
        backend.stop();
        PlatformTest::TearDown();
    }
    static voip::VoipSignal& signal() { return voip::VoipSignal::shared(); }

    SampleBackend backend;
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
