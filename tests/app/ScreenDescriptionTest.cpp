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
    int numberOfRows(TableView&, int) override { return 2; }
    std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath ip) override {
        auto cell = std::make_shared<TableViewCell>(CellStyle::Default, "row" + std::to_string(ip.row));
        cell->textLabel()->text = ip.row == 0 ? "姓名" : "生日";
        if (ip.row == 0) {
            nameField->placeholder = "请输入名字";
            cell->contentView()->addSubview(nameField);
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
    ProgressHUD::showHUDAddedTo(view, false);
    ui.run();

    Inspector inspector;
    EXPECT_EQ(inspector.describeScreen().render(),
              "[1] row: 姓名 | 请输入名字\n"
              "[2] field: (请输入名字)\n"
              "[3] row: 生日\n"
              "[4] <通知>\n"
              "[5] <登录>\n"
              "[6] <发送> (disabled)\n"
              "(overlay) …\n");

    // A label on a button is tapped through the button; a gesture view by its text.
    EXPECT_TRUE(Inspector::tap(inspector.tapTarget("登录")));
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(Inspector::tap(inspector.tapTarget("通知")));
    EXPECT_EQ(tapped, 1);
    EXPECT_TRUE(Inspector::typeInto(inspector.describeScreen().item(2)->view, "王丽"));
    EXPECT_EQ(rows->nameField->text, "王丽");
    EXPECT_FALSE(Inspector::typeInto(card, "x"));
}

}  // namespace
