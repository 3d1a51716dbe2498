// The terminal front end under a showing progress overlay: it holds the view
// it covers as an alert holds the screen (nothing beneath is numbered, a
// command on what it holds fails saying so, a script's command waits for it
// to go), while the navigation bar above stays free.
#include <gtest/gtest.h>

#include <sstream>

#include "app/TerminalFrontEnd.h"
#include "platform/ui/UI.h"
#include "support/ScreenDriver.h"
#include "tests/app/TerminalScreenTest.h"

using namespace platform;

namespace {

// A screen with a field and a button that counts its taps.
class Saving : public ViewController {
public:
    void viewDidLoad() override {
        title = "保存";
        field = make<TextField>(Rect(10, 10, 300, 30));
        field->placeholder = "备注";
        view()->addSubview(field);
        auto save = make<Button>(Rect(10, 60, 300, 44));
        save->setTitle("提交");
        save->addAction([this](Control&) { ++saves; }, TouchUpInside);
        view()->addSubview(save);
        hud = std::make_shared<ProgressHUD>(view());
        view()->addSubview(hud);
    }
    std::shared_ptr<TextField> field;
    std::shared_ptr<ProgressHUD> hud;
    int saves = 0;
};

// One row that reads as two texts, "王芳 | 收到，谢谢！", and counts its taps.
class OneAnswer : public TableViewDataSource, public TableViewDelegate {
public:
    int numberOfRows(TableView&, int) override { return 1; }
    std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath) override {
        auto cell = std::make_shared<TableViewCell>(CellStyle::Subtitle);
        cell->textLabel()->text = "王芳";
        cell->detailTextLabel()->text = "收到，谢谢！";
        return cell;
    }
    void didSelectRow(TableView&, IndexPath) override { ++taps; }
    int taps = 0;
};

class TerminalOverlayTest : public TerminalScreenTest {
protected:
    void SetUp() override {
        TerminalScreenTest::SetUp();
        saving_ = std::make_shared<Saving>();
        showInNavigation(std::make_shared<ViewController>(), saving_);
    }
    std::shared_ptr<Saving> saving_;
};

TEST_F(TerminalOverlayTest, NothingTheOverlayHoldsTakesACommandButTheBarStaysFree) {
    ASSERT_TRUE(fe_.execute("tap 提交"));
    EXPECT_EQ(saving_->saves, 1);
    saving_->hud->showWaiting("正在提交数据...");
    ui.run();
    const std::string screen = fe_.screenText();
    EXPECT_NE(screen.find("    提交\n"), std::string::npos) << "the texts beneath still read:\n" << screen;
    EXPECT_EQ(screen.find("<提交>"), std::string::npos) << "nothing beneath is numbered:\n" << screen;
    EXPECT_EQ(screen.find("field:"), std::string::npos) << screen;
    EXPECT_NE(screen.find("(overlay) 正在提交数据...\n"), std::string::npos) << screen;
    for (const char* command : {"tap 提交", "type 备注 明天交", "press 提交", "hold 提交"}) {
        out_.str("");
        EXPECT_FALSE(fe_.execute(command)) << command;
        EXPECT_NE(out_.str().find("! "), std::string::npos) << command;
        EXPECT_NE(out_.str().find("the overlay is showing: 正在提交数据..."), std::string::npos)
            << command << ": " << out_.str();
    }
    EXPECT_EQ(saving_->saves, 1);
    EXPECT_EQ(saving_->field->text, "");

    // A script's command waits for the overlay to go, then acts.
    saving_->hud->hide(true, 2.0);
    std::istringstream script("tap 提交\n");
    EXPECT_TRUE(fe_.runScript(script)) << out_.str();
    EXPECT_EQ(saving_->saves, 2);

    // Back goes on beneath a showing overlay: the bar is above the view it covers.
    saving_->hud->showWaiting("");
    ui.run();
    out_.str("");
    EXPECT_FALSE(fe_.execute("tap 提交"));
    EXPECT_NE(out_.str().find("! the overlay is showing: … (wait for it to go)"), std::string::npos) << out_.str();
    EXPECT_TRUE(fe_.execute("back")) << out_.str();
    EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

// Every command on what the overlay holds names the overlay, whether it
// names the item by the number it had before the overlay showed, by a
// row's texts or by what a picture button reads as.
TEST_F(TerminalOverlayTest, ACommandOnWhatTheOverlayHoldsNamesTheOverlayHoweverItNamesTheItem) {
    auto answers = std::make_shared<OneAnswer>();
    auto table = make<TableView>(Rect(0, 120, 320, 100));
    table->dataSource = answers;
    table->delegate = answers;
    saving_->view()->insertSubview(table, 0);
    auto music = make<Button>(Rect(10, 230, 44, 44));
    music->setImage(Image::named("music.png"));
    saving_->view()->insertSubview(music, 0);
    ui.run();
    auto numberOf = [&](const std::string& text) {
        for (auto& item : fe_.describe().items)
            if (item.text == text) return std::to_string(item.number);
        return std::string();
    };
    const std::string row = numberOf("王芳 | 收到，谢谢！"), save = numberOf("提交"), play = numberOf("背景音乐");
    ASSERT_FALSE(row.empty() || save.empty() || play.empty()) << fe_.screenText();

    saving_->hud->showWaiting("正在提交数据...");
    ui.run();
    for (const std::string& command : std::vector<std::string>{
             "press " + row, "press " + save, "hold " + save, "tap " + row, "tap 王芳 | 收到，谢谢！",
             "row 王芳 | 收到，谢谢！", "press 王芳 | 收到，谢谢！", "tap 背景音乐", "hold 背景音乐"}) {
        out_.str("");
        EXPECT_FALSE(fe_.execute(command)) << command;
        EXPECT_NE(out_.str().find("the overlay is showing: 正在提交数据... (wait for it to go)"), std::string::npos)
            << command << ": " << out_.str();
    }
    EXPECT_EQ(answers->taps, 0);
    EXPECT_EQ(saving_->saves, 0);

    // Gone, the row takes its tap by its texts again.
    saving_->hud->hide(false);
    ui.run();
    EXPECT_TRUE(fe_.execute("row 王芳 | 收到，谢谢！")) << out_.str();
    EXPECT_EQ(answers->taps, 1);
}

}  // namespace
