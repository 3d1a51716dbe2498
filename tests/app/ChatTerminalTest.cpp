// The chat at the terminal against the TMTP peer: a received text's links
// and telephone numbers are items of their own under its row, and a tap on
// one reaches the chat's link handling (a link opens, a number offers the
// call), which the terminal tells; a voice message's row keeps its numbers
// while it plays.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "app/TerminalFrontEnd.h"
#include "common/SANavigationController.h"
#include "messaging/kit/TKChatViewController.h"
#include "messaging/kit/TKConversionDataSource.h"
#include "messaging/kit/TKMessageCell.h"
#include "messaging/kit/TKVoiceMessageCell.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "platform/AppHome.h"
#include "platform/services/AudioRecorder.h"
#include "support/KitTest.h"

using namespace platform;

namespace {

class ChatTerminalTest : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        TKVoiceMessageCell::resetPlaybackForTesting();
        ASSERT_FALSE(connectKit("tok-a").empty());
    }
    void TearDown() override {
        TKVoiceMessageCell::resetPlaybackForTesting();
        KitTest::TearDown();
    }
    // The chat with bob ("王芳") shown, and the front end's first listing of it.
    std::shared_ptr<TKChatViewController> openChat(TerminalFrontEnd& fe) {
        auto chat = std::make_shared<TKChatViewController>();
        chat->currentTarget = "bob";
        chat->currentTargetName = "王芳";
        showInWindow<SANavigationController>(chat);
        fe.execute("wait 1");
        return chat;
    }
    // A recording of a tone, `seconds` long, as the recorder writes it.
    std::string recordTone(double seconds) {
        AudioInput::useTone(440, 0.3);
        auto recorder = AudioRecorder::withURL(AppHome::tmp() + "/terminal-tone.caf", {}, nullptr);
        EXPECT_TRUE(recorder && recorder->record());
        advance(seconds);
        recorder->stop();
        std::ifstream in(recorder->url(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// A chat's message rows as the terminal lists them: each row's number and
// text, and the number of the <播放语音> listed under it (0 when none).
struct ListedRow {
    int number = 0;
    std::string text;
    int play = 0;
    bool operator==(const ListedRow&) const = default;
};
std::vector<ListedRow> listedRows(TerminalFrontEnd& fe) {
    std::vector<ListedRow> rows;
    for (auto& item : fe.describe().items) {
        if (item.kind == ScreenItem::Kind::Row)
            rows.push_back({item.number, item.text, 0});
        else if (!rows.empty() && item.text == "播放语音")
            rows.back().play = item.number;
    }
    return rows;
}
std::ostream& operator<<(std::ostream& out, const ListedRow& row) {
    return out << "[" << row.number << "] " << row.text << " <播放语音> [" << row.play << "]";
}

// The message each numbered row of the listing shows, by its number.
std::map<int, std::int64_t> messagesByNumber(TerminalFrontEnd& fe) {
    std::map<int, std::int64_t> out;
    for (auto& item : fe.describe().items)
        if (auto* cell = dynamic_cast<TKMessageCell*>(item.view.get());
            item.kind == ScreenItem::Kind::Row && cell && cell->messageItem)
            out[item.number] = cell->messageItem->messageId;
    return out;
}

}  // namespace

TEST_F(ChatTerminalTest, AReceivedTextsLinksAndNumbersAreTappedByWhatTheyShow) {
    client().insertMessage(1, "bob", "bob",
                           TKTextMessage::messageWithContent("通知见 http://www.zorvo.cn/notice 有事请打 13800138000"));
    advance(1);
    std::ostringstream out;
    TerminalFrontEnd fe(out);
    openChat(fe);
    const std::string screen = fe.screenText();
    auto row = screen.find("row: bob: | 通知见 http://www.zorvo.cn/notice 有事请打 13800138000");
    auto link = screen.find("] <http://www.zorvo.cn/notice>\n");
    auto number = screen.find("] <13800138000>\n");
    ASSERT_NE(row, std::string::npos) << screen;
    ASSERT_NE(link, std::string::npos) << screen;
    ASSERT_NE(number, std::string::npos) << screen;
    EXPECT_LT(row, link);
    EXPECT_LT(link, number);

    // The system here only records what it is asked to open: the terminal
    // says it, right after the command that asked.
    out.str("");
    EXPECT_TRUE(fe.execute("tap http://www.zorvo.cn/notice")) << out.str();
    EXPECT_EQ(Application::shared().openedURLs(), std::vector<std::string>{"http://www.zorvo.cn/notice"});
    EXPECT_EQ(out.str(), "(system) open http://www.zorvo.cn/notice\n");
    out.str("");
    EXPECT_TRUE(fe.execute("tap 13800138000")) << out.str();
    EXPECT_EQ(out.str(), "") << "the call is only offered";
    auto sheet = AlertBase::topmost();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title, "电话号码: 13800138000");
    EXPECT_TRUE(fe.execute("alert 呼叫"));
    EXPECT_EQ(Application::shared().openedURLs(),
              (std::vector<std::string>{"http://www.zorvo.cn/notice", "tel://13800138000"}));
    EXPECT_EQ(out.str(), "(system) call 13800138000\n");
    out.str("");
    EXPECT_TRUE(fe.execute("show"));
    EXPECT_EQ(out.str(), "") << "each is told once";
}

// A voice message's row reads "[语音 播放中]" while it plays: it keeps its
// number, and so does its <播放语音>, while it plays and after, beside rows
// alike (another of the same sender reading the same) and another sender's
// voice message that stay as they were.
TEST_F(ChatTerminalTest, AVoiceMessagesRowKeepsItsNumbersWhileItPlaysAndAfter) {
    for (const char* sender : {"alice", "alice", "alice", "bob"}) {
        client().insertMessage(1, "bob", sender, TKVoiceMessage::messageWithAudio(recordTone(2), 2));
        advance(1);
    }
    std::ostringstream out;
    TerminalFrontEnd fe(out);
    openChat(fe);
    const auto before = listedRows(fe);
    ASSERT_EQ(before.size(), 4u) << fe.screenText();
    EXPECT_EQ(before[1].text, "我: [语音] | 2''");
    EXPECT_EQ(before[2].text, before[1].text) << "rows alike";
    EXPECT_EQ(before[3].text, "bob: [语音 未听] | 2''");
    for (auto& row : before) ASSERT_NE(row.play, 0) << fe.screenText();

    // The first of the rows alike plays.
    ASSERT_TRUE(fe.execute("tap " + std::to_string(before[1].play))) << out.str();
    auto playing = before;
    playing[1].text = "我: [语音 播放中] | 2''";
    EXPECT_EQ(listedRows(fe), playing) << fe.screenText();

    ASSERT_TRUE(fe.execute("wait 3"));
    EXPECT_EQ(listedRows(fe), before) << fe.screenText();
}

// Eight answers that read alike, "bob: | 收到，谢谢！", each keep their own
// number while the chat scrolls through them and after a pull loads older
// messages above them: the number read from the screen long-presses, and
// deletes, the answer it was read beside.
TEST_F(ChatTerminalTest, AnswersThatReadAlikeKeepTheirOwnNumbersAsTheChatScrollsAndPulls) {
    for (int i = 0; i < 16; ++i) {
        if (i % 2 == 0)
            client().insertMessage(1, "bob", "alice",
                                   TKTextMessage::messageWithContent("第" + std::to_string(i) + "条通知"));
        else
            client().insertMessage(1, "bob", "bob", TKTextMessage::messageWithContent("收到，谢谢！"));
        advance(1);
    }
    std::ostringstream out;
    TerminalFrontEnd fe(out);
    auto chat = openChat(fe);
    auto& table = *chat->chatListTableView;
    // Every listing below: a number names one message, and a message has one number.
    std::map<int, std::int64_t> messageOf;
    std::map<std::int64_t, int> numberOf;
    auto look = [&](const std::string& when) {
        const auto shown = messagesByNumber(fe);
        EXPECT_FALSE(shown.empty()) << when;
        for (auto [number, message] : shown) {
            auto [m, newNumber] = messageOf.try_emplace(number, message);
            EXPECT_EQ(m->second, message) << when << ": [" << number << "] passed to another message\n"
                                          << fe.screenText();
            auto [n, newMessage] = numberOf.try_emplace(message, number);
            EXPECT_EQ(n->second, number) << when << ": a message took a new number\n" << fe.screenText();
        }
    };
    // From the bottom up and down again, a row at a time.
    auto scrollThrough = [&](const std::string& when) {
        const double bottom = table.contentOffset().y;
        for (double y = bottom; y > -40; y -= 40) {
            table.setContentOffset(Point{0, std::max(0.0, y)});
            look(when + " scrolled up");
        }
        for (double y = 0; y <= bottom; y += 40) {
            table.setContentOffset(Point{0, y});
            look(when + " scrolled down");
        }
        table.setContentOffset(Point{0, bottom});
    };
    look("opened");
    scrollThrough("before the pull");
    // An answer the parent reads before the pull: the second of the alike ones.
    std::int64_t read = 0;
    int readNumber = 0;
    int alike = 0;
    const auto atTheBottom = fe.describe();
    for (auto [message, number] : numberOf)
        if (auto* row = atTheBottom.item(number); row && row->text == "bob: | 收到，谢谢！" && ++alike == 2) {
            read = message;
            readNumber = number;
        }
    ASSERT_NE(read, 0) << fe.screenText();

    const std::size_t before = chat->conversionDataSource->chatDataRepository.size();
    table.setContentOffset(Point{0, 0});
    ASSERT_TRUE(fe.execute("pull")) << out.str();
    fe.execute("wait 1");
    ASSERT_GT(chat->conversionDataSource->chatDataRepository.size(), before) << "older messages loaded";
    look("pulled");
    scrollThrough("after the pull");
    ASSERT_EQ(numberOf[read], readNumber);

    // Scrolled to where it shows, the number read before deletes that answer.
    for (double y = 0; !fe.describe().item(readNumber); y += 40) {
        ASSERT_LT(y, table.contentSize.height) << "[" << readNumber << "] never shows";
        table.setContentOffset(Point{0, y});
    }
    const std::size_t held = chat->conversionDataSource->chatDataRepository.size();
    ASSERT_TRUE(fe.execute("press " + std::to_string(readNumber))) << out.str();
    ASSERT_TRUE(fe.execute("menu 删除")) << out.str();
    std::vector<std::int64_t> left;
    for (auto& message : chat->conversionDataSource->chatDataRepository) left.push_back(message->messageId);
    EXPECT_EQ(left.size(), held - 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), read), 0) << "the answer read beside [" << readNumber << "] went";
}
