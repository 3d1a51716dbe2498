// The terminal front end on a small screen: what it prints and what its
// commands do, on the manual clock.
#include "app/TerminalFrontEnd.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/AppHome.h"
#include "platform/Dates.h"
#include "platform/RunLoop.h"
#include "platform/services/Camera.h"
#include "support/ScreenDriver.h"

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

class TerminalFrontEndTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        window_ = makeWindow();
        form_ = std::make_shared<Form>();
        nav_ = std::make_shared<NavigationController>(form_);
        window_->setRootViewController(nav_);
        ui.run();
    }
    std::ostringstream out_;
    TerminalFrontEnd fe_{out_};
    std::shared_ptr<Window> window_;
    std::shared_ptr<Form> form_;
    std::shared_ptr<NavigationController> nav_;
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
    EXPECT_TRUE(fe_.execute("type 1 00138000"));
    EXPECT_EQ(form_->phone->text, "13800138000");
    EXPECT_TRUE(fe_.execute("clear 1"));
    EXPECT_EQ(form_->phone->text, "");
    EXPECT_TRUE(fe_.execute("type \"请输入手机号\" 139 0000"));
    EXPECT_EQ(form_->phone->text, "139 0000");

    EXPECT_TRUE(fe_.execute("tap 提交"));
    EXPECT_EQ(testsupport::ScreenDriver::stack(*nav_), (std::vector<std::string>{"Form", "ClassList"}));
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

    std::istringstream good("back\nwait 1\nexpect 表单\nquit\ntap 提交\n");
    EXPECT_TRUE(fe_.runScript(good));
    EXPECT_TRUE(fe_.quitRequested());
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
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

}  // namespace
