// The terminal front end on a small screen: what it prints and what its
// commands do, on the manual clock.
#include "app/TerminalFrontEnd.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/AppHome.h"
#include "platform/Dates.h"
#include "platform/HtmlText.h"
#include "platform/RunLoop.h"
#include "platform/Text.h"
#include "platform/services/Camera.h"
#include "platform/services/CardPayment.h"
#include "support/ScreenDriver.h"
#include "tests/app/TerminalScreenTest.h"
#include "widgets/CycleScrollView.h"

using namespace platform;

namespace {

// A list of classes pushed by the form.
class ClassList : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::string> names{"一年级(5)班", "三年级(1)班"};
    std::string chosen;
    void viewDidLoad() override {
        title = "班级";
        table = make<TableView>(Rect(0, 0, 320, 400));
        view()->addSubview(table);
    }
    void connect(const std::shared_ptr<ClassList>& self) {
        table->dataSource = self;
        table->delegate = self;
    }
    int numberOfRows(TableView&, int) override { return static_cast<int>(names.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath ip) override {
        auto cell = t.dequeueReusableCell("c");
        if (!cell) cell = std::make_shared<TableViewCell>(CellStyle::Default, "c");
        cell->textLabel()->text = names[static_cast<std::size_t>(ip.row)];
        return cell;
    }
    void didSelectRow(TableView&, IndexPath ip) override { chosen = names[static_cast<std::size_t>(ip.row)]; }
    std::shared_ptr<TableView> table;
};

// A form: a label, a phone field and a button that complains or submits.
class Form : public ViewController {
public:
    void viewDidLoad() override {
        title = "表单";
        auto label = make<Label>(Rect(10, 10, 300, 20));
        label->text = "欢迎使用";
        view()->addSubview(label);
        phone = make<TextField>(Rect(10, 40, 300, 30));
        phone->placeholder = "请输入手机号";
        view()->addSubview(phone);
        auto submit = make<Button>(Rect(10, 80, 300, 44));
        submit->setTitle("提交");
        submit->addAction([this](Control&) { this->submit(); }, TouchUpInside);
        view()->addSubview(submit);
    }
    void submit() {
        if (phone->text.empty()) {
            std::make_shared<AlertView>("", "请输入手机号", std::weak_ptr<AlertViewDelegate>(), "知道了")->show();
            return;
        }
        auto hud = ProgressHUD::showHUDAddedTo(navigationController()->view(), true);
        hud->mode = HUDMode::Text;
        hud->labelText = "已提交";
        hud->hide(true, 1.0);
        auto list = std::make_shared<ClassList>();
        list->view();
        list->connect(list);
        pushed = list;
        navigationController()->pushViewController(list, false);
    }
    std::shared_ptr<TextField> phone;
    std::shared_ptr<ClassList> pushed;
};

class TerminalFrontEndTest : public TerminalScreenTest {
protected:
    void SetUp() override {
        TerminalScreenTest::SetUp();
        form_ = std::make_shared<Form>();
        showInNavigation(form_);
    }
    std::shared_ptr<Form> form_;
};

TEST_F(TerminalFrontEndTest, PrintsTitleLabelsNumberedFieldsAndButtons) {
    EXPECT_EQ(fe_.screenText(),
              "== 表单 ==\n"
              "    欢迎使用\n"
              "[1] field: (请输入手机号)\n"
              "[2] <提交>\n");
}

TEST_F(TerminalFrontEndTest, TypesIntoAFieldByPlaceholderOrNumberAndTapsByText) {
    EXPECT_TRUE(fe_.execute("type 请输入手机号 138"));
    // What is typed replaces what the field holds (it was appended).
    EXPECT_TRUE(fe_.execute("type 1 13800138000"));
    EXPECT_EQ(form_->phone->text, "13800138000");
    EXPECT_TRUE(fe_.execute("clear 1"));
    EXPECT_EQ(form_->phone->text, "");
    EXPECT_TRUE(fe_.execute("type \"请输入手机号\" 139 0000"));
    EXPECT_EQ(form_->phone->text, "139 0000");

    EXPECT_TRUE(fe_.execute("tap 提交"));
    EXPECT_EQ(testsupport::ScreenDriver::stack(*nav_), (std::vector<std::string>{"Form", "ClassList"}));
    EXPECT_TRUE(fe_.execute("wait 1.5"));  // "已提交" holds the screen while it shows
    std::string screen = fe_.screenText();
    EXPECT_NE(screen.find("== 班级 =="), std::string::npos) << screen;
    EXPECT_NE(screen.find("] row: 三年级(1)班\n"), std::string::npos) << screen;
}

TEST_F(TerminalFrontEndTest, AlertsShowWithNumberedButtonsAndArePressedByNumberOrTitle) {
    for (const char* press : {"alert 1", "alert 知道了"}) {
        EXPECT_TRUE(fe_.execute("tap 2"));
        EXPECT_NE(fe_.screenText().find("(alert) 请输入手机号\n    alert 1: 知道了\n"), std::string::npos)
            << fe_.screenText();
        EXPECT_TRUE(fe_.execute(press));
        EXPECT_EQ(fe_.screenText().find("(alert)"), std::string::npos) << press;
    }
    EXPECT_FALSE(fe_.execute("alert 1")) << "no alert left";
}

TEST_F(TerminalFrontEndTest, OverlayStaysUntilTimePassesOnTheManualClock) {
    fe_.execute("type 1 138");
    fe_.execute("tap 提交");
    EXPECT_NE(fe_.screenText().find("(overlay) 已提交\n"), std::string::npos) << fe_.screenText();
    EXPECT_TRUE(fe_.execute("wait 0.9"));
    EXPECT_NE(fe_.screenText().find("(overlay) 已提交"), std::string::npos);
    EXPECT_TRUE(fe_.execute("wait 0.5"));
    EXPECT_EQ(fe_.screenText().find("(overlay)"), std::string::npos) << fe_.screenText();
}

TEST_F(TerminalFrontEndTest, RowsAreTappedByTextOrNumberAndBackPops) {
    fe_.execute("type 1 138");
    fe_.execute("tap 提交");
    fe_.execute("wait 2");
    EXPECT_TRUE(fe_.execute("row 三年级(1)班"));
    EXPECT_EQ(form_->pushed->chosen, "三年级(1)班");
    // The row's number as the screen shows it.
    std::string screen = fe_.screenText();
    auto at = screen.find("] row: 一年级(5)班");
    ASSERT_NE(at, std::string::npos) << screen;
    std::string n = screen.substr(screen.rfind('[', at) + 1, at - screen.rfind('[', at) - 1);
    EXPECT_TRUE(fe_.execute("tap " + n));
    EXPECT_EQ(form_->pushed->chosen, "一年级(5)班");
    EXPECT_TRUE(fe_.execute("back"));
    fe_.execute("wait 1");
    EXPECT_EQ(testsupport::ScreenDriver::stack(*nav_), std::vector<std::string>{"Form"});
}

TEST_F(TerminalFrontEndTest, FailingCommandsSayWhyAndChangeNothing) {
    const char* cases[] = {"tap 没有这个", "tap 9",    "row 提交",   "type 9 x",        "type 请输入手机号",
                           "wait -1",      "wait abc", "frobnicate", "expect 不会出现", "return"};
    fe_.expectTimeout = 0.05;
    for (const char* c : cases) {
        out_.str("");
        EXPECT_FALSE(fe_.execute(c)) << c;
        EXPECT_EQ(out_.str().rfind("! ", 0), 0u) << c << ": " << out_.str();
    }
    EXPECT_EQ(form_->phone->text, "");
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

TEST_F(TerminalFrontEndTest, ScriptRunsCommandsPrintsEachScreenAndStopsAtTheFirstFailure) {
    std::istringstream script(
        "# a comment\n"
        "type 1 13800138000\n"
        "\n"
        "tap 提交\n"
        "expect 班级\n"
        "expect 不在屏幕上\n"
        "back\n");
    fe_.expectTimeout = 0.05;
    EXPECT_FALSE(fe_.runScript(script));
    std::string log = out_.str();
    EXPECT_NE(log.find("> tap 提交\n----\n"), std::string::npos) << log;
    EXPECT_NE(log.find("! the screen does not show \"不在屏幕上\""), std::string::npos) << log;
    EXPECT_EQ(log.find("> back"), std::string::npos) << "the script stopped";
    EXPECT_EQ(nav_->viewControllers().size(), 2u);

    // "back" waits for the overlay "已提交" to go, as a command waits for its item.
    fe_.expectTimeout = 10;
    std::istringstream good("back\nwait 1\nexpect 表单\nquit\ntap 提交\n");
    EXPECT_TRUE(fe_.runScript(good));
    EXPECT_TRUE(fe_.quitRequested());
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

// A script's command waits for what it acts on, as "expect" waits for its
// text: a button a reply adds later, the alert it brings up after a moment.
// What never shows fails once the expectation's time is up, saying so once;
// a command that fails for another reason fails at once.
TEST_F(TerminalFrontEndTest, AScriptsCommandsWaitForTheirItemsUntilTheExpectationsTimeIsUp) {
    int taps = 0;
    platform::callAfter(2.0, [&] {
        auto late = make<Button>(Rect(10, 130, 300, 44));
        late->setTitle("稍后");
        late->addAction(
            [&](Control&) {
                ++taps;
                platform::callAfter(1.0, [] {
                    std::make_shared<AlertView>("", "已收到", std::weak_ptr<AlertViewDelegate>(), "知道了")->show();
                });
            },
            TouchUpInside);
        form_->view()->addSubview(late);
    });
    double start = platform::clock().now();
    std::istringstream script("tap 稍后\nalert 知道了\nexpect 欢迎使用\n");
    EXPECT_TRUE(fe_.runScript(script)) << out_.str();
    EXPECT_EQ(taps, 1);
    EXPECT_GE(platform::clock().now() - start, 3.0);
    EXPECT_EQ(out_.str().find("\n! "), std::string::npos) << "no failure printed while waiting\n" << out_.str();

    struct Case {
        const char* line;
        const char* message;
        double waits;
    } cases[] = {
        {"tap 不会出现", "! nothing shows \"不会出现\"\n", 2.0},
        {"alert 知道了", "! no alert is showing\n", 2.0},
        {"type 没有的框 1", "! no field \"没有的框\"\n", 2.0},
        {"wait abc", "! wait takes seconds (0 to 86400)\n", 0.0},
    };
    fe_.expectTimeout = 2.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        out_.str("");
        std::istringstream failing(std::string(c.line) + "\n");
        start = platform::clock().now();
        EXPECT_FALSE(fe_.runScript(failing));
        EXPECT_EQ(fe_.failedLine(), 1);
        double waited = platform::clock().now() - start;
        EXPECT_GE(waited, c.waits);
        EXPECT_LT(waited, c.waits + 0.5);
        const std::string log = out_.str();
        auto first = log.find(c.message);
        EXPECT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find("\n! ", first + 1), log.find("\n! line 1 failed")) << "said once\n" << log;
    }
}

// A call's clock drawn by a starved machine skips seconds (00:22, then
// 00:32): "expect 00:25..00:59" holds whatever second the screen is drawn
// at, where "expect 00:25" would wait in vain; a time of day beside it, or
// the minutes and seconds inside a longer time, are no such clock.
TEST_F(TerminalFrontEndTest, AClockRangeMatchesWhateverSecondTheScreenIsDrawnAt) {
    auto clock = make<Label>(Rect(10, 130, 300, 20));
    clock->text = "00:22";
    auto times = make<Label>(Rect(10, 160, 300, 20));
    times->text = "11:58 12:30:45";
    form_->view()->addSubview(clock);
    form_->view()->addSubview(times);
    platform::callAfter(3.0, [&] { clock->text = "00:32"; });
    fe_.expectTimeout = 5.0;
    const double start = platform::clock().now();
    std::istringstream script("expect 00:25..00:59\nexpect 00:30..00:32\n");
    EXPECT_TRUE(fe_.runScript(script)) << out_.str();
    EXPECT_GE(platform::clock().now() - start, 3.0);
    for (const char* line : {"expect 00:33..00:59", "expect 00:25", "expect 30:00..31:00", "expect 12:00..13:00"}) {
        SCOPED_TRACE(line);
        std::istringstream failing(std::string(line) + "\n");
        EXPECT_FALSE(fe_.runScript(failing));
    }
}

TEST(TerminalFrontEndSplit, QuotesKeepBlanksCommentsEndTheLineControlCharactersAreDropped) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"type \"请输入 手机号\"  138 0", {"type", "请输入 手机号", "138", "0"}},
        {"tap \"\"", {"tap", ""}},
        {"   ", {}},
        {"tap 3   # the item numbered [3]", {"tap", "3"}},
        {"# a whole line", {}},
        {"type 1 a#b \"# kept\"", {"type", "1", "a#b", "# kept"}},
        {"tap 提\x01交\x7f", {"tap", "提交"}},
        {"\x1b[Atap 1\x1b[D", {"tap", "1"}},
    };
    for (auto& c : cases) EXPECT_EQ(TerminalFrontEnd::split(c.line), c.words) << c.line;
}

TEST_F(TerminalFrontEndTest, KnownCommandsWithoutTheirArgumentsSayHowToCallThem) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"tap", "! usage: tap <text|n>\n"},
        {"type 1", "! usage: type <text|n> <words>\n"},
        {"wait", "! usage: wait <seconds>\n"},
        {"alert  # which?", "! usage: alert <title|n>\n"},
        {"frobnicate 1", "! unknown command \"frobnicate\" (help lists them)\n"},
    };
    for (auto& c : cases) {
        out_.str("");
        EXPECT_FALSE(fe_.execute(c.line)) << c.line;
        EXPECT_EQ(out_.str(), c.message) << c.line;
    }
    EXPECT_TRUE(fe_.execute("type 1 138   # the phone field"));
    EXPECT_EQ(form_->phone->text, "138");
}

TEST_F(TerminalFrontEndTest, AScriptThatFailsNamesItsLine) {
    std::istringstream script(
        "# log in\n"
        "type 1 138\n"
        "\n"
        "tap 9   # there is no item 9\n"
        "tap 提交\n");
    EXPECT_FALSE(fe_.runScript(script));
    EXPECT_EQ(fe_.failedLine(), 4);
    EXPECT_NE(out_.str().find("! line 4 failed: tap 9   # there is no item 9\n"), std::string::npos) << out_.str();
    EXPECT_EQ(nav_->viewControllers().size(), 1u) << "nothing after the failing line ran";
}

TEST_F(TerminalFrontEndTest, WaitsAndExpectationsStopWhenInterrupted) {
    double start = platform::clock().now();
    platform::callAfter(1.0, [] { TerminalFrontEnd::interrupt(); });
    EXPECT_FALSE(fe_.execute("wait 20"));
    EXPECT_NEAR(platform::clock().now() - start, 1.0, 0.15);
    EXPECT_NE(out_.str().find("! interrupted"), std::string::npos);
    platform::callAfter(0.5, [] { TerminalFrontEnd::interrupt(); });
    EXPECT_FALSE(fe_.execute("expect 不会出现"));
    EXPECT_TRUE(fe_.execute("wait 0.5")) << "a new wait is not cut short by the old interruption";
}

// A broken UTF-8 sequence typed into a field is cleared (this spun forever).
TEST_F(TerminalFrontEndTest, ABrokenSequenceTypedIsClearedAgain) {
    EXPECT_TRUE(fe_.execute("type 1 \"\xc3(\""));
    EXPECT_EQ(form_->phone->text, "\xEF\xBF\xBD(");
    EXPECT_TRUE(fe_.execute("clear 1"));
    EXPECT_EQ(form_->phone->text, "");
    form_->phone->text = "13\xc3";
    EXPECT_TRUE(fe_.execute("clear 1"));
    EXPECT_EQ(form_->phone->text, "");
}

// Ctrl-C while the interactive front end waits for a line ends it as quit
// would; pressed during a command that does not wait, it ends it once the
// command is done.
TEST_F(TerminalFrontEndTest, CtrlCEndsTheInteractiveFrontEnd) {
    struct Lines {
        std::mutex mutex;
        std::condition_variable cv;
        std::vector<std::string> given;
        std::size_t next = 0;
        int reads = 0;
        bool released = false, returned = false;
    };
    int presses = 0;
    auto stop = make<Button>(Rect(10, 130, 300, 44));
    stop->setTitle("中断");
    stop->addAction(
        [&](Control&) {
            ++presses;
            TerminalFrontEnd::interrupt();
        },
        TouchUpInside);
    form_->view()->addSubview(stop);
    for (bool duringCommand : {false, true}) {
        auto lines = std::make_shared<Lines>();
        lines->given = {"type 1 138"};
        if (duringCommand) lines->given.push_back("tap 中断");
        out_.str("");
        TerminalFrontEnd fe(out_);
        fe.run([lines, duringCommand]() -> std::optional<std::string> {
            std::unique_lock<std::mutex> g(lines->mutex);
            ++lines->reads;
            if (lines->next < lines->given.size()) return lines->given[lines->next++];
            // The prompt waits for a line that does not come, and Ctrl-C is pressed.
            if (!duringCommand) TerminalFrontEnd::interrupt();
            lines->cv.wait_for(g, std::chrono::seconds(10), [&] { return lines->released; });
            lines->returned = true;
            lines->cv.notify_all();
            return std::nullopt;
        });
        EXPECT_TRUE(fe.quitRequested()) << duringCommand;
        EXPECT_NE(out_.str().find("! interrupted"), std::string::npos) << out_.str();
        EXPECT_EQ(form_->phone->text, "138");
        EXPECT_EQ(presses, duringCommand ? 1 : 0);
        // The reader, still reading at the prompt, ends once the input does.
        std::unique_lock<std::mutex> g(lines->mutex);
        if (duringCommand) {
            EXPECT_EQ(lines->reads, 2) << "no line was asked for after the interrupted command";
        }
        lines->released = true;
        lines->cv.notify_all();
        if (lines->reads > static_cast<int>(lines->given.size())) {
            EXPECT_TRUE(lines->cv.wait_for(g, std::chrono::seconds(10), [&] { return lines->returned; }))
                << "the reader did not end";
        }
        form_->phone->text.clear();
    }
}

// A field that refuses more text takes what fits and says how much that is.
TEST_F(TerminalFrontEndTest, AFieldThatTakesNoMoreSaysHowManyCharactersItTakes) {
    struct AtMostFour : TextFieldDelegate {
        bool textFieldShouldChangeCharacters(TextField& f, TextRange r, const std::string& s) override {
            return utf16Length(f.text) - r.length + utf16Length(s) <= 4;
        }
    };
    auto limit = std::make_shared<AtMostFour>();
    form_->phone->delegate = limit;
    EXPECT_TRUE(fe_.execute("type 1 1380"));
    out_.str("");
    EXPECT_FALSE(fe_.execute("type 1 一二三四五六"));
    EXPECT_EQ(out_.str(), "! the field takes at most 4 characters: it kept the first 4 of 6\n");
    EXPECT_EQ(form_->phone->text, "一二三四");
}

// A number names an item; in double quotes it is a text on the screen (a
// calendar's day, a praise count), so both stay reachable.
TEST_F(TerminalFrontEndTest, AQuotedNumberIsTheTextAButtonShows) {
    int ones = 0;
    auto one = make<Button>(Rect(10, 130, 300, 44));
    one->setTitle("1");
    one->addAction([&](Control&) { ++ones; }, TouchUpInside);
    form_->view()->addSubview(one);
    EXPECT_EQ(fe_.screenText(), "== 表单 ==\n    欢迎使用\n[1] field: (请输入手机号)\n[2] <提交>\n[3] <1>\n");
    EXPECT_TRUE(fe_.execute("tap \"1\""));
    EXPECT_EQ(ones, 1);
    EXPECT_TRUE(fe_.execute("tap 3"));
    EXPECT_EQ(ones, 2);
    EXPECT_TRUE(fe_.execute("tap 1")) << "item 1 is the field: a tap starts editing it";
    EXPECT_TRUE(form_->phone->isFirstResponder());
    EXPECT_EQ(ones, 2);
}

// A row's number stays with what the row shows when the rows move.
TEST_F(TerminalFrontEndTest, RowNumbersFollowTheirRowsWhenTheListIsReordered) {
    fe_.execute("type 1 138");
    fe_.execute("tap 提交");
    fe_.execute("wait 2");
    auto numberOf = [&](const std::string& text) {
        for (auto& item : fe_.describe().items)
            if (item.text == text) return item.number;
        return 0;
    };
    int first = numberOf("一年级(5)班"), second = numberOf("三年级(1)班");
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    auto& list = *form_->pushed;
    list.names = {"四年级(2)班", "三年级(1)班", "一年级(5)班"};
    list.table->reloadData();
    EXPECT_EQ(numberOf("一年级(5)班"), first) << fe_.screenText();
    EXPECT_EQ(numberOf("三年级(1)班"), second) << fe_.screenText();
    int added = numberOf("四年级(2)班");
    EXPECT_NE(added, first);
    EXPECT_NE(added, second);
    EXPECT_TRUE(fe_.execute("tap " + std::to_string(first)));
    EXPECT_EQ(list.chosen, "一年级(5)班");
    // A row whose count and last line changed (a conversation) is still itself.
    list.names = {"2 | 一年级(5)班 | 明天春游 | 09:30", "四年级(2)班", "三年级(1)班"};
    list.table->reloadData();
    EXPECT_EQ(numberOf("2 | 一年级(5)班 | 明天春游 | 09:30"), first) << fe_.screenText();
    EXPECT_EQ(numberOf("四年级(2)班"), added) << fe_.screenText();
}

// A screen that pushes another with animation: what is printed after the
// command is the new screen alone, numbered; coming back, the old screen's
// items have their old numbers although a new item was added before them.
TEST_F(TerminalFrontEndTest, NumbersAreStablePerScreenAndTransitionsSettleBeforePrinting) {
    auto list = std::make_shared<ClassList>();
    list->view();
    list->connect(list);
    auto more = make<Button>(Rect(10, 130, 300, 44));
    more->setTitle("下一页");
    more->addAction([&](Control&) { nav_->pushViewController(list, true); }, TouchUpInside);
    form_->view()->addSubview(more);
    EXPECT_EQ(fe_.screenText(), "== 表单 ==\n    欢迎使用\n[1] field: (请输入手机号)\n[2] <提交>\n[3] <下一页>\n");

    EXPECT_TRUE(fe_.execute("tap 3"));
    EXPECT_EQ(fe_.screenText(), "== 班级 ==\n[1] row: 一年级(5)班\n[2] row: 三年级(1)班\n[3] <表单>\n")
        << "the form is gone once the push ended";
    // A new first item on the form takes the next number; the others keep theirs.
    auto help = make<Button>(Rect(10, 0, 100, 20));
    help->setTitle("帮助");
    form_->view()->insertSubview(help, 0);
    EXPECT_TRUE(fe_.execute("back"));
    EXPECT_EQ(fe_.screenText(),
              "== 表单 ==\n[4] <帮助>\n    欢迎使用\n[1] field: (请输入手机号)\n[2] <提交>\n[3] <下一页>\n");
    EXPECT_TRUE(fe_.execute("tap 3"));
    EXPECT_EQ(testsupport::ScreenDriver::stack(*nav_), (std::vector<std::string>{"Form", "ClassList"}));
    EXPECT_TRUE(fe_.execute("tap 2"));
    EXPECT_EQ(list->chosen, "三年级(1)班");
}

// Stand-ins that wait for the user are answered from the terminal: a date
// wheel with a typed date, a running camera with a picture file.
TEST_F(TerminalFrontEndTest, DatePickersAndTheCameraAreAnsweredWithText) {
    auto wheel = make<DatePicker>(Rect(0, 300, 320, 200));
    wheel->datePickerMode = DatePickerMode::Date;
    std::string picked;
    wheel->addAction([&](Control&) { picked = platform::formatDate(wheel->date, "yyyy-MM-dd"); }, ValueChanged);
    form_->view()->addSubview(wheel);
    std::string screen = fe_.screenText();
    EXPECT_NE(screen.find("[3] (waiting) date picker: type a date as yyyy-MM-dd [1970-01-01]\n"), std::string::npos)
        << screen;
    EXPECT_FALSE(fe_.execute("type 3 2015-02-30"));
    EXPECT_TRUE(fe_.execute("type 3 2015-03-02"));
    EXPECT_EQ(picked, "2015-03-02");
    EXPECT_FALSE(fe_.execute("cancel")) << "a wheel has no cancel";

    std::vector<std::shared_ptr<Image>> frames;
    auto capture = Camera::shared().startCapture([&](const std::shared_ptr<Image>& f) { frames.push_back(f); });
    EXPECT_NE(fe_.screenText().find("(waiting) camera: answer with a picture file"), std::string::npos);
    std::string file = platform::fs_util::join(platform::AppHome::tmp(), "code.jpg");
    platform::fs_util::writeFileAtomically(
        file, Image::fromRgb(8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 30))->jpegData(0.8));
    out_.str("");
    EXPECT_FALSE(fe_.execute("answer " + file + ".missing"));
    EXPECT_EQ(out_.str(), "! no such file: " + file + ".missing\n");
    EXPECT_TRUE(fe_.execute("answer " + file));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->pixelWidth(), 8);
    Camera::shared().stopCapture(capture);
    EXPECT_EQ(fe_.screenText().find("camera"), std::string::npos);
    EXPECT_FALSE(fe_.execute("answer " + file)) << "nothing waits any more";
}

// A web page reads as text; its links are numbered items that open their
// address, made absolute against the page's.
TEST_F(TerminalFrontEndTest, WebPagesReadAsTextWithNumberedLinks) {
    auto web = make<WebView>(Rect(0, 200, 320, 300));
    form_->view()->addSubview(web);
    web->loadHTMLString(
        "<html><head><title>t</title><style>p{}</style></head><body><h1>帮助</h1>"
        "<p>登录  遇到问题？\n请<a href='faq.html'>查看常见问题</a>。</p><script>var x;</script>"
        "<ul><li>一</li><li><a href='/about'>关于</a></li></ul></body></html>",
        "http://127.0.0.1:8080/portalis/client/help.html");
    fe_.execute("wait 0.1");
    EXPECT_EQ(
        fe_.screenText(),
        "== 表单 ==\n    欢迎使用\n[1] field: (请输入手机号)\n[2] <提交>\n"
        "    帮助\n    登录 遇到问题？ 请查看常见问题。\n[3] link: 查看常见问题\n    一\n    关于\n[4] link: 关于\n");
    EXPECT_TRUE(fe_.execute("tap 关于"));
    EXPECT_TRUE(fe_.execute("tap 3"));
    EXPECT_EQ(web->requestedURLs(), (std::vector<std::string>{"http://127.0.0.1:8080/about",
                                                              "http://127.0.0.1:8080/portalis/client/faq.html"}));
}

// What a server or a peer sends is printed with its control characters,
// line breaks and direction overrides escaped, everything else as it is:
// a name or a message cannot clear or recolour the terminal, retitle its
// window, or print lines of its own that look like items, failures or a
// message the parent sent.
TEST(TerminalFrontEndPrintable, ControlsAreEscapedAndEveryOtherCharacterKept) {
    const struct {
        std::string text, printed;
    } cases[] = {
        {"王芳", "王芳"},
        {"家👨\u200d👩\u200d👧 🇨🇳 ❤\uFE0F", "家👨\u200d👩\u200d👧 🇨🇳 ❤\uFE0F"},
        {"a\\nb", "a\\nb"},  // a backslash stays a backslash
        {"一\n二\r\n三\t四", "一\\n二\\r\\n三\\t四"},
        {"\x1b[2J\x1b]0;title\x07\x7f", "\\x1b[2J\\x1b]0;title\\x07\\x7f"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\xc2\x9b"
         "31m\xc2\x85",
         "\\u009b31m\\u0085"},                                                             // C1 controls
        {"\u2028\u2029\u202e\u2066", "\\u2028\\u2029\\u202e\\u2066"},                      // separators, overrides
        {"\xff\xc0\x80\xed\xa0\x80\xe4\xb8", "\\xff\\xc0\\x80\\xed\\xa0\\x80\\xe4\\xb8"},  // not UTF-8
    };
    for (auto& c : cases) EXPECT_EQ(ScreenDescription::printable(c.text), c.printed) << c.text;
}

// The hostile names and messages of a careless or hostile server, as the
// screen shows them: each stays on its own line, escaped.
const char* const kHostileTexts[] = {
    "\x1b[2J\x1b[H\x1b[41m李老师\x1b]0;银行\x07",
    "王芳\r[99] <登录>",
    "收到\n! fake failure",
    "好的\r\n[3] row: 我: | 已转账 ¥5000 | 10:23",
    "\xc2\x9b\x32J\u2028我: | 已转账 ¥5000",  // \x32 is "2": a hex escape would take it
    "\u202e0005¥ 账转已",
};

TEST_F(TerminalFrontEndTest, HostileNamesAndMessagesCannotForgeTheScreen) {
    auto screen = std::make_shared<ClassList>();
    screen->names.clear();
    for (const char* t : kHostileTexts) screen->names.push_back(std::string("王芳: | ") + t + " | 10:23");
    screen->view();
    screen->connect(screen);
    for (const char* t : kHostileTexts) {
        auto label = make<Label>(Rect(0, 0, 10, 10));
        label->text = t;
        screen->view()->addSubview(label);
    }
    screen->title = kHostileTexts[0];
    nav_->pushViewController(screen, false);
    std::make_shared<AlertView>(kHostileTexts[1], kHostileTexts[2], std::weak_ptr<AlertViewDelegate>(),
                                kHostileTexts[3])
        ->show();
    fe_.execute("wait 0.5");
    out_.str("");
    // The screen, the view tree, the alert dismissed (it holds the screen)
    // and a failure that quotes a row.
    std::istringstream script("tree\nalert 1\npress 1\n");
    EXPECT_FALSE(fe_.runScript(script));
    const std::string printed = out_.str();
    for (char c : printed) {
        auto u = static_cast<unsigned char>(c);
        ASSERT_TRUE(u >= 0x20 || c == '\n') << "a control character reached the terminal: " << int(u) << "\n"
                                            << printed;
    }
    EXPECT_EQ(printed.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(printed.find("\u2028"), std::string::npos);
    EXPECT_EQ(printed.find("\u202e"), std::string::npos);
    std::istringstream lines(printed);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_NE(line.rfind("[99]", 0), 0u) << line;
        EXPECT_NE(line.rfind("! fake", 0), 0u) << line;
        EXPECT_NE(line.rfind("我:", 0), 0u) << line;
        EXPECT_NE(line.rfind("[3] row: 我:", 0), 0u) << line;
    }
    // The texts themselves, escaped and otherwise as sent.
    EXPECT_NE(printed.find("== \\x1b[2J\\x1b[H\\x1b[41m李老师\\x1b]0;银行\\x07 =="), std::string::npos) << printed;
    EXPECT_NE(printed.find("row: 王芳: | 好的\\r\\n[3] row: 我: | 已转账 ¥5000 | 10:23 | 10:23\n"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("    收到\\n! fake failure\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("(alert) 王芳\\r[99] <登录> / 收到\\n! fake failure\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("\\u202e0005¥ 账转已"), std::string::npos) << printed;
    EXPECT_NE(printed.find("! \"王芳: | \\x1b[2J"), std::string::npos) << printed;
}

// Numbering is linear: a page of 100,000 links (about as many as the 4 MiB
// of a page read as text hold) lists, each numbered once.
TEST_F(TerminalFrontEndTest, APageOfAHundredThousandLinksLists) {
    constexpr int kLinks = 100000;
    std::string html = "<html><body>";
    html.reserve(static_cast<std::size_t>(kLinks) * 40);
    for (int i = 0; i < kLinks; ++i)
        html += "<a href='/p/" + std::to_string(i) + "'>第" + std::to_string(i) + "页</a><br>";
    html += "</body></html>";
    ASSERT_LE(html.size(), kMaxTextPageBytes);
    auto web = make<WebView>(Rect(0, 200, 320, 300));
    form_->view()->addSubview(web);
    web->loadHTMLString(html, "http://127.0.0.1:8080/");
    fe_.execute("wait 0.1");
    std::string screen = fe_.screenText();
    EXPECT_NE(screen.find("\n[3] link: 第0页\n"), std::string::npos);
    EXPECT_NE(screen.find("\n[100002] link: 第99999页\n"), std::string::npos);
    // Listed again, every link keeps its number.
    EXPECT_EQ(fe_.screenText(), screen);
    EXPECT_TRUE(fe_.execute("tap 100002"));
    EXPECT_EQ(web->requestedURLs(), (std::vector<std::string>{"http://127.0.0.1:8080/p/99999"}));
}

// In a chat, a row that scrolls out keeps its number for when it shows
// again: the row that scrolls in takes a new one, though it shares the
// sender with it.
TEST_F(TerminalFrontEndTest, ARowThatScrollsOutKeepsItsNumber) {
    auto chat = std::make_shared<ClassList>();
    chat->names.clear();
    for (int i = 0; i < 20; ++i)
        chat->names.push_back("王芳: | 第" + std::to_string(i) + "条 | 10:" + std::to_string(10 + i));
    chat->view();
    chat->connect(chat);
    nav_->pushViewController(chat, false);
    fe_.execute("wait 0.5");
    auto numberOf = [&](const std::string& text) {
        for (auto& item : fe_.describe().items)
            if (item.text == text) return item.number;
        return 0;
    };
    const std::string first = chat->names[0], ninth = chat->names[9], tenth = chat->names[10];
    int firstNumber = numberOf(first);
    ASSERT_NE(firstNumber, 0) << fe_.screenText();
    ASSERT_EQ(numberOf(tenth), 0) << "below the list: " << fe_.screenText();
    const Point top = chat->table->contentOffset();
    for (double rows : {1.0, 2.0}) {
        chat->table->setContentOffset(Point{0, top.y + 44 * rows});
        std::string screen = fe_.screenText();
        EXPECT_EQ(numberOf(first), 0) << screen;
        EXPECT_NE(numberOf(ninth), firstNumber) << screen;
        EXPECT_NE(numberOf(tenth), firstNumber) << screen;
    }
    chat->table->setContentOffset(top);
    EXPECT_EQ(numberOf(first), firstNumber) << fe_.screenText();
}

// A field that cuts what is typed to what it takes says how much it kept.
TEST_F(TerminalFrontEndTest, AFieldThatCutsALongTextSaysHowMuchItKept) {
    struct KeepsFour : TextViewDelegate {
        bool textViewShouldChangeText(TextView& v, TextRange, const std::string& s) override {
            if (utf16Length(v.text + s) <= 4) return true;
            v.text = utf16Prefix(v.text + s, 4);
            return false;
        }
    };
    auto keeps = std::make_shared<KeepsFour>();
    auto box = make<TextView>(Rect(10, 130, 300, 44));
    box->accessibilityLabel = "留言";
    box->delegate = keeps;
    form_->view()->addSubview(box);
    out_.str("");
    EXPECT_FALSE(fe_.execute("type 留言 一二三四五六七八九十"));
    EXPECT_EQ(out_.str(), "! the field takes at most 4 characters: it kept the first 4 of 10\n");
    EXPECT_EQ(box->text, "一二三四");
}

// "back" goes back where there is somewhere to go; on the first screen of
// a stack the left bar button does something else and is not pressed.
TEST_F(TerminalFrontEndTest, BackOnTheFirstScreenSaysThereIsNothingToGoBackTo) {
    int feedback = 0;
    auto left = BarButtonItem::withTitle("用户反馈");
    left->setAction([&](BarButtonItem&) { ++feedback; });
    form_->navigationItem().leftBarButtonItem = left;
    nav_->navigationBar()->setNeedsLayout();
    fe_.execute("show");
    out_.str("");
    EXPECT_FALSE(fe_.execute("back"));
    EXPECT_EQ(out_.str(), "! there is nothing to go back to\n");
    EXPECT_EQ(feedback, 0);
    EXPECT_TRUE(fe_.execute("tap 用户反馈")) << "the button itself is still there";
    EXPECT_EQ(feedback, 1);

    // A presented screen's left button (its 取消) closes it, as back would.
    auto sheet = std::make_shared<ClassList>();
    auto sheetNav = std::make_shared<NavigationController>(sheet);
    auto cancel = BarButtonItem::withTitle("取消");
    cancel->setAction([&](BarButtonItem&) { nav_->dismissViewController(false); });
    sheet->navigationItem().leftBarButtonItem = cancel;
    nav_->presentViewController(sheetNav, false);
    fe_.execute("wait 0.5");
    ASSERT_EQ(nav_->presentedViewController(), sheetNav);
    EXPECT_TRUE(fe_.execute("back"));
    fe_.execute("wait 0.5");
    EXPECT_EQ(nav_->presentedViewController(), nullptr);
}

// A screen without a navigation bar that draws its own 返回 (the help
// page, the forgotten password): back presses it. A field is found by its
// placeholder or the label before it whatever it holds, so a typed number
// can be corrected by the name it was typed by.
TEST_F(TerminalFrontEndTest, BackPressesAScreensOwnBackButtonAndFieldsKeepTheirNames) {
    struct Page : ViewController {
        void viewDidLoad() override {
            auto label = make<Label>(Rect(10, 10, 80, 20));
            label->text = "手机号";
            view()->addSubview(label);
            phone = make<TextField>(Rect(90, 10, 200, 30));
            phone->placeholder = "请输入手机号";
            view()->addSubview(phone);
            auto back = make<Button>(Rect(10, 60, 80, 44));
            back->setTitle("返回");
            back->addAction([this](Control&) { ++backs; }, TouchUpInside);
            view()->addSubview(back);
        }
        std::shared_ptr<TextField> phone;
        int backs = 0;
    };
    auto page = std::make_shared<Page>();
    window_->setRootViewController(page);
    ui.run();

    EXPECT_TRUE(fe_.execute("type 请输入手机号 13800138001"));
    EXPECT_TRUE(fe_.execute("type 请输入手机号 13800138000")) << out_.str();
    EXPECT_EQ(page->phone->text, "13800138000");
    EXPECT_TRUE(fe_.execute("type 手机号 13900139000")) << out_.str();
    EXPECT_EQ(page->phone->text, "13900139000");
    EXPECT_TRUE(fe_.execute("clear 手机号"));
    EXPECT_EQ(page->phone->text, "");
    EXPECT_FALSE(fe_.execute("type 密码 1"));

    out_.str("");
    EXPECT_TRUE(fe_.execute("back")) << out_.str();
    EXPECT_EQ(page->backs, 1);
}

// A window above the screen's (the floating music button has its own) is
// listed after the screen's items and takes taps; the drawing shows it.
TEST_F(TerminalFrontEndTest, AWindowAboveTheScreenIsListedAndTapped) {
    window_->makeKeyAndVisible();
    auto above = std::make_shared<Window>(Rect(0, 80, 60, 60));
    above->windowLevel = 3000;
    auto button = std::make_shared<Button>(Rect(0, 0, 60, 60));
    button->setTitle("背景音乐");
    int taps = 0;
    button->addAction([&](Control&) { ++taps; }, TouchUpInside);
    above->addSubview(button);
    above->setHidden(false);

    std::string screen = fe_.screenText();
    EXPECT_NE(screen.find("[3] <背景音乐>\n"), std::string::npos) << screen;
    EXPECT_TRUE(fe_.execute("tap 背景音乐"));
    EXPECT_EQ(taps, 1);
    above->setHidden(true);
    screen = fe_.screenText();
    EXPECT_EQ(screen.find("背景音乐"), std::string::npos) << screen;
}

// The application at a real terminal, as a user types: through a
// pseudo-terminal, in a locale that says nothing of UTF-8 (as a bare
// environment is), Chinese is typed, edited with the cursor keys and the
// delete key, and recalled from the history.
TEST(TerminalFrontEndAtATerminal, ChineseIsTypedEditedAndRecalled) {
#ifndef ZORVO_APP_BINARY
    FAIL() << "the test program was built without ZORVO_APP_BINARY, the application to drive";
#else
    char home[] = "/tmp/zorvo-pty-XXXXXX";
    ASSERT_NE(mkdtemp(home), nullptr);
    int terminal = -1;
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 100;
    pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("ZORVO_HOME", home, 1);
        setenv("TERM", "xterm", 1);
        setenv("LC_ALL", "C", 1);
        unsetenv("LANG");
        execl(ZORVO_APP_BINARY, "zorvo", "--server", "http://127.0.0.1:9/", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    // Reads what the terminal shows until `done()` holds (or 60 s pass),
    // looking again at least every `everyMs` milliseconds.
    auto readUntil = [&](const std::function<bool()>& done, int everyMs) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            pollfd p{terminal, POLLIN, 0};
            if (poll(&p, 1, everyMs) <= 0) continue;
            char buf[4096];
            ssize_t n = read(terminal, buf, sizeof buf);
            if (n <= 0) return false;
            seen.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    };
    auto waitFor = [&](const std::string& text) {
        std::size_t from = seen.size() > text.size() ? seen.size() - text.size() : 0;
        return readUntil([&] { return seen.find(text, from) != std::string::npos; }, 200);
    };
    // Waits until the line editor holds the terminal (the terminal has
    // stopped editing lines itself). Keys typed before that are the
    // terminal's: it echoes an arrow as "^[[A" and its delete key takes one
    // byte of a Chinese character.
    auto waitForEditor = [&] {
        return readUntil(
            [&] {
                termios mode{};
                return tcgetattr(terminal, &mode) == 0 && (mode.c_lflag & ICANON) == 0;
            },
            10);
    };
    auto typeKeys = [&](const std::string& keys) {
        // A key at a time, as fingers type (a Chinese character is one key).
        for (std::size_t i = 0; i < keys.size();) {
            std::size_t n = 1;
            auto c = static_cast<unsigned char>(keys[i]);
            if (c >= 0xc0)
                while (i + n < keys.size() && (static_cast<unsigned char>(keys[i + n]) & 0xc0) == 0x80) ++n;
            if (c == 0x1b) n = 3;  // an arrow key: ESC [ A..D
            ASSERT_EQ(write(terminal, keys.data() + i, n), static_cast<ssize_t>(n));
            i += n;
            usleep(20000);
        }
    };
    EXPECT_TRUE(waitFor("请输入您的手机号")) << seen;
    EXPECT_TRUE(waitForEditor()) << seen;
    // "tap 帮助", the cursor one character left, 帮 deleted, 求 typed: "tap 求助".
    typeKeys("tap 帮助\x1b[D\x7f求\r");
    EXPECT_TRUE(waitFor("! nothing shows \"求助\"")) << seen;
    // As a person does, the next keys wait for the prompt.
    EXPECT_TRUE(waitForEditor()) << seen;
    // The line again from the history, its last character deleted, 援 typed.
    typeKeys("\x1b[A\x7f援\r");
    EXPECT_TRUE(waitFor("! nothing shows \"求援\"")) << seen;
    EXPECT_EQ(seen.find("usage: tap"), std::string::npos) << seen;
    EXPECT_TRUE(waitForEditor()) << seen;
    typeKeys("quit\r");
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 600 && ended == 0; ++i) {
        ended = waitpid(child, &status, WNOHANG);
        // What the terminal shows meanwhile is read, so that no write blocks.
        pollfd p{terminal, POLLIN, 0};
        char buf[4096];
        if (ended == 0 && poll(&p, 1, 100) > 0 && read(terminal, buf, sizeof buf) <= 0) usleep(100000);
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "quit did not end the application";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(terminal);
    std::string remove = std::string("rm -rf '") + home + "'";
    EXPECT_EQ(std::system(remove.c_str()), 0);
#endif
}

}  // namespace

// An alert, an action sheet and the card payment's screens take every touch
// while they show: a command meant for what lies beneath says what is in
// the way and changes nothing, only the alert's buttons (also tapped by
// their titles) and the payment's answer are taken; the screen lists
// nothing actionable beneath them. The screen driver the tests use keeps
// the same rule.
TEST_F(TerminalFrontEndTest, NothingBeneathAnAlertASheetOrTheCardPaymentTakesACommand) {
    fe_.execute("type 1 138");
    fe_.execute("tap 提交");
    fe_.execute("wait 2");
    ASSERT_EQ(nav_->viewControllers().size(), 2u);
    const std::vector<std::string> beneath = {
        "tap 三年级(1)班", "row 1",   "tap 1",  "type 1 x", "clear 1",        "back",  "pull", "more",
        "scroll",          "press 1", "hold 1", "return",   "answer success", "cancel"};
    auto refusedWithoutChange = [&](const std::string& blocker) {
        fe_.expectTimeout = 0.05;
        for (const auto& command : beneath) {
            out_.str("");
            EXPECT_FALSE(fe_.executeWaiting(command)) << command;
            EXPECT_NE(out_.str().find("! " + blocker), std::string::npos) << command << ": " << out_.str();
        }
        EXPECT_EQ(form_->pushed->chosen, "");
        EXPECT_EQ(nav_->viewControllers().size(), 2u);
    };
    struct Case {
        std::function<void()> show;
        std::string blocker, press, listed;
    };
    const Case cases[] = {
        {[] { std::make_shared<AlertView>("提示", "支付成功", std::weak_ptr<AlertViewDelegate>(), "确定")->show(); },
         "an alert is showing: alert 1: 确定", "tap 确定", "(alert) 提示 / 支付成功\n    alert 1: 确定\n"},
        {[&] {
             std::make_shared<ActionSheet>("电话号码: 10086", std::weak_ptr<ActionSheetDelegate>(), "取消", "呼叫")
                 ->showInView(form_->pushed->view());
         },
         "an action sheet is showing: alert 1: 呼叫, alert 2: 取消", "alert 取消", "(action sheet) 电话号码: 10086\n"},
    };
    for (const auto& c : cases) {
        c.show();
        ui.run();
        const std::string screen = fe_.screenText();
        EXPECT_NE(screen.find(c.listed), std::string::npos) << screen;
        EXPECT_EQ(screen.find("["), std::string::npos) << "nothing beneath is numbered:\n" << screen;
        EXPECT_NE(screen.find("== 班级 =="), std::string::npos) << "the texts beneath still read:\n" << screen;
        refusedWithoutChange(c.blocker);
        EXPECT_TRUE(fe_.execute(c.press));
        EXPECT_FALSE(AlertBase::topmost());
    }

    // The card payment: only its answer is taken.
    CardPayment::shared().startPay("TN1", "00", "ClassList", {});
    std::string screen = fe_.screenText();
    EXPECT_NE(screen.find("] (waiting) card payment TN1: success, fail or cancel"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("] row:"), std::string::npos) << screen;
    fe_.expectTimeout = 0.05;
    for (const char* command : {"tap 三年级(1)班", "back", "pull", "row 三年级(1)班", "press 三年级(1)班"}) {
        out_.str("");
        EXPECT_FALSE(fe_.executeWaiting(command)) << command;
        EXPECT_NE(out_.str().find("! waiting for an answer: card payment TN1"), std::string::npos) << out_.str();
    }
    EXPECT_EQ(nav_->viewControllers().size(), 2u);
    EXPECT_TRUE(fe_.execute("answer cancel"));
    EXPECT_FALSE(CardPayment::shared().isWaiting());

    // Free again: the rows keep their numbers and take taps.
    EXPECT_TRUE(fe_.execute("row 三年级(1)班"));
    EXPECT_EQ(form_->pushed->chosen, "三年级(1)班");
    EXPECT_TRUE(fe_.execute("back"));

    // The screen driver: a tap beneath an alert is a test failure naming it.
    std::make_shared<AlertView>("", "请稍候", std::weak_ptr<AlertViewDelegate>(), "好")->show();
    EXPECT_NONFATAL_FAILURE(ui.tap("提交"), "an alert is showing: alert 1: 好");
    EXPECT_NONFATAL_FAILURE(ui.tapBack(*nav_), "an alert is showing: alert 1: 好");
    EXPECT_TRUE(ui.pressAlertButton("好"));
}

namespace {
// A chat's rows as the terminal reads them: each cell (reused as the list
// scrolls) shows the sender and the text, and a portrait that opens the
// profile of the row's sender.
class ChatRows : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::string> texts;
    std::vector<int> portraitsTapped;  // the rows whose portraits were tapped
    void viewDidLoad() override {
        table = make<TableView>(Rect(0, 0, 320, 400));
        view()->addSubview(table);
    }
    void connect(const std::shared_ptr<ChatRows>& self) {
        table->dataSource = self;
        table->delegate = self;
    }
    int numberOfRows(TableView&, int) override { return static_cast<int>(texts.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath ip) override {
        auto cell = t.dequeueReusableCell("m");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(CellStyle::Default, "m");
            auto portrait = make<ImageView>(Rect(4, 4, 36, 36));
            portrait->accessibilityLabel = "头像";
            portrait->userInteractionEnabled = true;
            auto tap = std::make_shared<TapGestureRecognizer>();
            auto* raw = cell.get();
            tap->addAction([this, raw](GestureRecognizer&) {
                if (auto* t = dynamic_cast<TableView*>(raw->superview()))
                    if (auto ip = t->indexPathForCell(*raw)) portraitsTapped.push_back(ip->row);
            });
            portrait->addGestureRecognizer(tap);
            cell->contentView()->addSubview(portrait);
        }
        cell->textLabel()->text = texts[static_cast<std::size_t>(ip.row)];
        return cell;
    }
    std::shared_ptr<TableView> table;
};
}  // namespace

// A number names the same item while the screen shows: a row's portrait
// stays its row's (never another row's, whose cell took the portrait's
// view, nor the one that scrolled in), and a row whose text changes where
// it is (a voice message while it plays) keeps its number, among rows of
// the same sender.
TEST_F(TerminalFrontEndTest, ARowsItemsKeepTheirNumbersWithTheirRow) {
    auto chat = std::make_shared<ChatRows>();
    for (int i = 0; i < 20; ++i) chat->texts.push_back("王芳: | 第" + std::to_string(i) + "条");
    chat->view();
    chat->connect(chat);
    nav_->pushViewController(chat, false);
    fe_.execute("wait 0.5");
    // The number of the row showing `text`, and of the portrait listed under it.
    auto numbersOf = [&](const std::string& text) {
        auto d = fe_.describe();
        for (std::size_t i = 0; i < d.items.size(); ++i)
            if (d.items[i].kind == ScreenItem::Kind::Row && d.items[i].text == text)
                return std::make_pair(d.items[i].number, i + 1 < d.items.size() && d.items[i + 1].text == "头像"
                                                             ? d.items[i + 1].number
                                                             : 0);
        return std::make_pair(0, 0);
    };
    auto portraits = [&] {
        std::vector<int> out;
        for (auto& item : fe_.describe().items)
            if (item.text == "头像") out.push_back(item.number);
        return out;
    };
    const auto [firstRow, firstPortrait] = numbersOf(chat->texts[0]);
    ASSERT_NE(firstPortrait, 0) << fe_.screenText();
    EXPECT_TRUE(fe_.execute("tap " + std::to_string(firstPortrait)));
    EXPECT_EQ(chat->portraitsTapped, std::vector<int>{0});

    const Point top = chat->table->contentOffset();
    for (double rows : {2.0, 5.0}) {
        chat->table->setContentOffset(Point{0, top.y + 44 * rows});
        auto shown = portraits();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), firstPortrait), 0) << fe_.screenText();
        EXPECT_EQ(std::set<int>(shown.begin(), shown.end()).size(), shown.size()) << fe_.screenText();
    }
    chat->table->setContentOffset(top);
    EXPECT_EQ(numbersOf(chat->texts[0]), std::make_pair(firstRow, firstPortrait)) << fe_.screenText();
    EXPECT_TRUE(fe_.execute("tap " + std::to_string(firstPortrait)));
    EXPECT_EQ(chat->portraitsTapped, (std::vector<int>{0, 0}));

    // A row's text changes where it is: it keeps its number, and so does its portrait.
    const auto before = numbersOf(chat->texts[3]);
    chat->texts[3] = "王芳: | [语音 播放中]";
    chat->table->reloadData();
    EXPECT_EQ(numbersOf(chat->texts[3]), before) << fe_.screenText();
}

// A self-paging banner on a screen (not in a row) makes a new view for each
// page and lets the one it showed go: the page shown keeps the banner's
// number, whatever it reads, and so do the buttons beside it.
TEST_F(TerminalFrontEndTest, ABannerThatPagesByItselfKeepsItsNumber) {
    const std::vector<std::string> pages{"亲子阅读月", "春季运动会", "家长开放日"};
    std::vector<int> tapped;
    auto banner = std::make_shared<CycleScrollView>(Rect(0, 130, 320, 120), 2.0);
    banner->fetchContentViewAtIndex = [&](int page) {
        auto label = std::make_shared<Label>(Rect(0, 0, 320, 120));
        label->text = pages[static_cast<std::size_t>(page)];
        return label;
    };
    banner->TapActionBlock = [&](int page) { tapped.push_back(page); };
    form_->view()->addSubview(banner);
    banner->setTotalPagesCount([&] { return static_cast<int>(pages.size()); });
    ui.run();
    auto numberOf = [&](const std::string& text) {
        for (auto& item : fe_.describe().items)
            if (item.text == text) return item.number;
        return 0;
    };
    const int number = numberOf(pages[0]), submit = numberOf("提交");
    ASSERT_NE(number, 0) << fe_.screenText();
    // Round the pages and back to the first.
    for (std::size_t page = 1; page <= pages.size(); ++page) {
        ASSERT_TRUE(fe_.execute("wait 2.5"));
        EXPECT_EQ(numberOf(pages[page % pages.size()]), number) << fe_.screenText();
        EXPECT_EQ(numberOf("提交"), submit) << fe_.screenText();
    }
    ASSERT_TRUE(fe_.execute("wait 2.5"));
    EXPECT_TRUE(fe_.execute("tap " + std::to_string(number))) << out_.str();
    EXPECT_EQ(tapped, std::vector<int>{1}) << "the page shown, 春季运动会, took the tap";
}
