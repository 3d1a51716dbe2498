// How the screen reads as text: rows with inputs in them, views that take
// taps through a gesture, buttons whose title is a label on them, disabled
// buttons, hidden views and the overlay's spinner.
#include <gtest/gtest.h>

#include "platform/ui/Inspector.h"
#include "support/ScreenDriver.h"

using namespace platform;

namespace {

class FormRows : public TableViewDataSource {
public:
    std::shared_ptr<TextField> nameField = make<TextField>(Rect(100, 0, 200, 44));
    int photoTaps = 0;
    int numberOfRows(TableView&, int) override { return 2; }
    std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath ip) override {
        auto cell = std::make_shared<TableViewCell>(CellStyle::Default, "row" + std::to_string(ip.row));
        cell->textLabel()->text = ip.row == 0 ? "姓名" : "生日";
        if (ip.row == 0) {
            nameField->placeholder = "请输入名字";
            cell->contentView()->addSubview(nameField);
        } else {
            // Two pictures that take taps: only the one that names itself is an item.
            for (const char* label : {"王芳的头像", ""}) {
                auto picture = make<ImageView>(Rect(label[0] ? 200 : 250, 0, 44, 44));
                picture->accessibilityLabel = label;
                auto tap = std::make_shared<TapGestureRecognizer>();
                tap->addAction([this](GestureRecognizer&) { ++photoTaps; });
                picture->addGestureRecognizer(tap);
                cell->addSubview(picture);
            }
        }
        return cell;
    }
};

class ScreenDescriptionTest : public testsupport::ScreenTest {};

TEST_F(ScreenDescriptionTest, ReadsRowsGesturesLabelButtonsAndTheOverlay) {
    auto window = makeWindow();
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    auto view = root->view();

    auto rows = std::make_shared<FormRows>();
    auto table = make<TableView>(Rect(0, 0, 320, 100));
    table->dataSource = rows;
    view->addSubview(table);

    int tapped = 0;
    auto card = make<View>(Rect(0, 120, 320, 60));
    auto cardLabel = make<Label>(Rect(0, 0, 100, 20));
    cardLabel->text = "通知";
    card->addSubview(cardLabel);
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addAction([&](GestureRecognizer&) { ++tapped; });
    card->addGestureRecognizer(tap);
    view->addSubview(card);

    auto login = make<Button>(Rect(0, 200, 320, 44));
    auto loginLabel = make<Label>(Rect(0, 0, 320, 44));
    loginLabel->text = "登录";
    login->addSubview(loginLabel);
    int logins = 0;
    login->addAction([&](Control&) { ++logins; }, TouchUpInside);
    view->addSubview(login);

    auto off = make<Button>(Rect(0, 250, 100, 44));
    off->setTitle("发送");
    off->enabled = false;
    view->addSubview(off);
    auto hidden = make<Label>(Rect(0, 300, 100, 20));
    hidden->text = "看不见";
    hidden->hidden = true;
    view->addSubview(hidden);
    auto hud = ProgressHUD::showHUDAddedTo(view, false);
    ui.run();

    // The overlay holds the view it covers, as on the phone: what lies
    // beneath reads as texts and takes no touch until it goes.
    Inspector inspector;
    EXPECT_EQ(inspector.describeScreen().render(),
              "    姓名 | 请输入名字\n"
              "    (请输入名字)\n"
              "    生日\n"
              "    王芳的头像\n"
              "    通知\n"
              "    登录\n"
              "    发送\n"
              "(overlay) …\n");
    EXPECT_EQ(Inspector::inTheWayOf(*login), "the overlay is showing: … (wait for it to go)");
    EXPECT_FALSE(Inspector::tap(inspector.tapTarget("登录")));
    EXPECT_FALSE(Inspector::tapRow(*table, {0, 1}));
    EXPECT_FALSE(Inspector::typeInto(rows->nameField, "王丽"));
    EXPECT_EQ(logins, 0);
    EXPECT_EQ(rows->nameField->text, "");
    hud->labelText = "正在登录...";
    EXPECT_EQ(Inspector::inTheWayOf(*rows->nameField), "the overlay is showing: 正在登录... (wait for it to go)");
    hud->hide(false);
    ui.run();
    EXPECT_FALSE(Inspector::inTheWayOf(*login));

    EXPECT_EQ(inspector.describeScreen().render(),
              "[1] row: 姓名 | 请输入名字\n"
              "[2] field: (请输入名字)\n"
              "[3] row: 生日\n"
              "[4] <王芳的头像>\n"
              "[5] <通知>\n"
              "[6] <登录>\n"
              "[7] <发送> (disabled)\n");

    // A label on a button is tapped through the button; a gesture view by its text.
    EXPECT_TRUE(Inspector::tap(inspector.tapTarget("登录")));
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(Inspector::tap(inspector.tapTarget("通知")));
    EXPECT_EQ(tapped, 1);
    EXPECT_TRUE(Inspector::tap(inspector.describeScreen().item(4)->view));
    EXPECT_EQ(rows->photoTaps, 1);
    EXPECT_TRUE(Inspector::typeInto(inspector.describeScreen().item(2)->view, "王丽"));
    EXPECT_EQ(rows->nameField->text, "王丽");
    EXPECT_FALSE(Inspector::typeInto(card, "x"));
}

// Controls that show no text read as a user would understand them; what
// lies outside the window or a clipping scroll view is not read.
TEST_F(ScreenDescriptionTest, ControlsWithoutTextReadAsTheirLabelsStatesAndPictures) {
    auto window = makeWindow();
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    auto view = root->view();

    auto back = make<Button>(Rect(0, 0, 12, 21));
    back->setImage(Image::named("mk_back.png"));
    view->addSubview(back);
    auto unknown = make<Button>(Rect(20, 0, 30, 30));
    unknown->setImage(Image::named("mk_unknown"));
    view->addSubview(unknown);
    auto remember = make<Button>(Rect(0, 40, 100, 20));
    remember->setTitle("记住密码");
    remember->setImage(Image::named("checkbox_on"), StateSelected);
    remember->setSelected(true);
    view->addSubview(remember);
    auto music = make<Switch>(Rect(0, 70, 51, 31));
    view->addSubview(music);
    auto pages = make<PageControl>(Rect(0, 110, 100, 20));
    pages->numberOfPages = 4;
    pages->currentPage = 1;
    view->addSubview(pages);
    // A picture banner that a tap opens: its title is its accessibility label.
    auto banner = make<ImageView>(Rect(0, 140, 320, 100));
    banner->image = Image::named("banner_placeholder");
    banner->accessibilityLabel = "暑期夏令营报名";
    banner->addGestureRecognizer(std::make_shared<TapGestureRecognizer>());
    view->addSubview(banner);
    // A see-through button over the texts it opens.
    auto name = make<Label>(Rect(0, 250, 100, 20));
    name->text = "李小明";
    view->addSubview(name);
    auto header = make<Button>(Rect(0, 245, 320, 40));
    view->addSubview(header);
    // A button with only a background picture, and an empty text box: no
    // file or class name reaches the reader.
    auto blank = make<Button>(Rect(0, 290, 40, 30));
    blank->setBackgroundImage(Image::named("navigationbar_button_background.png"));
    blank->addAction([](Control&) {}, TouchUpInside);
    view->addSubview(blank);
    // An empty slot of a grid: it shows nothing and a tap does nothing.
    auto slot = make<Button>(Rect(260, 290, 40, 30));
    slot->backgroundColor = Color::whiteColor();
    slot->addSubview(make<ImageView>(Rect(0, 0, 40, 20)));
    slot->addSubview(make<Label>(Rect(0, 20, 40, 10)));
    view->addSubview(slot);
    view->addSubview(make<TextView>(Rect(50, 290, 200, 30)));
    // A pager's neighbouring page lies outside its clipping bounds.
    auto pager = make<ScrollView>(Rect(0, 300, 320, 50));
    auto next = make<Button>(Rect(320, 0, 320, 50));
    next->setTitle("下一页的按钮");
    pager->addSubview(next);
    view->addSubview(pager);
    auto below = make<Button>(Rect(0, 600, 320, 40));
    below->setTitle("窗口外");
    view->addSubview(below);
    ui.run();

    Inspector inspector;
    inspector.imageLabel = [](const std::string& image) { return image == "mk_back.png" ? "‹ 返回" : ""; };
    EXPECT_EQ(inspector.describeScreen().render(),
              "[1] <‹ 返回>\n"
              "[2] <(picture)>\n"
              "[3] <记住密码> (on)\n"
              "[4] <switch> (off)\n"
              "[5] <page 2 of 4>\n"
              "[6] <暑期夏令营报名>\n"
              "    李小明\n"
              "[7] <李小明>\n"
              "[8] <(button)>\n"
              "[9] field: (empty)\n");
    music->simulateToggle();
    remember->setSelected(false);
    std::string after = inspector.describeScreen().render();
    EXPECT_NE(after.find("[3] <记住密码> (off)\n[4] <switch> (on)\n"), std::string::npos) << after;
    // Under an action sheet they read as texts: only the sheet takes a finger.
    auto sheet = std::make_shared<ActionSheet>("", std::weak_ptr<ActionSheetDelegate>(), "取消", std::nullopt,
                                               std::vector<std::string>{"男", "女"});
    sheet->showInView(view);
    ui.run();
    EXPECT_EQ(inspector.describeScreen().render(),
              "    ‹ 返回\n"
              "    (picture)\n"
              "    记住密码\n"
              "    switch\n"
              "    page 2 of 4\n"
              "    暑期夏令营报名\n"
              "    李小明\n"
              "    李小明\n"
              "    (button)\n"
              "    (empty)\n"
              "(action sheet)\n"
              "    alert 1: 男\n"
              "    alert 2: 女\n"
              "    alert 3: 取消\n");
}

// A screen whose bar shows a title view instead of a title reads with it.
TEST_F(ScreenDescriptionTest, ATitleViewIsTheScreensTitle) {
    auto window = makeWindow();
    auto screen = std::make_shared<ViewController>();
    auto title = make<Label>(Rect(40, 0, 240, 44));
    title->text = "消息";
    screen->navigationItem().titleView = title;
    window->setRootViewController(std::make_shared<NavigationController>(screen));
    ui.run();
    EXPECT_EQ(Inspector().describeScreen().render(), "== 消息 ==\n");
}

// A row that shows pictures and no text reads as what the pictures show:
// the labels of those in sight (a pager's page, not its neighbours); a row
// that shows nothing but a separator line is a gap, no item.
TEST_F(ScreenDescriptionTest, RowsOfPicturesReadAsWhatTheyShow) {
    class PictureRows : public TableViewDataSource {
    public:
        int numberOfRows(TableView&, int) override { return 4; }
        std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath ip) override {
            auto cell = std::make_shared<TableViewCell>(CellStyle::Default, "row" + std::to_string(ip.row));
            auto picture = [&](Rect frame, const std::string& label) {
                auto p = make<ImageView>(frame);
                p->image = Image::named("banner_placeholder");
                p->accessibilityLabel = label;
                return p;
            };
            if (ip.row == 0) {
                // A pager showing its middle page.
                auto pager = make<ScrollView>(Rect(0, 0, 320, 44));
                const char* pages[] = {"第三张：运动会", "第一张：亲子阅读月", "第二张：夏令营"};
                for (int i = 0; i < 3; ++i) pager->addSubview(picture(Rect(320.0 * i, 0, 320, 44), pages[i]));
                pager->contentSize = Size{960, 44};
                pager->setContentOffset(Point{320, 0});
                cell->addSubview(pager);
            } else if (ip.row == 1) {
                cell->addSubview(picture(Rect(0, 43, 320, 1), ""));  // a separator line
            } else if (ip.row == 2) {
                cell->addSubview(picture(Rect(0, 0, 320, 44), ""));
            } else {
                cell->textLabel()->text = "地址";
                cell->addSubview(picture(Rect(0, 43, 320, 1), ""));
            }
            return cell;
        }
    };
    auto window = makeWindow();
    auto root = std::make_shared<ViewController>();
    window->setRootViewController(root);
    auto rows = std::make_shared<PictureRows>();
    auto table = make<TableView>(Rect(0, 0, 320, 400));
    table->dataSource = rows;
    root->view()->addSubview(table);
    ui.run();
    EXPECT_EQ(Inspector().describeScreen().render(),
              "[1] row: 第一张：亲子阅读月\n"
              "[2] row: (picture)\n"
              "[3] row: 地址\n");
}

}  // namespace
