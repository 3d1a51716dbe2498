// The call screens drawn as the "shot" command draws them, and checked by
// their frames: nothing with content under the navigation bar, no text
// outside its view; the pictures are left in the temporary folder for a
// person to look at.
#include <gtest/gtest.h>

#include "FrameCheck.h"
#include "app/ScreenPicture.h"
#include "calls/AcceptVoipViewController.h"
#include "calls/CallVoipViewController.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/lib/TKVoipMessages.h"
#include "platform/AppHome.h"
#include "support/ScreenDriver.h"

namespace {

class CallScreensDrawTest : public testsupport::ScreenTest {
protected:
    void TearDown() override {
        TKKitUtility::setVoipRunning(false);
        ScreenTest::TearDown();
    }
    void check(const std::shared_ptr<platform::ViewController>& screen, const std::string& name,
               const std::vector<std::string>& texts) {
        auto window = makeWindow();
        window->setRootViewController(std::make_shared<platform::ViewController>());
        auto nav = std::make_shared<platform::NavigationController>(screen);
        window->rootViewController()->presentViewController(nav, false);
        runPending();
        for (const auto& text : texts) EXPECT_TRUE(ui.sees(text)) << name << ": " << text;
        std::string path = platform::fs_util::join(platform::AppHome::tmp(), name + ".png");
        EXPECT_EQ(ScreenPicture(platform::Inspector(window.get())).writePng(path), "") << name;
        for (auto& fault : apptest::frameFaults(*window)) ADD_FAILURE() << name << ": " << fault;
        RecordProperty(name, path);
        // The bar is black while the call shows and the application's blue once it leaves.
        EXPECT_EQ(barColour(*nav), (std::vector<std::uint8_t>{0, 0, 0})) << name;
        std::static_pointer_cast<VoipBaseViewController>(screen)->endVoipAndExit();
        ui.advance(1);
        EXPECT_EQ(barColour(*nav), (std::vector<std::uint8_t>{43, 132, 210})) << name;
    }
    static std::vector<std::uint8_t> barColour(platform::NavigationController& nav) {
        auto image = nav.navigationBar()->backgroundImage;
        if (!image || image->rgb().size() < 3) return {};
        return {image->rgb().begin(), image->rgb().begin() + 3};
    }
};

}  // namespace

TEST_F(CallScreensDrawTest, TheOutgoingAndTheIncomingScreenAreDrawnWhereTheirFramesSay) {
    auto outgoing = std::make_shared<CallVoipViewController>();
    outgoing->targetId = "bob";
    check(outgoing, "outgoing-call", {"正在呼叫中…", "静音", "免提", "结束"});
    auto call = std::make_shared<TKVoipCallMessage>();
    call->sessionId = "s";
    call->fromId = "bob";
    check(AcceptVoipViewController::forCall(call, "bob"), "incoming-call", {"来电话了", "应答", "结束"});
}
