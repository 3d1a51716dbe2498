// A voice call between two users in two processes, each with its own
// application stack: the messaging client, the kit facade initialised and
// connected, the call screens installed as the application installs them,
// the call manager and the media bridge, whose audio device is a synthetic
// one. The caller, alice, runs in this process; the callee, bob, in a second
// process (this program again, limited to CallPeer.DISABLED_Bob) that does
// what the lines from here ask and answers with what it saw. Each process
// runs its screens on its own manual clock; both reach the navigation, TMTP,
// voice-server and relay peers of this process on 127.0.0.1. The voice
// engines tick in real time, so the voice is awaited with bounded real-time
// waits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calls/AcceptVoipViewController.h"
#include "calls/CallVoipViewController.h"
#include "calls/TKAVLibCaller.h"
#include "messaging/kit/TKChatListViewController.h"
#include "messaging/kit/TKChatSessionInputBarView.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKIM.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/kit/TKMultiActionView.h"
#include "platform/AppHome.h"
#include "platform/services/NetworkInterfaces.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "protocol-stack/Voip/VoipSignal.h"
#include "protocol-stack/tksdk/proto/CSMsg.pb.h"
#include "support/IMClientFixture.h"
#include "support/MachineAddress.h"
#include "support/MediaRelayPeer.h"
#include "support/PeerProcess.h"
#include "support/ScreenDriver.h"
#include "support/VoipIdle.h"
#include "velk4ios/IMediaSession.h"
#include "velk4ios/VelkApi.h"
#include "velk4ios/engine/AudioDevice.h"

using namespace platform;
using testsupport::PeerLink;

namespace {

const char* kCallSettingVar = "ZORVO_CALL_SETTING";
constexpr int kRate = 16000;  // the synthetic devices' rate
constexpr double kToneAmplitude = 8000;
constexpr std::size_t kHeardSeconds = 3;  // the voice bob's speaker played, for alice to judge
constexpr std::size_t kAfterSeconds = 2;  // and what it played next: does a voice lost at the end come back?

// What alice's microphone hears: a tone whose pitch glides between 300 and
// 600 Hz and back each second, looped (a steady tone is what the call's
// noise suppression learns as noise and removes).
std::vector<std::int16_t> glidingTone() {
    std::vector<std::int16_t> out(kRate);
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / kRate;
        out[i] = static_cast<std::int16_t>(std::lround(kToneAmplitude * std::sin(phase)));
        phase += 2 * M_PI * (450 + 150 * std::sin(2 * M_PI * t)) / kRate;
    }
    return out;
}

// One 100 ms window of what was heard, matched against the looped tone.
struct HeardWindow {
    double energy = 0;       // the window's sum of squared samples
    double correlation = 0;  // at its best alignment with the tone (0 for silence)
};
constexpr std::size_t kWindow = kRate / 10;

// The least energy of a voiced window: the tone's at a quarter of its level.
double voicedEnergy(const std::vector<std::int16_t>& sent) {
    double energy = 0;
    for (std::int16_t x : sent) energy += double(x) * x;
    return sent.empty() ? 0 : energy / double(sent.size()) * kWindow / 16;
}

// Each 100 ms window of `heard`, matched by normalised correlation within
// 40 ms of where the one before it matched (a jitter buffer stretches and
// shrinks the audio as it goes); the first window, and any window that
// matches there below kLost (a playout jump: a stall, then its burst, moves
// the audio further), against every alignment of the loop. A window too
// quiet to be voiced is not matched (it follows nothing; the next is sought
// where the audio would be had it gone on).
std::vector<HeardWindow> heardWindows(const std::vector<std::int16_t>& sent, const std::vector<std::int16_t>& heard) {
    constexpr std::size_t kDrift = kRate / 25;
    constexpr double kLost = 0.8;
    const std::size_t period = sent.size();
    std::vector<HeardWindow> windows;
    if (period == 0) return windows;
    // The loop over and over, so that a window read from any lag is one run of samples.
    std::vector<std::int16_t> looped(sent);
    while (looped.size() < period + kWindow) looped.insert(looped.end(), sent.begin(), sent.end());
    // Over every `stride`th sample of the window.
    auto correlationAt = [&](std::size_t at, std::size_t lag, std::size_t stride = 1) {
        const std::int16_t* from = looped.data() + lag % period;
        const std::int16_t* to = heard.data() + at;
        double dot = 0, sentEnergy = 0, heardEnergy = 0;
        for (std::size_t i = 0; i < kWindow; i += stride) {
            double x = from[i], y = to[i];
            dot += x * y;
            sentEnergy += x * x;
            heardEnergy += y * y;
        }
        return sentEnergy > 0 && heardEnergy > 0 ? dot / std::sqrt(sentEnergy * heardEnergy) : 0.0;
    };
    // The best alignment of the window at `at` among `count` lags from `first`.
    auto search = [&](std::size_t at, std::size_t first, std::size_t count, double& best, std::size_t& bestLag) {
        for (std::size_t d = 0; d < count; ++d) {
            std::size_t lag = (first + d) % period;
            if (double c = correlationAt(at, lag); c > best) best = c, bestLag = lag;
        }
    };
    // Every alignment: every third lag over every fourth sample (the tone
    // stays under 600 Hz), then the lags around the best of those.
    auto searchAll = [&](std::size_t at, double& best, std::size_t& bestLag) {
        double coarse = -1;
        std::size_t coarseLag = 0;
        for (std::size_t lag = 0; lag < period; lag += 3)
            if (double c = correlationAt(at, lag, 4); c > coarse) coarse = c, coarseLag = lag;
        search(at, coarseLag + period - 3, 7, best, bestLag);
    };
    const double voiced = voicedEnergy(sent);
    std::optional<std::size_t> previous;  // where in the loop the window before matched
    for (std::size_t at = 0; at + kWindow <= heard.size(); at += kWindow) {
        HeardWindow window;
        for (std::size_t i = 0; i < kWindow; ++i) window.energy += double(heard[at + i]) * heard[at + i];
        if (window.energy < voiced || window.energy <= 0) {
            if (previous) previous = (*previous + kWindow) % period;
        } else {
            std::size_t bestLag = 0;
            if (previous)
                search(at, (*previous + kWindow + period - kDrift) % period, 2 * kDrift + 1, window.correlation,
                       bestLag);
            if (window.correlation < kLost) searchAll(at, window.correlation, bestLag);
            previous = bestLag;
        }
        windows.push_back(window);
    }
    return windows;
}

// How well the heard `windows` follow the tone, and whether it is heard
// throughout (`voiced`: the least energy of a voiced window): their
// correlations averaged weighted by their energy, scaled by the share of
// them that are voiced. A voice that stops or fades out scores only what is
// left of it, however well that part follows the tone.
double score(const std::vector<HeardWindow>& windows, double voiced) {
    double sum = 0, weight = 0;
    std::size_t voicedWindows = 0;
    for (const HeardWindow& w : windows) {
        if (w.energy >= voiced) ++voicedWindows;
        sum += w.energy * w.correlation;
        weight += w.energy;
    }
    return weight > 0 ? sum / weight * double(voicedWindows) / double(windows.size()) : 0;
}
// The score of all of `heard` against the looped `sent`.
double alignedCorrelation(const std::vector<std::int16_t>& sent, const std::vector<std::int16_t>& heard) {
    return score(heardWindows(sent, heard), voicedEnergy(sent));
}

// Alice's verdict on what bob heard, and the figures it rests on.
struct HeardVerdict {
    bool follows = false;
    std::string why;      // what the voice failed, when it did
    std::string figures;  // each second's score, the longest loss, how closely the rest follows
};

// Whether `heard` follows the looped `sent` over the whole of its first
// kHeardSeconds, the window; the kAfterSeconds after it only tell whether a
// voice lost near the window's end comes back. A 100 ms window follows the
// tone when it is voiced and matches at kFollows or more. The voice is lost
// from a window that does not follow to the next that does.
// - No loss that starts in the window lasts longer than kStall: a voice
//   that stops, fades out or drops by 20 dB never comes back; a stall of up
//   to 1.5 s does, with a few dips around it.
// - The windows that follow match at kClose or more, weighted by their
//   energy.
// The heard audio of clean calls on a loaded machine sets the numbers: there
// most windows match at 0.95 to 0.999, and in a dip (a late tick's gap
// concealed, then its burst) a window is quieter or matches lower, down to
// 0.3; the voice is lost for up to 0.4 s in dips and 1.3 s in stalls, up to
// two of those in a window and over its end too; the windows that follow
// match at 0.98 or more.
HeardVerdict judgeHeard(const std::vector<std::int16_t>& sent, const std::vector<std::int16_t>& heard) {
    constexpr double kFollows = 0.9, kClose = 0.95;
    constexpr std::size_t kStall = 20;  // windows: two seconds
    constexpr std::size_t kJudged = kHeardSeconds * 10;
    HeardVerdict verdict;
    const auto windows = heardWindows(sent, heard);
    const double voiced = voicedEnergy(sent);
    std::optional<std::size_t> lostAt;  // where the voice was lost, while it is
    std::size_t longest = 0, longestAt = 0;
    double sum = 0, weight = 0;
    for (std::size_t i = 0; i <= windows.size(); ++i) {
        const bool follows = i < windows.size() && windows[i].energy >= voiced && windows[i].correlation >= kFollows;
        if (!follows && i < windows.size()) {
            if (!lostAt) lostAt = i;
            continue;
        }
        if (lostAt && *lostAt < kJudged && i - *lostAt > longest) longest = i - *lostAt, longestAt = *lostAt;
        lostAt.reset();
        if (i < std::min(windows.size(), kJudged)) {
            sum += windows[i].energy * windows[i].correlation;
            weight += windows[i].energy;
        }
    }
    const bool cameBack = longest == 0 || longestAt + longest < windows.size();
    const double close = weight > 0 ? sum / weight : 0;
    std::ostringstream figures;
    figures << "each second" << std::fixed << std::setprecision(2);
    for (std::size_t first = 0; first + 10 <= windows.size(); first += 10)
        figures << (first == kJudged ? " | after it" : "") << " "
                << score({windows.begin() + first, windows.begin() + first + 10}, voiced);
    figures << "; lost for at most " << std::setprecision(1) << double(longest) / 10 << " s"
            << (longest ? " (from " + std::to_string(longestAt * 100) + " ms" + (cameBack ? ")" : ", not back)") : "")
            << "; the rest follows at " << std::setprecision(3) << close;
    verdict.figures = figures.str();
    if (windows.size() < kJudged)
        verdict.why = "less than the window heard";
    else if (longest > kStall)
        verdict.why = cameBack ? "the voice is lost for longer than a stall" : "the voice stops, fades out or drops";
    else if (close < kClose)
        verdict.why = "the voice does not follow the tone closely";
    verdict.follows = verdict.why.empty();
    return verdict;
}

// Keeps a copy of the heard audio at `path` in `folder` for a listener, as
// "call-heard-<test>-<repeat>.wav", and never over an earlier one: a name
// already taken (a run of the program before) gets "-2", "-3", ... after it.
// Gives the copy's path in `kept`, or returns why there is none.
std::string keepHeard(const std::string& path, const std::string& folder, const std::string& test, int repeat,
                      std::string& kept) {
    const std::string stem = "call-heard-" + test + "-" + std::to_string(repeat);
    std::error_code failed;
    for (int taken = 1; taken < 1000; ++taken) {
        kept = fs_util::join(folder, stem + (taken == 1 ? "" : "-" + std::to_string(taken)) + ".wav");
        if (std::filesystem::copy_file(path, kept, std::filesystem::copy_options::none, failed)) return "";
        if (failed != std::errc::file_exists) break;
    }
    kept.clear();
    return failed.message();
}

double rms(const std::vector<std::int16_t>& samples) {
    double energy = 0;
    for (std::int16_t s : samples) energy += double(s) * s;
    return samples.empty() ? 0 : std::sqrt(energy / double(samples.size()));
}

// One side of the call: this process's application stack and its screens.
class CallSideTest : public testsupport::ScreenTest {
protected:
    void TearDown() override {
        window_.reset();
        TKAVLibCaller::sharedAVLibCaller().UnInitAVSDK();
        testsupport::endVoipSignalling();
        voip::VoipSignal::shared().ResetForTesting();
        AudioDevice::SetDefaultFactory({});
        imtest::stopClient();
        TKIM::incomingCallScreen() = nullptr;
        TKChatViewController::hooks() = TKChatViewController::defaultHooks();
        TKIM::resetForTesting();
        TKKitDataCenter::resetForTesting();
        TKKitUtility::setVoipRunning(false);
        NetworkInterfaces::reset();
        ScreenTest::TearDown();
    }

    // The application's start for calls, then the connection with `token`.
    void startStack(const std::string& setting, const std::string& token) {
        imtest::startClient(AppHome::documents(), setting);
        TKIM::resetForTesting();
        TKKitDataCenter::resetForTesting();
        TKIM::initWithAppKey("key1", std::string("\x01\xab", 2));
        AcceptVoipViewController::install();
        CallVoipViewController::install();
        voip::VoipSignal::shared().ResetForTesting();
        // The voice server is looked up at the messaging setting's navigation endpoint.
        voip::VoipSignal::shared().SetNavUrl("");
        // The device's Wi-Fi is the machine's own network interface, as where
        // the application runs; the relay is reached through the loopback.
        ASSERT_TRUE(testsupport::machineAddress()) << testsupport::kNoMachineAddress;
        device_ = std::make_shared<SyntheticAudioDevice>(kRate);
        AudioDevice::SetDefaultFactory([device = device_] { return device; });
        TKIM::connectWithToken(
            token, [this](const std::string& user) { user_ = user; }, [](std::int64_t) {});
        ASSERT_TRUE(tick([&] { return !user_.empty(); }));
        window_ = makeWindow();
    }

    // Runs the loop and the manual clock in small steps until `done`
    // (bounded in real time: about `steps` × 20 ms).
    bool tick(const std::function<bool()>& done, int steps = 500) {
        for (int i = 0; i < steps; ++i) {
            ui.run();
            if (done()) return true;
            runUntil(done, 0.02);
            advance(0.05);
        }
        return done();
    }

    std::shared_ptr<TKChatViewController> showChat(const std::string& target) {
        auto chat = std::make_shared<TKChatViewController>();
        chat->conversationType = TKConversationTypePrivate;
        chat->currentTarget = target;
        chat->currentTargetName = target;
        window_->setRootViewController(std::make_shared<NavigationController>(chat));
        ui.settle();
        return chat;
    }
    void showConversationList() {
        window_->setRootViewController(
            std::make_shared<NavigationController>(TKIM::sharedTKIM()->createConversationList({})));
        ui.settle();
    }
    // The call screen presented over the window's stack or over one of its screens.
    std::shared_ptr<VoipBaseViewController> shownCallScreen() {
        auto root = window_ ? window_->rootViewController() : nullptr;
        if (!root) return nullptr;
        std::vector<std::shared_ptr<ViewController>> presenters{root};
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(root))
            for (auto& screen : nav->viewControllers()) presenters.push_back(screen);
        for (auto& presenter : presenters) {
            auto stack = std::dynamic_pointer_cast<NavigationController>(presenter->presentedViewController());
            if (stack && !stack->viewControllers().empty())
                if (auto call = std::dynamic_pointer_cast<VoipBaseViewController>(stack->viewControllers().front()))
                    return call;
        }
        return nullptr;
    }
    // The screen has ended and its stack has gone from the window.
    bool callClosed(const std::shared_ptr<VoipBaseViewController>& screen) {
        return screen && screen->ended() && !shownCallScreen();
    }
    static bool ringing(VoipBaseViewController& screen) {
        return screen.ringingPlayer && screen.ringingPlayer->isPlaying();
    }

    std::shared_ptr<Window> window_;
    std::shared_ptr<SyntheticAudioDevice> device_;
    std::string user_;
};

class CallPeer : public CallSideTest {};

// Bob's side. Lines from alice's process, each answered with one line:
// "chat <user>" / "list" (what is on screen when the call comes: "shown"),
// "await incoming" ("incoming <status line>|<ringing>|<who opened it>"),
// "answer" ("answered <the call's local port>"), "heard" ("heard <a WAV
// file of the last kHeardSeconds + kAfterSeconds played>"), "hang up" and "await closed"
// ("closed"), "statistics" (the receive figures of bob's voice engine),
// "quit".
TEST_F(CallPeer, DISABLED_Bob) {
    auto& alice = PeerLink::fromEnvironment();
    ASSERT_TRUE(alice) << "runs only as Bob's process of the two-process call test";
    ASSERT_NO_FATAL_FAILURE(startStack(PeerLink::env(kCallSettingVar), "tok-b"));
    alice->send("connected " + user_);
    std::shared_ptr<TKChatViewController> chat;
    std::shared_ptr<VoipBaseViewController> screen;
    while (auto line = alice->receive(120)) {
        std::string answer = "(not understood)";
        if (*line == "quit") {
            break;
        } else if (line->rfind("chat ", 0) == 0) {
            chat = showChat(line->substr(5));
            answer = "shown";
        } else if (*line == "list") {
            showConversationList();
            answer = "shown";
        } else if (*line == "await incoming") {
            answer = "(no call screen)";
            if (tick([&] { return (screen = shownCallScreen()) != nullptr; })) {
                auto incoming = std::dynamic_pointer_cast<AcceptVoipViewController>(screen);
                auto stack = std::dynamic_pointer_cast<NavigationController>(window_->rootViewController());
                bool fromChat =
                    stack && std::dynamic_pointer_cast<TKChatViewController>(stack->viewControllers().front());
                answer = "incoming " + (incoming ? screen->timeConsumingLabel->text : "(not the incoming screen)") +
                         "|" + (ringing(*screen) ? "ringing" : "silent") + "|" +
                         (fromChat ? "the open chat" : "the conversation list");
            }
        } else if (*line == "answer" && screen) {
            answer = "(no voice path)";
            if (ui.tap("应答") && tick([] { return TKAVLibCaller::sharedAVLibCaller().running(); }))
                answer = "answered " + std::to_string(TKAVLibCaller::sharedAVLibCaller().voipLocalPort());
        } else if (*line == "heard") {
            // A second of voice at the speaker (bounded: the engines tick in real time).
            auto last = [&](std::size_t seconds) {
                auto played = device_->Played();
                if (played.size() > kRate * seconds) played.erase(played.begin(), played.end() - kRate * seconds);
                return played;
            };
            tick([&] { return rms(last(1)) > kToneAmplitude / 8; });
            // Then a second and a half more (the voice's steady state), and
            // the seconds that are written.
            constexpr std::size_t kWritten = kHeardSeconds + kAfterSeconds;
            std::size_t heardSoFar = device_->Played().size();
            tick([&] { return device_->Played().size() >= heardSoFar + kRate * 3 / 2 + kRate * kWritten; });
            std::string path = fs_util::join(AppHome::tmp(), "heard.wav");
            answer = wav::Write(path, last(kWritten), kRate) ? "heard " + path : "(not written)";
        } else if (*line == "statistics") {
            NetworkStatistics net;
            IMediaSession* session = VELK_CurrentSessionForTesting();
            answer = "(no voice path)";
            if (session && session->GetAudioNetworkStatistics(1, &net) == 0) {
                std::ostringstream o;
                o << "statistics: packets received " << net.packetsReceived << ", lost " << net.packetsLost
                  << ", discarded " << net.packetsDiscarded << ", frames concealed " << net.framesConcealed
                  << ", expand rate " << net.currentExpandRate / 163.84 << " %, loss rate "
                  << net.currentPacketLossRate / 163.84 << " %, buffer " << net.currentBufferSize << " ms (preferred "
                  << net.preferredBufferSize << " ms)";
                answer = o.str();
            }
        } else if (*line == "hang up" && screen) {
            answer = ui.tap("结束") && tick([&] { return callClosed(screen); }) ? "closed" : "(still open)";
        } else if (*line == "await closed" && screen) {
            answer = tick([&] { return callClosed(screen); }) ? "closed" : "(still open)";
        }
        alice->send(answer);
    }
}

// Alice's side with the peers of both: navigation, TMTP (serving messages),
// storage, the voice server and the relay on 127.0.0.1.
class CallPeersTest : public CallSideTest {
protected:
    void SetUp() override {
        CallSideTest::SetUp();
        ASSERT_TRUE(tmtp_.start());
        ASSERT_TRUE(navi_.start());
        ASSERT_TRUE(storage_.start());
        navi_.setServers("127.0.0.1:" + std::to_string(tmtp_.port()), "127.0.0.1:" + std::to_string(storage_.port()),
                         "127.0.0.1:" + std::to_string(server_.port()));
        tmtp_.serveMessages(true);
        tmtp_.setUserForToken("tok-a", "alice");
        tmtp_.setUserForToken("tok-b", "bob");
    }
    void TearDown() override {
        CallSideTest::TearDown();
        tmtp_.stop();
        navi_.stop();
        storage_.stop();
    }
    // Alice opens her chat with bob and taps the plus panel's call slot.
    std::shared_ptr<CallVoipViewController> callBobFromTheChat() {
        auto chat = showChat("bob");
        if (!ui.tap(chat->msgInputBar->additionalBtn) || !ui.tap(chat->multiActionView->phoneCallBtn)) return nullptr;
        return std::dynamic_pointer_cast<CallVoipViewController>(shownCallScreen());
    }
    // The private messages alice published to bob, by object name.
    std::vector<std::string> publishedToBob() {
        std::vector<std::string> names;
        for (auto& f : tmtp_.frames()) {
            com::tokalo::sdk::UpStreamMessage up;
            if (f.topic == "ppMsgP" && f.target == "bob" && up.ParseFromString(f.payload))
                names.push_back(up.objectname());
        }
        return names;
    }

    testsupport::TmtpPeer tmtp_;
    testsupport::NaviPeer navi_;
    testsupport::StoragePeer storage_;
    testsupport::MediaRelayPeer relay_;
    testsupport::VoiceServerPeer server_{relay_.port()};
};

class CallProbeTest : public CallPeersTest {
protected:
    void SetUp() override {
        CallPeersTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(startStack(navi_.settingFile(), "tok-a"));
    }
};

class CallTwoProcessesTest : public CallPeersTest {
protected:
    void SetUp() override {
        CallPeersTest::SetUp();
        ASSERT_TRUE(bob_.start("CallPeer.DISABLED_Bob", {{kCallSettingVar, navi_.settingFile()}}));
        ASSERT_EQ(bob_.receive(60).value_or("(bob said nothing)"), "connected bob");
        ASSERT_NO_FATAL_FAILURE(startStack(navi_.settingFile(), "tok-a"));
        device_->SetInput(glidingTone(), true);
    }
    void TearDown() override {
        // Bob ends his own call signalling in his tear-down (bounded, as
        // here), so he is gone well within this wait; one still running
        // after it, or whose own case failed, fails this test, and the
        // process is ended when the fixture goes.
        bob_.send("quit");
        EXPECT_EQ(bob_.wait(60), std::optional<int>(0))
            << "bob's process: nullopt if it still ran 60 s after \"quit\", else its exit status";
        CallPeersTest::TearDown();
    }
    std::string bob(const std::string& line) {
        return bob_.send(line) ? bob_.receive(60).value_or("(bob said nothing)") : "(bob has gone)";
    }
    std::vector<testsupport::MediaRelayPeer::Request> endRequests() {
        std::vector<testsupport::MediaRelayPeer::Request> ends;
        for (auto& r : server_.requests())
            if (!r.strings.empty() && r.strings[0] == "end") ends.push_back(r);
        return ends;
    }

    // Alice calls bob from their chat, bob (on `bobsScreen`) answers, the
    // tone of alice's microphone reaches bob's speaker, and `hangsUp` ends
    // the call: both screens close and both sides send "end".
    void call(const std::string& bobsScreen, const std::string& hangsUp) {
        std::shared_ptr<CallVoipViewController> caller;
        ASSERT_NO_FATAL_FAILURE(answeredCall(bobsScreen, caller));

        // One side hangs up: both screens close, and each side sends "end".
        if (hangsUp == "alice") {
            ASSERT_TRUE(ui.tap("结束"));
            EXPECT_EQ(bob("await closed"), "closed");
        } else {
            EXPECT_EQ(bob("hang up"), "closed");
        }
        EXPECT_TRUE(tick([&] { return callClosed(caller); })) << hangsUp << " hung up";
        EXPECT_FALSE(TKKitUtility::getIsVoipRunningOrNot());
        EXPECT_FALSE(TKAVLibCaller::sharedAVLibCaller().running());
        ASSERT_TRUE(tick([&] { return endRequests().size() == 2; })) << endRequests().size();
        std::set<int> from;  // one from each side's port + 10
        for (auto& r : endRequests()) {
            EXPECT_EQ(r.strings, (std::vector<std::string>{"end", caller->sessionId, std::to_string(relay_.port())}));
            from.insert(r.fromPort);
        }
        EXPECT_EQ(from, (std::set<int>{alicePort_ + 10, bobPort_ + 10}));
    }

    // Alice calls bob from their chat, bob (on `bobsScreen`) answers and
    // hears alice's tone: `caller` is alice's screen of the running call.
    void answeredCall(const std::string& bobsScreen, std::shared_ptr<CallVoipViewController>& caller) {
        ASSERT_EQ(bob(bobsScreen == "chat" ? "chat alice" : "list"), "shown");
        // The call message carries the service's time of sending: now, on both sides' clocks.
        tmtp_.serverTime = static_cast<std::uint32_t>(now());

        caller = callBobFromTheChat();
        ASSERT_TRUE(caller) << ui.dump();
        EXPECT_TRUE(ui.sees("正在呼叫中…"));
        // The status probe first, then a session from the voice server, the
        // voice path towards the relay, the call message to bob and the ring-back.
        auto callMessageSent = [&] {
            for (auto& m : tmtp_.mailbox("bob"))
                if (m.objectname() == "TK:VoipCallMsg") return true;
            return false;
        };
        ASSERT_TRUE(tick([&] { return ringing(*caller) && callMessageSent(); }))
            << "ringing " << ringing(*caller) << ", session " << caller->sessionId << ", voice "
            << TKAVLibCaller::sharedAVLibCaller().running() << ", requests " << server_.requests().size() << "/"
            << relay_.signalRequests().size() << "\n"
            << ui.dump();
        auto published = publishedToBob();
        ASSERT_FALSE(published.empty());
        EXPECT_EQ(published.front(), "TK:StatusMessage");
        EXPECT_FALSE(caller->sessionId.empty());
        EXPECT_EQ(caller->remotePort, relay_.port());
        EXPECT_TRUE(TKAVLibCaller::sharedAVLibCaller().running());
        int alicePort = alicePort_ = TKAVLibCaller::sharedAVLibCaller().voipLocalPort();

        // Bob's incoming screen, where he is.
        EXPECT_EQ(bob("await incoming"),
                  "incoming 来电话了|ringing|" +
                      std::string(bobsScreen == "chat" ? "the open chat" : "the conversation list"));
        std::string answered = bob("answer");
        ASSERT_EQ(answered.rfind("answered ", 0), 0u) << answered;
        int bobPort = bobPort_ = std::stoi(answered.substr(9));
        // Bob's accept message: alice's ring-back stops and her clock starts.
        ASSERT_TRUE(tick([&] { return caller->timeConsumingLabel->text == "00:00"; }))
            << caller->timeConsumingLabel->text;
        EXPECT_FALSE(ringing(*caller));
        advance(2);
        ui.run();
        EXPECT_EQ(caller->timeConsumingLabel->text, "00:02");

        // Alice's tone at bob's speaker, through the relay, followed over
        // the kHeardSeconds (the engines tick in real time: on a loaded
        // machine a late tick catches up in a burst after a dip or a stall,
        // which judgeHeard allows).
        std::string heard = bob("heard");
        ASSERT_EQ(heard.rfind("heard ", 0), 0u) << heard;
        std::vector<std::int16_t> played;
        int rate = 0;
        ASSERT_TRUE(wav::Read(heard.substr(6), &played, &rate));
        EXPECT_EQ(rate, kRate);
        ASSERT_EQ(played.size(), std::size_t{kRate} * (kHeardSeconds + kAfterSeconds));
        EXPECT_GT(rms(played), kToneAmplitude / 8) << "bob hears the tone";
        const HeardVerdict verdict = judgeHeard(glidingTone(), played);
        if (!verdict.follows) {
            // What bob's speaker played stays for a listener, with his
            // engine's receive figures.
            std::string kept;
            const std::string why = keepHeard(heard.substr(6), ::testing::TempDir(), testName_, repeat_, kept);
            ADD_FAILURE() << "bob's speaker did not follow alice's tone: " << verdict.why << "\n"
                          << verdict.figures << "\nplayed: " << (why.empty() ? kept : "(not kept: " + why + ")") << "\n"
                          << bob("statistics");
        }
        RecordProperty("heard_" + bobsScreen, verdict.figures);
        EXPECT_GT(relay_.direction(static_cast<std::uint16_t>(alicePort)).rtpDelivered, 50);
        EXPECT_GT(relay_.direction(static_cast<std::uint16_t>(bobPort)).received, 0) << "bob's voice path sends too";
    }

    testsupport::PeerProcess bob_;
    int alicePort_ = 0, bobPort_ = 0;  // the running call's ports
    // This test's name and how many times it has run in this process, so
    // far and with this time (--gtest_repeat runs it again).
    const std::string testName_ = currentTestName();
    const int repeat_ = ++runsOf()[testName_];

    static std::string currentTestName() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return test ? std::string(test->test_suite_name()) + "." + test->name() : "(no test)";
    }
    static std::map<std::string, int>& runsOf() {
        static std::map<std::string, int> runs;
        return runs;
    }
};

}  // namespace

// The measure itself, on made-up speaker audio: the tone as it leaves the
// microphone, at a lower level and somewhere in its loop, follows it closely
// also across playout jumps (a stall and its burst move the audio on by
// more than a jitter buffer's drift); a voice that stops or fades out does
// not, however well its first half follows the tone.
TEST(AlignedCorrelation, FollowsTheToneAcrossPlayoutJumpsButNotAVoiceThatStopsOrFades) {
    const std::vector<std::int16_t> tone = glidingTone();
    struct Case {
        const char* name;
        std::vector<std::size_t> jumpsAt;  // samples where the audio moves on by 120 ms
        double stopsAt;                    // seconds; the rest is `after`
        bool fades;                        // the level falls to nothing over the second
        double after;                      // the level after the stop (noise), of the tone's
        bool follows;
    };
    const Case cases[] = {
        {"as sent, at 80 % of its level", {}, 1, false, 0, true},
        {"one playout jump", {kRate * 4 / 10}, 1, false, 0, true},
        {"a playout jump every 300 ms", {kRate * 3 / 10, kRate * 6 / 10, kRate * 9 / 10}, 1, false, 0, true},
        {"stops halfway", {}, 0.5, false, 0, false},
        {"stops halfway, then low noise", {}, 0.5, false, 0.03, false},
        {"fades out", {}, 1, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int16_t> heard(kRate);
        std::size_t lag = 1234;
        std::uint32_t noise = 1;
        for (std::size_t i = 0; i < heard.size(); ++i) {
            if (std::find(c.jumpsAt.begin(), c.jumpsAt.end(), i) != c.jumpsAt.end()) lag += kRate * 12 / 100;
            double level = 0.8 * (c.fades ? 1 - double(i) / kRate : 1);
            double sample = level * tone[(lag + i) % tone.size()];
            if (double(i) >= c.stopsAt * kRate) {
                noise = noise * 1664525u + 1013904223u;
                sample = c.after * kToneAmplitude * (double(noise >> 8) / double(1u << 24) * 2 - 1);
            }
            heard[i] = static_cast<std::int16_t>(std::lround(sample));
        }
        const double correlation = alignedCorrelation(tone, heard);
        if (c.follows) {
            EXPECT_GT(correlation, 0.95);
        } else {
            EXPECT_LT(correlation, 0.8);
        }
    }
}

// The verdict on made-up speaker audio, the heard window and the seconds
// after it, at 80 % of the tone's level and moving on by 30 ms every 0.9 s
// (a jitter buffer's drift): a clean voice, short dips and stalls of up to 1.5 s
// anywhere pass; a voice that stops, fades out or drops by 20 dB fails,
// however well a second of it follows the tone, and so does one that
// follows only loosely.
TEST(HeardVerdict, FailsAVoiceThatStopsFadesOrDropsButNotOneThatStallsOrDips) {
    const std::vector<std::int16_t> tone = glidingTone();
    constexpr double kHalfway = kHeardSeconds / 2.0;
    struct Stall {
        double at, seconds;  // silence, after which the tone goes on where it stopped
    };
    struct Case {
        const char* name;
        std::function<double(double)> level;  // of the tone's, at a second of what was heard
        std::vector<Stall> stalls = {};
        double noise = 0;  // the level of a noise under it all
        bool follows = true;
    };
    const auto steady = [](double) { return 0.8; };
    const auto dips = [](double t) {
        return (t >= 0.6 && t < 1.0) || (t >= 1.7 && t < 2.0) || (t >= 2.8 && t < 3.0) ? 0.12 : 0.8;
    };
    const auto stops = [=](double t) { return t < kHalfway ? 0.8 : 0; };
    const Case cases[] = {
        {"clean", steady},
        {"dips of 0.4, 0.3 and, at the window's end, 0.2 s", dips},
        {"a stall of 0.5 s", steady, {{0.4, 0.5}}},
        {"a stall of 1.0 s", steady, {{1.2, 1.0}}},
        {"a stall of 1.5 s", steady, {{0.7, 1.5}}},
        {"a stall of 1.5 s as the window starts, under low noise", steady, {{0, 1.5}}, 0.02},
        {"a stall of 1.5 s over the window's end", steady, {{2.6, 1.5}}},
        {"stalls of 0.6 and 1.0 s", steady, {{0.2, 0.6}, {1.6, 1.0}}},
        {"stops halfway", stops, {}, 0, false},
        {"stops halfway, then low noise", stops, {}, 0.03, false},
        {"fades out", [](double t) { return 0.8 * std::max(0.0, 1 - t / kHeardSeconds); }, {}, 0, false},
        {"drops by 20 dB halfway", [=](double t) { return t < kHalfway ? 0.8 : 0.08; }, {}, 0, false},
        {"follows only loosely", steady, {}, 0.42, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int16_t> heard(std::size_t{kRate} * (kHeardSeconds + kAfterSeconds));
        std::size_t position = 1234;  // in the tone's loop
        std::uint32_t noise = 1;
        for (std::size_t i = 0; i < heard.size(); ++i) {
            const double t = double(i) / kRate;
            if (i % (kRate * 9 / 10) == kRate * 4 / 10) position += kRate * 3 / 100;  // the jitter buffer's drift
            const bool stalled = std::any_of(c.stalls.begin(), c.stalls.end(),
                                             [&](const Stall& s) { return t >= s.at && t < s.at + s.seconds; });
            double sample = stalled ? 0 : c.level(t) * tone[position++ % tone.size()];
            noise = noise * 1664525u + 1013904223u;
            sample += c.noise * kToneAmplitude * (double(noise >> 8) / double(1u << 24) * 2 - 1);
            heard[i] = static_cast<std::int16_t>(std::lround(sample));
        }
        const HeardVerdict verdict = judgeHeard(tone, heard);
        EXPECT_EQ(verdict.follows, c.follows) << verdict.why << "\n" << verdict.figures;
    }
}

// A failing run keeps bob's audio under its test's name and repeat, and
// never over an audio kept before: not by a later repeat, another test, or
// the same test and repeat in a later run of the program.
TEST(KeptHeardAudio, EachFailingRunKeepsItsOwnFile) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("kept-heard-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    struct Run {
        const char* test;
        int repeat;
    };
    const Run runs[] = {{"Calls.A", 1}, {"Calls.A", 2}, {"Calls.B", 1}, {"Calls.A", 1}};
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < std::size(runs); ++i) {
        const std::string heard = (folder / "heard.wav").string();
        ASSERT_TRUE(wav::Write(heard, std::vector<std::int16_t>(160, std::int16_t(i + 1)), kRate));
        std::string path;
        EXPECT_EQ(keepHeard(heard, folder.string(), runs[i].test, runs[i].repeat, path), "");
        EXPECT_NE(path.find(std::string("call-heard-") + runs[i].test + "-" + std::to_string(runs[i].repeat)),
                  std::string::npos)
            << path;
        kept.push_back(path);
    }
    EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()).size(), std::size(runs));
    // Each kept file still holds the audio of its own run.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        std::vector<std::int16_t> samples;
        int rate = 0;
        ASSERT_TRUE(wav::Read(kept[i], &samples, &rate)) << kept[i];
        EXPECT_EQ(samples, std::vector<std::int16_t>(160, std::int16_t(i + 1))) << kept[i];
    }
    std::filesystem::remove_all(folder);
}

TEST_F(CallTwoProcessesTest, BobAnswersInTheOpenChatAndAliceHangsUp) {
    call("chat", "alice");
}

TEST_F(CallTwoProcessesTest, BobAnswersFromTheConversationListAndHangsUp) {
    call("list", "bob");
}

// The relay dies mid-call: neither side hears anything more, and both
// screens end as a failed call does (alice's says why).
TEST_F(CallTwoProcessesTest, WhenTheRelayDiesMidCallBothScreensEnd) {
    std::shared_ptr<CallVoipViewController> caller;
    ASSERT_NO_FATAL_FAILURE(answeredCall("chat", caller));
    relay_.Stop();
    ASSERT_TRUE(tick([&] { return callClosed(caller); })) << caller->timeConsumingLabel->text;
    EXPECT_GE(caller->timeConsumingLabel->text, "00:20");
    auto alert = std::dynamic_pointer_cast<AlertView>(ui.alert());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message, "当前网络不可用");
    EXPECT_FALSE(TKAVLibCaller::sharedAVLibCaller().running());
    EXPECT_EQ(bob("await closed"), "closed");
    ASSERT_TRUE(ui.pressAlertButton("确定"));
}

TEST_F(CallProbeTest, TheProbeGoesOutAndABlacklistingCalleesRefusalClosesTheCallWithTheNoticeInTheChat) {
    // Bob has put alice on his blacklist; the voice server stays silent, so
    // the probe is the only message that can go to bob.
    tmtp_.social.addToBlacklist("bob", "alice");
    server_.SetSilent(true);
    auto caller = callBobFromTheChat();
    ASSERT_TRUE(caller) << ui.dump();
    ASSERT_TRUE(tick([&] { return callClosed(caller); })) << ui.dump();
    EXPECT_TRUE(caller->inBlackList());
    EXPECT_EQ(publishedToBob().front(), "TK:StatusMessage");
    EXPECT_TRUE(tmtp_.mailbox("bob").empty()) << "a refused message is not delivered";
    EXPECT_TRUE(tick([&] { return ui.sees("您的消息已发出，但是被对方拒收。"); })) << ui.dump();
    EXPECT_EQ(ui.alert(), nullptr);
    EXPECT_FALSE(TKKitUtility::getIsVoipRunningOrNot());
    // The silent voice server's set-up gives up after 30 s.
    advance(31);
    testsupport::endVoipSignalling();
}

// Nobody answers: when the caller's count-down runs out it sends the finish
// message the end button sends, so the callee's screen stops ringing too.
TEST_F(CallProbeTest, WhenNobodyAnswersTheCountDownSendsTheFinishMessage) {
    tmtp_.serverTime = static_cast<std::uint32_t>(now());
    auto caller = callBobFromTheChat();
    ASSERT_TRUE(caller) << ui.dump();
    ASSERT_TRUE(tick([&] { return ringing(*caller); }));
    advance(61);
    ASSERT_TRUE(tick([&] { return callClosed(caller); }));
    auto finishes = [&] {
        auto names = publishedToBob();
        return std::count(names.begin(), names.end(), "TK:VoipFinishMsg");
    };
    EXPECT_TRUE(tick([&] { return finishes() == 1; })) << testing::PrintToString(publishedToBob());
    EXPECT_EQ(ui.alert(), nullptr);
}

// A call message the service does not take (any status other than 405)
// reached nobody: the failure shows at once and the ring-back stops.
TEST_F(CallProbeTest, ACallMessageTheServiceDoesNotTakeShowsTheFailureAtOnce) {
    tmtp_.ackStatus = 30001;
    auto caller = callBobFromTheChat();
    ASSERT_TRUE(caller) << ui.dump();
    ASSERT_TRUE(tick([&] { return ui.alert() != nullptr; })) << ui.dump();
    EXPECT_EQ(std::dynamic_pointer_cast<AlertView>(ui.alert())->message, "当前网络不可用");
    EXPECT_FALSE(ringing(*caller));
    EXPECT_FALSE(caller->ended());
    ASSERT_TRUE(ui.pressAlertButton("确定"));
    EXPECT_TRUE(tick([&] { return callClosed(caller); }));
}
