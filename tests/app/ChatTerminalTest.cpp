// The chat at the terminal against the TMTP peer: a received text's links
// and telephone numbers are items of their own under its row, and a tap on
// one reaches the chat's link handling (a link opens, a number offers the
// call).
#include <gtest/gtest.h>

#include <sstream>

#include "app/TerminalFrontEnd.h"
#include "common/SANavigationController.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/lib/TKTextMessage.h"
#include "support/KitTest.h"

using namespace platform;

namespace {

class ChatTerminalTest : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_FALSE(connectKit("tok-a").empty());
    }
};

}  // namespace

TEST_F(ChatTerminalTest, AReceivedTextsLinksAndNumbersAreTappedByWhatTheyShow) {
    client().insertMessage(1, "bob", "bob",
                           TKTextMessage::messageWithContent("通知见 http://www.zorvo.cn/notice 有事请打 13800138000"));
    advance(1);
    auto chat = std::make_shared<TKChatViewController>();
    chat->currentTarget = "bob";
    chat->currentTargetName = "王芳";
    showInWindow<SANavigationController>(chat);
    std::ostringstream out;
    TerminalFrontEnd fe(out);
    fe.execute("wait 1");
    const std::string screen = fe.screenText();
    auto row = screen.find("row: bob: | 通知见 http://www.zorvo.cn/notice 有事请打 13800138000");
    auto link = screen.find("] <http://www.zorvo.cn/notice>\n");
    auto number = screen.find("] <13800138000>\n");
    ASSERT_NE(row, std::string::npos) << screen;
    ASSERT_NE(link, std::string::npos) << screen;
    ASSERT_NE(number, std::string::npos) << screen;
    EXPECT_LT(row, link);
    EXPECT_LT(link, number);

    EXPECT_TRUE(fe.execute("tap http://www.zorvo.cn/notice")) << out.str();
    EXPECT_EQ(Application::shared().openedURLs(), std::vector<std::string>{"http://www.zorvo.cn/notice"});
    EXPECT_TRUE(fe.execute("tap 13800138000")) << out.str();
    auto sheet = AlertBase::topmost();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title, "电话号码: 13800138000");
    EXPECT_TRUE(fe.execute("alert 呼叫"));
    EXPECT_EQ(Application::shared().openedURLs(),
              (std::vector<std::string>{"http://www.zorvo.cn/notice", "tel://13800138000"}));
}
