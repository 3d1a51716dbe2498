// Shared pieces of the transport tests: a recording ICallback and a fixture
// with a manual clock, a transport folder, and the navigation and TMTP peers.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/AppHome.h"
#include "protocol-stack/Sockets/TmtpChannel.h"
#include "support/Eventually.h"
#include "support/PlatformFixture.h"
#include "support/messaging/NaviPeer.h"
#include "support/messaging/TmtpPeer.h"

struct Answer {
    int code;
    std::string text;
    bool operator==(const Answer& o) const { return code == o.code && text == o.text; }
};
inline std::ostream& operator<<(std::ostream& os, const Answer& a) {
    return os << a.code << " \"" << a.text << "\"";
}

class RecordingCallback : public ICallback {
public:
    int Callme(const char* data, uint32_t length) override {
        std::lock_guard<std::mutex> g(m_);
        callmes_.emplace_back(data, length);
        order_.push_back("callme");
        return 0;
    }
    void Error(int code, const char* text) override {
        std::lock_guard<std::mutex> g(m_);
        errors_.push_back({code, text ? text : ""});
        order_.push_back("error");
    }
    std::vector<Answer> errors() {
        std::lock_guard<std::mutex> g(m_);
        return errors_;
    }
    std::vector<std::string> callmes() {
        std::lock_guard<std::mutex> g(m_);
        return callmes_;
    }
    std::vector<std::string> order() {
        std::lock_guard<std::mutex> g(m_);
        return order_;
    }
    std::size_t errorCount() { return errors().size(); }

private:
    std::mutex m_;
    std::vector<Answer> errors_;
    std::vector<std::string> callmes_;
    std::vector<std::string> order_;
};

using testsupport::eventually;

// A host on 127.0.0.1 that never answers. Connections are taken by the
// system and then never read nor answered; once fill() has used the one
// place of its accept queue, a further connect waits for an answer to its
// opening packet that never comes, as with a host that cannot be reached.
class SilentHost {
public:
    SilentHost() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = address(0);
        socklen_t n = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listener_, 0) == 0 &&
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~SilentHost() {
        if (filler_ >= 0) ::close(filler_);
        if (listener_ >= 0) ::close(listener_);
    }
    SilentHost(const SilentHost&) = delete;
    SilentHost& operator=(const SilentHost&) = delete;
    int port() const { return port_; }
    // Takes the accept queue's one place: later connects go unanswered.
    bool fill() {
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = address(port_);
        return ::connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }

private:
    static sockaddr_in address(int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        return a;
    }
    int listener_ = -1, filler_ = -1, port_ = 0;
};

// Real seconds taken by `f`.
inline double realSecondsOf(const std::function<void()>& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class TransportTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        folder_ = home_ + "/tmtp";
        platform::fs_util::createDirectories(folder_);
        ASSERT_TRUE(tmtp_.start());
        ASSERT_TRUE(navi_.start());
        navi_.setServers("127.0.0.1:" + std::to_string(tmtp_.port()), "127.0.0.1:1");
        writeFile("setting", navi_.settingFile());
        SetStatusCallback([this](int code, const char* text) {
            std::lock_guard<std::mutex> g(statusMutex_);
            statuses_.push_back({code, text});
            return 0;
        });
    }
    void TearDown() override {
        DestroyChannel(4);
        EXPECT_TRUE(eventually([] { return tmtp_state::runningThreads() == 0; }));
        SetStatusCallback(nullptr);
        SetPublishCallback(nullptr);
        tmtp_state::setFolderPath("");
        SetHostResolver(nullptr);
        tmtp_.stop();
        navi_.stop();
        PlatformTest::TearDown();
    }
    void writeFile(const std::string& name, const std::string& text) {
        platform::fs_util::writeFileAtomically(folder_ + "/" + name, text);
    }
    TmtpChannelPtr connect(RecordingCallback& cb, const std::string& token = "tok") {
        return CreateAChannel("app", folder_ + "/", "dev1", "key1", token, &cb);
    }
    // Connects and waits for the accepted CONNACK.
    TmtpChannelPtr connected(RecordingCallback& cb) {
        auto ch = connect(cb);
        EXPECT_TRUE(eventually([&] { return cb.errorCount() >= 1; }));
        return ch;
    }
    std::vector<Answer> statuses() {
        std::lock_guard<std::mutex> g(statusMutex_);
        return statuses_;
    }
    // Moves the manual clock in steps, giving the channel's thread time to
    // run its once-a-second checks at each step.
    void tick(double seconds, double step = 1) {
        for (double t = 0; t < seconds; t += step) {
            clock_->advance(std::min(step, seconds - t));
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    }

    // Moves the manual clock in small steps until `cond` holds; false when it
    // still fails after `realSeconds`. For a wait on the clock that the
    // channel's thread may start late on a loaded machine: a fixed tick
    // could pass before it even began waiting. Slow enough (5x real time)
    // that no time-out of work in progress (discovery, connect) is reached.
    bool tickUntil(const std::function<bool()>& cond, double realSeconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return cond();
            clock_->advance(0.1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    std::string folder_;
    testsupport::TmtpPeer tmtp_;
    testsupport::NaviPeer navi_;
    std::mutex statusMutex_;
    std::vector<Answer> statuses_;
};
