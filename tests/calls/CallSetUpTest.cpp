// The call manager and the media bridge against a navigation endpoint, a
// voice server and a relay on 127.0.0.1: a set-up whose voice then leaves
// from the port signalling registered, the preconditions that send nothing,
// the idle timer, the device address the transport binds, the voice both
// ways on a device with a network, a failed start that tears itself down,
// and a tear-down that waits for a start; a call that outlives a change of
// the device's address (in network namespaces the test makes).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "calls/TKAVLibCaller.h"
#include "calls/TKVoipManager.h"
#include "messaging/kit/TKVoipIdentity.h"
#include "platform/services/NetworkInterfaces.h"
#include "platform/ui/Window.h"
#include "protocol-stack/Voip/VoipSignal.h"
#include "support/Eventually.h"
#include "support/MachineAddress.h"
#include "support/MediaRelayPeer.h"
#include "support/PlatformFixture.h"
#include "support/UdpPeer.h"
#include "support/VoipIdle.h"
#include "support/messaging/NaviPeer.h"
#include "velk4ios/VelkApi.h"

using testsupport::eventually;

namespace {

class CallSetUpTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_TRUE(navi_.start());
        navi_.setXml("<navi><voipServer>127.0.0.1:" + std::to_string(server_.port()) + "</voipServer></navi>");
        voip::VoipSignal::shared().ResetForTesting();
        voip::VoipSignal::shared().SetNavUrl("http://127.0.0.1:" + std::to_string(navi_.port()) + "/navi.xml");
        TKVoipIdentity::shared().reset();
        TKVoipIdentity::shared().setCurrentAppKey("key");
        TKVoipIdentity::shared().setConnectToken("tok-a");
        TKVoipIdentity::shared().setCurrentUserId("alice");
        bridge().setVoipLocalPort(0);
        platform::NetworkInterfaces::setForTesting(
            std::vector<platform::InterfaceAddress>{{"lo0", "127.0.0.1"}, {"en0", "127.0.0.1"}});
        platform::Application::shared().idleTimerDisabled = false;
    }
    void TearDown() override {
        bridge().UnInitAVSDK();
        testsupport::endVoipSignalling();
        voip::VoipSignal::shared().ResetForTesting();
        platform::NetworkInterfaces::reset();
        TKVoipIdentity::shared().reset();
        navi_.stop();
        PlatformTest::TearDown();
    }
    static TKAVLibCaller& bridge() { return TKAVLibCaller::sharedAVLibCaller(); }
    static TKVoipManager& manager() { return TKVoipManager::sharedVoipManager(); }

    testsupport::NaviPeer navi_;
    testsupport::MediaRelayPeer relay_;
    testsupport::VoiceServerPeer server_{relay_.port()};
};

struct Received {
    std::mutex mutex;
    std::optional<std::string> data;
    std::optional<int> code;
    TKVoipManager::DataReceiver dataReceiver() {
        return [this](const std::string& d, std::size_t) {
            std::lock_guard lock(mutex);
            data = d;
        };
    }
    TKVoipManager::ErrorReceiver errorReceiver() {
        return [this](int c, const std::string&) {
            std::lock_guard lock(mutex);
            code = c;
        };
    }
    bool any() {
        std::lock_guard lock(mutex);
        return data || code;
    }
};

}  // namespace

TEST_F(CallSetUpTest, ASetUpCallThenTheVoiceLeavesFromThePortSignallingRegistered) {
    Received r;
    manager().startVoipWith("bob", r.dataReceiver(), r.errorReceiver());
    EXPECT_TRUE(platform::Application::shared().idleTimerDisabled);
    ASSERT_TRUE(eventually([&] { return r.any(); }));
    ASSERT_TRUE(r.data) << (r.code ? *r.code : 0);
    int port = bridge().voipLocalPort();
    ASSERT_GT(port, 0);
    auto registrations = relay_.signalRequests();
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].fromPort, port);
    EXPECT_EQ(registrations[0].strings, (std::vector<std::string>{"key", "alice", "session-1"}));

    ASSERT_TRUE(bridge().createAvLibLinkWithUserId("bob", "session-1", "127.0.0.1", relay_.port()));
    EXPECT_TRUE(bridge().running());
    EXPECT_EQ(VELK_Transport_LocalPort(), port);
    // The engine ticks in real time: voice frames reach the relay from the call's port.
    EXPECT_TRUE(eventually([&] { return relay_.direction(static_cast<std::uint16_t>(port)).received >= 4; }));
    EXPECT_EQ(bridge().setAudioMute(true), 0);
    EXPECT_EQ(bridge().setAudioMute(false), 0);
    EXPECT_EQ(bridge().SetLoudSpeakerEnable(true), 0);

    Received ended;
    manager().endVoipWith("bob", "session-1", ended.dataReceiver(), ended.errorReceiver());
    EXPECT_FALSE(platform::Application::shared().idleTimerDisabled);
    ASSERT_TRUE(eventually([&] { return ended.any(); }));
    EXPECT_EQ(ended.code, 200);
    auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].strings, (std::vector<std::string>{"end", "session-1", std::to_string(relay_.port())}));
    EXPECT_EQ(requests[1].fromPort, port + 10);
    EXPECT_EQ(bridge().UnInitAVSDK(), 0);
    EXPECT_FALSE(bridge().running());
}

// Without the messaging user a start tells its screen at once that nothing
// went out; an accept or an end with a missing input calls nothing.
TEST_F(CallSetUpTest, MissingInputsSendNothingAndAnEndStillTurnsTheIdleTimerBackOn) {
    Received started, r;
    TKVoipIdentity::shared().setCurrentUserId("");  // not connected yet
    manager().startVoipWith("bob", started.dataReceiver(), started.errorReceiver());
    EXPECT_EQ(started.code, voip::kSendFailed);
    EXPECT_FALSE(started.data);
    manager().acceptVoipWith("bob", "", "127.0.0.1", relay_.port(), server_.port(), r.dataReceiver(),
                             r.errorReceiver());
    EXPECT_FALSE(platform::Application::shared().idleTimerDisabled);
    platform::Application::shared().idleTimerDisabled = true;
    manager().endVoipWith("bob", "", r.dataReceiver(), r.errorReceiver());
    EXPECT_FALSE(platform::Application::shared().idleTimerDisabled);
    testsupport::endVoipSignalling();
    EXPECT_FALSE(r.any());
    EXPECT_EQ(navi_.requestCount(), 0u);
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_TRUE(relay_.signalRequests().empty());
}

TEST_F(CallSetUpTest, TheDeviceAddressIsWiFiThenCellularAndNeverError) {
    using platform::InterfaceAddress;
    struct Case {
        const char* what;
        std::optional<std::vector<InterfaceAddress>> list;
        std::string address;
    };
    const Case cases[] = {
        {"both", std::vector<InterfaceAddress>{{"pdp_ip0", "10.1.1.1"}, {"en0", "192.0.2.7"}}, "192.0.2.7"},
        {"cellular", std::vector<InterfaceAddress>{{"lo0", "127.0.0.1"}, {"pdp_ip0", "10.1.1.1"}}, "10.1.1.1"},
        {"neither", std::vector<InterfaceAddress>{{"lo0", "127.0.0.1"}}, "error"},
        {"unreadable", std::nullopt, "error"},
    };
    for (const Case& c : cases) {
        platform::NetworkInterfaces::setForTesting(c.list);
        EXPECT_EQ(TKAVLibCaller::getIPAddress(), c.address) << c.what;
    }
    // Without an address the transport binds any address and the voice goes out.
    bridge().setVoipLocalPort(0);
    ASSERT_TRUE(bridge().createAvLibLinkWithUserId("bob", "s", "127.0.0.1", relay_.port()));
    std::uint16_t port = VELK_Transport_LocalPort();
    ASSERT_NE(port, 0);
    EXPECT_TRUE(eventually([&] { return relay_.direction(port).received >= 2; }));
}

// A device on a network (the machine's own interface as its Wi-Fi) with the
// relay reached through another interface (here the loopback): alice's
// voice leaves from the address her registration came from, the address
// the relay is reached from, not from the Wi-Fi address; and the relay
// answers bob, whose socket is on the Wi-Fi address, where his datagrams
// come from. The voice then goes both ways.
TEST_F(CallSetUpTest, OnADeviceWithANetworkTheVoiceGoesBothWaysThroughTheRelay) {
    auto machine = testsupport::machineAddress();
    ASSERT_TRUE(machine) << testsupport::kNoMachineAddress;
    ASSERT_EQ(TKAVLibCaller::getIPAddress(), *machine);
    Received r;
    manager().startVoipWith("bob", r.dataReceiver(), r.errorReceiver());
    ASSERT_TRUE(eventually([&] { return r.any(); }));
    ASSERT_TRUE(r.data) << (r.code ? *r.code : 0);
    const auto alicePort = static_cast<std::uint16_t>(bridge().voipLocalPort());
    EXPECT_EQ(relay_.direction(alicePort).address, "127.0.0.1");  // the registration's
    ASSERT_TRUE(bridge().createAvLibLinkWithUserId("bob", "session-1", "127.0.0.1", relay_.port()));

    testsupport::UdpPeer bob(0, machine->c_str());
    bob.sendTo(relay_.port(), testsupport::SignalDatagram(0, {"key", "alice", "session-1"}));
    testsupport::UdpPeer::Bytes datagram;
    ASSERT_TRUE(bob.receive(&datagram)) << "the relay's answer to bob at " << *machine;
    EXPECT_EQ(datagram, testsupport::SignalDatagram(200, {}));
    // Alice's voice frames (RTP 0x01 or receiver reports 0x41) reach bob.
    bool heard = false;
    for (int i = 0; i < 50 && !heard && bob.receive(&datagram); ++i)
        heard = !datagram.empty() && (datagram[0] == 0x01 || datagram[0] == 0x41);
    EXPECT_TRUE(heard);
    EXPECT_EQ(relay_.direction(alicePort).address, "127.0.0.1") << "alice's voice leaves from another address";
    // Bob's reach alice.
    auto before = bridge().mediaDatagrams().accepted;
    bob.sendTo(relay_.port(), testsupport::UdpPeer::Bytes(40, 0x02));
    EXPECT_TRUE(eventually([&] { return bridge().mediaDatagrams().accepted > before; }));
    EXPECT_EQ(relay_.direction(bob.port()).address, *machine);
}

TEST_F(CallSetUpTest, AFailedStartTearsItselfDownAndATearDownWaitsForAStart) {
    int busy = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t length = sizeof a;
    getsockname(busy, reinterpret_cast<sockaddr*>(&a), &length);
    bridge().setVoipLocalPort(ntohs(a.sin_port));
    EXPECT_FALSE(bridge().createAvLibLinkWithUserId("bob", "s", "127.0.0.1", relay_.port()));
    EXPECT_FALSE(bridge().running());
    EXPECT_EQ(VELK_Audio_StartSendLocal(1), -1);  // no session left behind
    close(busy);
    EXPECT_FALSE(bridge().createAvLibLinkWithUserId("bob", "s", "127.0.0.1", 70000));

    // A hang-up while the voice path starts on a signalling thread.
    bridge().setVoipLocalPort(0);
    std::atomic<bool> started{false};
    std::thread start([&] { started = bridge().createAvLibLinkWithUserId("bob", "s", "127.0.0.1", relay_.port()); });
    bridge().UnInitAVSDK();
    start.join();
    bridge().UnInitAVSDK();
    EXPECT_FALSE(bridge().running());
    EXPECT_EQ(VELK_Audio_StartSendLocal(1), -1);
}

// The parent's mute chosen before the voice path runs is what it starts
// with (receiver reports go out, no voice); unmuted, the voice goes out. And
// nothing of the media layer reaches standard output while a path starts
// and ends.
TEST_F(CallSetUpTest, AMuteChosenBeforeTheStartIsAppliedAsThePathStarts) {
    bridge().resetSwitches();
    EXPECT_EQ(bridge().setAudioMute(true), 0);
    EXPECT_EQ(bridge().SetLoudSpeakerEnable(true), 0);
    EXPECT_TRUE(bridge().muted());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(bridge().createAvLibLinkWithUserId("bob", "s", "127.0.0.1", relay_.port()));
    auto port = VELK_Transport_LocalPort();
    ASSERT_TRUE(eventually([&] { return relay_.direction(port).received >= 2; }));
    EXPECT_EQ(relay_.direction(port).rtpReceived, 0);
    EXPECT_EQ(bridge().setAudioMute(false), 0);
    EXPECT_FALSE(bridge().muted());
    EXPECT_TRUE(bridge().loudSpeaker());
    EXPECT_TRUE(eventually([&] { return relay_.direction(port).rtpReceived > 0; }));
    bridge().UnInitAVSDK();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    bridge().resetSwitches();
    EXPECT_FALSE(bridge().muted());
    EXPECT_FALSE(bridge().loudSpeaker());
}

namespace {

// Two network namespaces joined by a virtual cable: the phone's, whose end
// has 192.168.7.2/24, and the relay's (192.168.7.1/24), made for one test
// and removed with it. Threads enter either with Enter(); the test's thread
// goes back to where it was when this is destroyed.
class PhoneAndRelayNamespaces {
public:
    PhoneAndRelayNamespaces() {
        const std::string id = std::to_string(getpid());
        phone_ = "zc-phone-" + id;
        relay_ = "zc-relay-" + id;
        phoneLink_ = "zcp" + id;
        const std::string relayLink = "zcr" + id;
        home_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        made_ = run("ip netns add " + phone_) && run("ip netns add " + relay_) &&
                run("ip link add " + phoneLink_ + " netns " + phone_ + " type veth peer name " + relayLink + " netns " +
                    relay_) &&
                run("ip -n " + phone_ + " link set lo up") && run("ip -n " + relay_ + " link set lo up") &&
                run("ip -n " + phone_ + " addr add 192.168.7.2/24 dev " + phoneLink_) &&
                run("ip -n " + relay_ + " addr add 192.168.7.1/24 dev " + relayLink) &&
                run("ip -n " + phone_ + " link set " + phoneLink_ + " up") &&
                run("ip -n " + relay_ + " link set " + relayLink + " up") && home_ >= 0;
    }
    ~PhoneAndRelayNamespaces() {
        if (home_ >= 0) {
            setns(home_, CLONE_NEWNET);
            close(home_);
        }
        run("ip netns del " + phone_);
        run("ip netns del " + relay_);
    }
    PhoneAndRelayNamespaces(const PhoneAndRelayNamespaces&) = delete;
    PhoneAndRelayNamespaces& operator=(const PhoneAndRelayNamespaces&) = delete;

    // Why the namespaces could not be made (empty: they were).
    std::string whyNot() const {
        return made_ ? "" : "cannot make network namespaces here (needs root and the ip command): " + failed_;
    }
    // The calling thread's sockets from now on are the phone's or the relay's.
    bool EnterPhone() { return Enter(phone_); }
    bool EnterRelay() { return Enter(relay_); }
    // The phone's address changes as a new lease would change it: the old
    // one goes, the new one (with its route) comes.
    bool MovePhoneTo(const std::string& address) {
        return run("ip -n " + phone_ + " addr flush dev " + phoneLink_) &&
               run("ip -n " + phone_ + " addr add " + address + "/24 dev " + phoneLink_);
    }

private:
    bool Enter(const std::string& name) {
        int fd = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        bool ok = fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0) close(fd);
        return ok;
    }
    bool run(const std::string& command) {
        if (std::system((command + " >/dev/null 2>&1").c_str()) == 0) return true;
        if (failed_.empty()) failed_ = "\"" + command + "\" failed";
        return false;
    }

    std::string phone_, relay_, phoneLink_, failed_;
    int home_ = -1;
    bool made_ = false;
};

}  // namespace

// The phone's address changes under a live call (192.168.7.2 replaced by
// 192.168.7.3, its route with it) while the relay stays reachable: the
// voice goes on leaving from the new address, the relay answers there, and
// the far end's datagrams reach the call again.
TEST_F(CallSetUpTest, ACallOutlivesAChangeOfTheDevicesAddress) {
    PhoneAndRelayNamespaces net;
    if (!net.whyNot().empty()) GTEST_SKIP() << net.whyNot();
    // The relay and the far end (bob, on the relay's machine) live in the
    // relay's namespace: their sockets are made by a thread that entered it.
    std::unique_ptr<testsupport::MediaRelayPeer> relay;
    std::unique_ptr<testsupport::UdpPeer> bob;
    std::thread([&] {
        if (!net.EnterRelay()) return;
        relay = std::make_unique<testsupport::MediaRelayPeer>("0.0.0.0");
        bob = std::make_unique<testsupport::UdpPeer>();
    }).join();
    ASSERT_TRUE(relay && bob);
    ASSERT_TRUE(net.EnterPhone());
    // The call's port: a free one of the phone's.
    std::uint16_t port = 0;
    {
        testsupport::UdpPeer probe(0, "0.0.0.0");
        port = probe.port();
    }
    relay->Pair(port, bob->port());
    bridge().setVoipLocalPort(port);
    ASSERT_TRUE(bridge().createAvLibLinkWithUserId("bob", "session-1", "192.168.7.1", relay->port()));
    auto reachesThePhone = [&] {
        const auto before = bridge().mediaDatagrams().accepted;
        return eventually([&] {
            bob->sendTo(relay->port(), testsupport::UdpPeer::Bytes(40, 0x02));
            return bridge().mediaDatagrams().accepted > before;
        });
    };
    ASSERT_TRUE(eventually([&] { return relay->direction(port).address == "192.168.7.2"; }));
    EXPECT_TRUE(reachesThePhone());

    ASSERT_TRUE(net.MovePhoneTo("192.168.7.3"));
    EXPECT_TRUE(eventually([&] { return relay->direction(port).address == "192.168.7.3"; }))
        << "the voice stopped leaving the phone: " << relay->direction(port).address;
    const int received = relay->direction(port).received;
    EXPECT_TRUE(eventually([&] { return relay->direction(port).received > received + 10; }));
    EXPECT_TRUE(reachesThePhone()) << "the far end's datagrams do not reach the phone at its new address";
    bridge().UnInitAVSDK();
}
