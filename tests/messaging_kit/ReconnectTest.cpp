// The kit keeps the messaging connection: the service going away and coming
// back on another address (a back-end restart), on the manual clock; texts
// that failed meanwhile are sent again from the chat screen.
#include <gtest/gtest.h>

#include "KitFixture.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/lib/TKTextMessage.h"
#include "platform/ui/Button.h"
#include "protocol-stack/Sockets/TmtpChannel.h"

using namespace kittest;

namespace {

class ReconnectTest : public KitTest {
protected:
    using State = TKIMClient::ConnectionState;

    // Connects alice through the facade, keeping the connection.
    void connectAlice() {
        TKIM::connectWithToken(
            "tok-a", [this](const std::string& user) { connected_.push_back(user); },
            [this](std::int64_t code) { errors_.push_back(code); });
        ASSERT_TRUE(runUntil([&] { return !connected_.empty(); }));
    }

    // The messaging service stops; another one starts on a new address and
    // the navigation names it (what a restarted back end does: its TMTP
    // server takes a free port).
    void restartService() {
        tmtp_.stop();
        ASSERT_TRUE(restarted_.start());
        restarted_.serveMessages(true);
        restarted_.setUserForToken("tok-a", "alice");
        restarted_.setUserForToken("tok-b", "bob");
        navi_.setServers("127.0.0.1:" + std::to_string(restarted_.port()),
                         "127.0.0.1:" + std::to_string(storage_.port()));
    }

    // Advances the clock in steps of `step` (running the main loop) until
    // `cond` holds or `maxSeconds` of clock time passed.
    bool tickMain(const std::function<bool()>& cond, double maxSeconds, double step = 0.25) {
        for (double t = 0; t <= maxSeconds; t += step) {
            if (runUntil(cond, 0.05)) return true;
            advance(step);
        }
        return runUntil(cond, 2);
    }

    static State state() { return TKIMClient::sharedTKIMClient().connectionState(); }

    // Texts published to bob on the restarted service.
    std::vector<std::string> publishedToBob() {
        std::vector<std::string> texts;
        for (auto& f : restarted_.framesOfType(3))
            if (f.target == "bob") texts.push_back(f.payload);
        return texts;
    }

    void TearDown() override {
        TKIM::sharedTKIM()->disconnect(false);
        KitTest::TearDown();
        restarted_.stop();
    }

    testsupport::TmtpPeer restarted_;
    std::vector<std::string> connected_;
    std::vector<std::int64_t> errors_;
};

bool anyContains(const std::vector<std::string>& texts, const std::string& part) {
    for (auto& t : texts)
        if (t.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

// The service goes away; the transport tries the old address and gives up;
// the facade connects again with back-off, the discovery cache pointing at
// the old address is dropped, and the new service is found. A text sent
// afterwards is delivered.
TEST_F(ReconnectTest, AfterTheServiceComesBackElsewhereTheKitConnectsAgainAndATextIsDelivered) {
    connectAlice();
    ASSERT_EQ(state(), State::Connected);
    restartService();
    ASSERT_TRUE(tickMain([&] { return connected_.size() == 2 && state() == State::Connected; }, 90))
        << "never connected again";
    EXPECT_TRUE(errors_.empty());

    auto screen = std::make_shared<TKChatViewController>();
    screen->currentTarget = "bob";
    screen->currentTargetName = "Bob";
    show(screen);
    ui.typeInto(*screen->inputField(), "after the restart");
    screen->inputField()->pressReturn();
    ASSERT_TRUE(tickMain([&] { return !screen->SendingCount(); }, 15));
    ASSERT_FALSE(screen->messages().empty());
    EXPECT_EQ(screen->messages().back()->sentStatus, TKSentStatusSent);
    EXPECT_TRUE(anyContains(publishedToBob(), "after the restart"));
}

// While the service is away a text fails and its row offers "重发"; tapping
// it once the service is back sends the same text again as a new message:
// the failed one leaves the list and the store, the new one is delivered.
// A send while offline asks for a connection at once, not at the next check.
TEST_F(ReconnectTest, ATextThatFailedWhileOfflineIsSentAgainFromItsRow) {
    connectAlice();
    auto screen = std::make_shared<TKChatViewController>();
    screen->currentTarget = "bob";
    screen->currentTargetName = "Bob";
    show(screen);

    // The service is gone and the library offline; the kit's next check is
    // seconds of clock time away.
    tmtp_.stop();
    TKIMClient::sharedTKIMClient().disconnect(false);
    ASSERT_TRUE(eventually([] { return tmtp_state::runningThreads() == 0; }));
    ASSERT_EQ(state(), State::Offline);
    ui.typeInto(*screen->inputField(), "while away");
    screen->inputField()->pressReturn();
    EXPECT_EQ(state(), State::Connecting) << "a send while offline connects at once";
    ASSERT_TRUE(tickMain([&] { return !screen->SendingCount(); }, 30));
    ASSERT_EQ(screen->messages().back()->sentStatus, TKSentStatusFailed);
    std::int64_t failedId = screen->messages().back()->messageId;
    auto failedRow = screen->conversionDataSource->chatCellRepository.back();
    ASSERT_FALSE(failedRow->msgStatusView->hidden) << "the row offers 重发\n" << ui.dump();

    // The service comes back elsewhere; the kit reconnects by itself.
    restartService();
    ASSERT_TRUE(tickMain([] { return state() == State::Connected; }, 90));

    ui.typeInto(*screen->inputField(), "draft");
    ASSERT_TRUE(ui.tap(failedRow->msgStatusView));
    ASSERT_TRUE(tickMain([&] { return !screen->SendingCount(); }, 15));
    EXPECT_TRUE(anyContains(publishedToBob(), "while away"));
    auto last = screen->messages().back();
    EXPECT_NE(last->messageId, failedId);
    EXPECT_EQ(last->sentStatus, TKSentStatusSent);
    for (auto& m : screen->messages()) EXPECT_NE(m->messageId, failedId);
    EXPECT_EQ(rows("content").size(), 1u) << "the failed message left the store";
    for (auto& row : screen->conversionDataSource->chatCellRepository) EXPECT_TRUE(row->msgStatusView->hidden);
    // The resent text took the field and emptied it.
    EXPECT_EQ(screen->inputField()->text, "");
}
