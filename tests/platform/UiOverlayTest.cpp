// Alerts and action sheets, the progress overlay and the refresh views on the manual clock.
#include <gtest/gtest.h>

#include "platform/Dates.h"
#include "platform/ui/Inspector.h"
#include "support/ScreenDriver.h"

using namespace platform;

namespace {

class UiOverlayTest : public testsupport::ScreenTest {
protected:
    // Runs the base fixture's setup before using makeWindow and ui. It installs a plain
    // ViewController as root and calls ui.run() so pending work settles before each test body
    // touches screen_.
    void SetUp() override {
        ScreenTest::SetUp();
        window_ = makeWindow();
        screen_ = std::make_shared<ViewController>();
        window_->setRootViewController(screen_);
        ui.run();
    }
    std::shared_ptr<Window> window_;
    std::shared_ptr<ViewController> screen_;
};

// Records every delegate callback as text, in order, so a test can compare the whole sequence at
// once. One object serves as both the alert delegate and the action-sheet delegate.
class AlertLog : public AlertViewDelegate, public ActionSheetDelegate {
public:
    void alertViewClickedButton(AlertView& a, int i) override { log.push_back("click " + std::to_string(i)); }
    void alertViewWillDismiss(AlertView&, int i) override { log.push_back("will " + std::to_string(i)); }
    // Logs isVisible() at did-dismiss time. The test expects "visible=0", so the alert is already
    // hidden when this fires, after "click" and "will".
    void alertViewDidDismiss(AlertView& a, int i) override {
        log.push_back("did " + std::to_string(i) + " visible=" + std::to_string(a.isVisible()));
    }
    // Logs the button title, not the index, so the test can check which title sits at each sheet
    // index.
    void actionSheetClickedButton(ActionSheet& s, int i) override { log.push_back("sheet " + s.buttonTitleAtIndex(i)); }
    std::vector<std::string> log;
};

TEST_F(UiOverlayTest, AlertButtonsAreIndexedCancelFirstAndPressedByTitleOrIndex) {
    auto d = std::make_shared<AlertLog>();
    auto alert = std::make_shared<AlertView>("发现新版本", "desc", d, "以后再说", std::vector<std::string>{"马上更新"});
    alert->tag = 1000;
    alert->show();
    EXPECT_EQ(ui.alert(), alert);
    // The cancel title takes index 0 and the other titles follow from 1. Pressing "马上更新" therefore
    // logs "click 1", "will 1", "did 1".
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    // Index 5 is out of range for this two-button alert, so pressButton returns false and logs
    // nothing; the log later holds exactly three entries.
    EXPECT_FALSE(alert->pressButton(5));
    EXPECT_TRUE(ui.pressAlertButton("马上更新"));
    EXPECT_EQ(d->log, (std::vector<std::string>{"click 1", "will 1", "did 1 visible=0"}));
    EXPECT_EQ(ui.alert(), nullptr);

    // With no cancel title, cancelButtonIndex is -1 and the first other title takes index 0.
    auto forced =
        std::make_shared<AlertView>("发现新版本", "desc", d, std::nullopt, std::vector<std::string>{"马上更新"});
    forced->show();
    EXPECT_EQ(forced->cancelButtonIndex(), -1);
    EXPECT_EQ(forced->buttonTitleAtIndex(0), "马上更新");
    EXPECT_TRUE(ui.pressAlertButton(0));

    auto sheet = std::make_shared<ActionSheet>("", d, "取消", "删除", std::vector<std::string>{"拍照", "相册"});
    sheet->showInView(screen_->view());
    // A sheet orders its buttons differently from an alert: destructive first, then the others,
    // with cancel last. That gives 删除 0, 拍照 1, 相册 2, 取消 3.
    EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string>{"删除", "拍照", "相册", "取消"}));
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    // pressAlertButton also reaches a shown action sheet, and index 2 is 相册.
    EXPECT_TRUE(ui.pressAlertButton(2));
    EXPECT_EQ(d->log.back(), "sheet 相册");
}

TEST_F(UiOverlayTest, TheOverlayHidesAfterItsDelayOnTheClock) {
    auto hud = std::make_shared<ProgressHUD>(screen_->view());
    screen_->view()->addSubview(hud);
    // A HUD that has only been added shows no text until show() is called.
    EXPECT_EQ(ui.hudText(), "");  // made hidden
    hud->mode = HUDMode::Text;
    hud->labelText = "网络连接失败";
    hud->show(true);
    // The hide waits 0.75 on the manual clock. After 0.7 the text still shows, and the next 0.05
    // reaches the delay exactly and hides it.
    hud->hide(true, 0.75);
    EXPECT_EQ(ui.hudText(), "网络连接失败");
    ui.advance(0.7);
    EXPECT_EQ(ui.hudText(), "网络连接失败");
    ui.advance(0.05);
    EXPECT_EQ(ui.hudText(), "");
    EXPECT_EQ(hud->superview(), screen_->view().get());  // kept for the next message
}

TEST_F(UiOverlayTest, ANewMessageGetsItsFullTime) {
    auto hud = std::make_shared<ProgressHUD>(screen_->view());
    screen_->view()->addSubview(hud);
    hud->labelText = "first";
    hud->show(true);
    hud->hide(true, 1.0);
    ui.advance(0.5);
    hud->labelText = "second";
    hud->show(true);  // the first message's hide no longer applies
    hud->hide(true, 1.0);
    // The second show at 0.5 replaces the first deadline (1.0) with 0.5 + 1.0 = 1.5. At 1.1
    // "second" still shows, and the remaining 0.4 reaches 1.5.
    ui.advance(0.6);
    EXPECT_EQ(ui.hudText(), "second");
    ui.advance(0.4);
    EXPECT_EQ(ui.hudText(), "");
}

TEST_F(UiOverlayTest, AnOverlayRemovedOnHideLeavesWhenItsFadeEnds) {
    int completions = 0;
    auto hud = ProgressHUD::showHUDAddedTo(screen_->view(), true);
    hud->completionBlock = [&] { ++completions; };
    hud->labelText = "加载中";
    EXPECT_EQ(ui.hudText(), "加载中");
    // Returns true because it found a HUD on the view. The text disappears at once, but the HUD
    // leaves its superview and runs completionBlock only after kFadeDuration. The second call
    // finds none and returns false.
    EXPECT_TRUE(ProgressHUD::hideHUDForView(screen_->view(), true));
    EXPECT_EQ(ui.hudText(), "");
    EXPECT_EQ(hud->superview(), screen_->view().get());
    ui.advance(ProgressHUD::kFadeDuration);
    EXPECT_EQ(hud->superview(), nullptr);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(ProgressHUD::hideHUDForView(screen_->view(), true));
}

// Acts as the table's data source and delegate and forwards every scroll and drag-end to both the
// header and the footer. It answers both loading queries from one shared flag, so while either is
// loading, neither triggers.
class ListScreen : public ViewController,
                   public TableViewDataSource,
                   public TableViewDelegate,
                   public PullRefreshDelegate,
                   public LoadMoreDelegate {
public:
    int rows = 20;
    bool loading = false;
    int refreshes = 0, loads = 0;
    // A fixed time, so the header's last-updated label formats to the same text on every run in a
    // given time zone.
    double lastUpdate = 1700000000;
    std::shared_ptr<TableView> table;
    std::shared_ptr<PullRefreshHeader> header;
    std::shared_ptr<LoadMoreFooter> footer;

    // The header is sized to the table's bounds, and both the header and the footer are added as
    // table subviews. reloadData runs before placeBelowContent so the footer lands under the rows
    // that already exist.
    void viewDidLoad() override {
        table = std::make_shared<TableView>(view()->bounds());
        table->dataSource = self<ListScreen>();
        table->delegate = self<ListScreen>();
        view()->addSubview(table);
        header = std::make_shared<PullRefreshHeader>(table->bounds());
        header->delegate = self<ListScreen>();
        table->addSubview(header);
        footer = std::make_shared<LoadMoreFooter>(Rect(0, 0, 320, 60));
        footer->delegate = self<ListScreen>();
        table->addSubview(footer);
        table->reloadData();
        footer->placeBelowContent(*table);
    }
    int numberOfRows(TableView&, int) override { return rows; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath ip) override {
        auto cell = t.dequeueReusableCell("cellid", ip);
        cell->textLabel()->text = std::to_string(ip.row);
        return cell;
    }
    void scrollViewDidScroll(ScrollView& sv) override {
        header->scrollViewDidScroll(sv);
        footer->scrollViewDidScroll(sv);
    }
    void scrollViewDidEndDragging(ScrollView& sv, bool) override {
        header->scrollViewDidEndDragging(sv);
        footer->scrollViewDidEndDragging(sv);
    }
    // Both triggers set the shared loading flag. A test must clear loading before calling
    // finishedLoading, or the header and footer still report loading.
    void refreshHeaderDidTriggerRefresh(PullRefreshHeader&) override {
        ++refreshes;
        loading = true;
    }
    bool refreshHeaderIsLoading(PullRefreshHeader&) override { return loading; }
    std::optional<double> refreshHeaderLastUpdated(PullRefreshHeader&) override { return lastUpdate; }
    void loadMoreDidTrigger(LoadMoreFooter&) override {
        ++loads;
        loading = true;
    }
    bool loadMoreIsLoading(LoadMoreFooter&) override { return loading; }
};

// Under a translucent bar the pull is measured from where the content rests,
// below the bar: a short pull does nothing, a full one refreshes once, and the
// loading room opens below the bar.
TEST_F(UiOverlayTest, PullToRefreshUnderATranslucentBarCountsFromBelowTheBar) {
    auto list = std::make_shared<ListScreen>();
    auto nav = std::make_shared<NavigationController>(list);
    window_->setRootViewController(nav);
    ui.run();
    ASSERT_TRUE(nav->navigationBar()->isTranslucent());
    // Under the translucent bar the content rests at -64. Dragging to -94 is only a 30-point pull,
    // too short to refresh.
    EXPECT_EQ(list->table->contentOffset().y, -64);
    list->table->drag({0, -64 - 30});
    EXPECT_EQ(list->refreshes, 0);
    ui.pullToRefresh(*list->table);
    EXPECT_EQ(list->refreshes, 1);
    // The loading room is added on top of the bar's 64 points rather than replacing them.
    EXPECT_EQ(list->table->adjustedContentInset().top, 64 + PullRefreshHeader::kLoadingInset);
}

TEST_F(UiOverlayTest, TheScreenListingLeavesOutWhatATranslucentBarCovers) {
    // At rest the pull header lies under the bar, as on the phone; while it
    // loads the list moves down and its status shows below the bar.
    auto list = std::make_shared<ListScreen>();
    auto nav = std::make_shared<NavigationController>(list);
    window_->setRootViewController(nav);
    ui.run();
    // Renders the screen anew on each call, so the message after << shows the listing as it was at
    // the failed check.
    auto listing = [&] { return Inspector(window_.get()).describeScreen().render(); };
    EXPECT_EQ(listing().find("下拉刷新"), std::string::npos) << listing();
    EXPECT_NE(listing().find("row: 0"), std::string::npos) << listing();
    ui.pullToRefresh(*list->table);
    EXPECT_NE(listing().find("正在加载..."), std::string::npos) << listing();
}

TEST_F(UiOverlayTest, PullToRefreshAndLoadMoreAskTheirDelegateOnce) {
    // Fixes the time zone so the formatted last-updated label is the same on every machine.
    setTimeZone("Asia/Shanghai");
    auto list = std::make_shared<ListScreen>();
    window_->setRootViewController(list);
    ui.run();
    EXPECT_EQ(list->header->statusLabel()->text, "下拉刷新...");
    list->header->refreshLastUpdatedDate();
    EXPECT_EQ(list->header->lastUpdatedLabel()->text, "上次更新: 11-15 06:13:20");

    ui.pullToRefresh(*list->table);
    EXPECT_EQ(list->refreshes, 1);
    EXPECT_EQ(list->header->state(), RefreshState::Loading);
    EXPECT_EQ(list->header->statusLabel()->text, "正在加载...");
    EXPECT_EQ(list->table->contentInset.top, PullRefreshHeader::kLoadingInset);
    ui.pullToRefresh(*list->table);  // still loading: no second request
    // The footer reads the same loading flag as the header, so a pull-up during a refresh starts
    // no load.
    ui.pullUp(*list->table);
    EXPECT_EQ(list->refreshes, 1);
    EXPECT_EQ(list->loads, 0);
    list->loading = false;
    // Called after loading is cleared, it returns the header to Normal and the top inset to 0.
    list->header->finishedLoading(*list->table);
    EXPECT_EQ(list->header->state(), RefreshState::Normal);
    EXPECT_EQ(list->table->contentInset.top, 0);

    // A short pull does nothing.
    list->table->drag({0, -30});
    EXPECT_EQ(list->refreshes, 1);

    ui.pullUp(*list->table);
    EXPECT_EQ(list->loads, 1);
    EXPECT_EQ(list->footer->statusLabel()->text, "正在加载");
    list->loading = false;
    list->rows = 30;
    list->table->reloadData();
    list->footer->finishedLoading(*list->table);
    EXPECT_EQ(list->footer->statusLabel()->text, "加载更多");
    // The footer sits below the content: 30 rows at 44 points each gives a y of 1320.
    EXPECT_EQ(list->footer->frame().y(), 30 * 44);

    // The automatic first load of an empty list.
    list->header->showLoading(*list->table);
    // showLoading enters Loading directly, without a pull.
    EXPECT_EQ(list->header->state(), RefreshState::Loading);
}

}  // namespace
