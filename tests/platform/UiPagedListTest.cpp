// The one paged list, driven through a table by a finger and the clock, for
// the settings of every paged list of the application.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "platform/Dates.h"
#include "platform/Json.h"
#include "platform/ui/PagedList.h"
#include "support/ScreenDriver.h"

using namespace platform;

namespace {

struct Row {
    std::string name;
};
using List = PagedList<Row>;

// The pages asked for: the request text each list would send, and the
// answer to give it.
struct Wire {
    std::string requestType;
    std::string pageKey;
    std::deque<std::pair<std::string, std::function<void(List::Result)>>> asked;

    List::Fetch fetch() {
        return [this](const Json& page, std::function<void(List::Result)> done) {
            Json request = Json::object();
            request["requestType"] = requestType;
            request[pageKey] = page;
            asked.emplace_back(platform::toJsonText(request), std::move(done));
        };
    }
    std::string request(const Json& page) const {
        Json r = Json::object();
        r["requestType"] = requestType;
        r[pageKey] = page;
        return platform::toJsonText(r);
    }
    // Answers the oldest page still waiting.
    void answer(List::Result result) {
        ASSERT_FALSE(asked.empty());
        auto done = std::move(asked.front().second);
        asked.pop_front();
        done(std::move(result));
    }
    // Answers the waiting page whose request is `request`.
    void answer(const std::string& request, List::Result result) {
        auto it = std::find_if(asked.begin(), asked.end(), [&](const auto& a) { return a.first == request; });
        ASSERT_NE(it, asked.end()) << request;
        auto done = std::move(it->second);
        asked.erase(it);
        done(std::move(result));
    }
};

std::vector<std::shared_ptr<Row>> rows(int n, const std::string& prefix = "row") {
    std::vector<std::shared_ptr<Row>> out;
    for (int i = 0; i < n; ++i) out.push_back(std::make_shared<Row>(Row{prefix + std::to_string(i)}));
    return out;
}

class Screen : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    std::shared_ptr<List> list;
    int numberOfRows(TableView&, int) override { return list ? static_cast<int>(list->count()) : 0; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath ip) override {
        auto cell = t.dequeueReusableCell("cellid", ip);
        cell->textLabel()->text = list->at(static_cast<std::size_t>(ip.row))->name;
        return cell;
    }
    void scrollViewDidScroll(ScrollView& sv) override { list->scrollViewDidScroll(sv); }
    void scrollViewDidEndDragging(ScrollView& sv, bool) override { list->scrollViewDidEndDragging(sv); }
};

struct ListCase {
    const char* requestType;
    PagedListSettings settings;
};

PagedListSettings withEmptyText(std::string text, double refusedDelay = 0.5) {
    PagedListSettings s;
    s.emptyText = std::move(text);
    s.refusedFirstPageDelay = refusedDelay;
    return s;
}

PagedListSettings leaveRecords() {
    PagedListSettings s;
    s.pullToRefresh = false;
    s.loadingText = "正在获取数据...";
    s.emptyFirstPageClears = true;
    return s;
}

PagedListSettings parentingGarden() {
    PagedListSettings s = withEmptyText("");
    s.pageKey = "page";
    return s;
}

const ListCase kLists[] = {
    {"FINDCLASSPOST", withEmptyText("您的班级圈还没有任何内容哦～")},
    {"FINDMYCLASSPOST", withEmptyText("ta的班级圈还没有任何内容哦～")},
    {"FINDLOVEASSISTS", withEmptyText("爱心加油站还没有任何内容哦～")},
    {"FINDOWNLOVEASSISTS", withEmptyText("您还没有结对记录哦～")},
    {"FINDLOVETRACKS", withEmptyText("您还没有爱心记录哦～")},
    {"FINDLEAVELISTBYSTUDENT", leaveRecords()},
    {"FINDHOMELAND", parentingGarden()},
};

class UiPagedListTest : public testsupport::ScreenTest {
protected:
    void open(const ListCase& c) {
        window_ = makeWindow();
        screen_ = std::make_shared<Screen>();
        window_->setRootViewController(screen_);
        wire_.requestType = c.requestType;
        wire_.pageKey = c.settings.pageKey;
        wire_.asked.clear();
        table_ = std::make_shared<TableView>(Rect(0, 0, 320, 400));
        table_->dataSource = screen_;
        table_->delegate = screen_;
        hud_ = std::make_shared<ProgressHUD>(screen_->view());
        screen_->view()->addSubview(table_);
        screen_->view()->addSubview(hud_);
        screen_->list = std::make_shared<List>(c.settings, wire_.fetch());
        screen_->list->attach(table_, screen_->view(), hud_);
        ui.run();
    }
    List& list() { return *screen_->list; }
    // The first load as the screen starts it.
    void firstLoad(const ListCase& c) {
        if (c.settings.pullToRefresh) {
            list().beginFirstLoad();
            ui.advance(c.settings.firstLoadDelay - 0.01);
            EXPECT_TRUE(wire_.asked.empty());
            ui.advance(0.01);
        } else {
            list().loadFirstPage();
        }
    }

    Wire wire_;
    std::shared_ptr<Window> window_;
    std::shared_ptr<Screen> screen_;
    std::shared_ptr<TableView> table_;
    std::shared_ptr<ProgressHUD> hud_;
};

TEST_F(UiPagedListTest, EveryListPagesTextOneThenNumbersAndStaysRefreshableAfterARefusal) {
    for (const ListCase& c : kLists) {
        SCOPED_TRACE(c.requestType);
        open(c);
        const PagedListSettings& s = c.settings;

        // The first page: "1" as text; a refusal shows its message for its time
        // and the empty text, and leaves a table that can still be pulled.
        firstLoad(c);
        ASSERT_EQ(wire_.asked.size(), 1u);
        EXPECT_EQ(wire_.asked.front().first, wire_.request("1"));
        if (!s.loadingText.empty()) {
            EXPECT_EQ(ui.hudText(), s.loadingText);
        }
        EXPECT_TRUE(list().isReloading());
        wire_.answer(List::Result::refused("服务器忙"));
        ui.run();
        EXPECT_FALSE(list().isReloading());
        EXPECT_EQ(ui.hudText(), "服务器忙");
        ui.advance(s.refusedFirstPageDelay - 0.01);
        EXPECT_EQ(ui.hudText(), "服务器忙");
        ui.advance(0.02);
        EXPECT_EQ(ui.hudText(), "");
        auto empty = ui.findTag(PagedListBase::kEmptyTag);
        if (s.emptyText.empty()) {
            EXPECT_EQ(empty, nullptr);
        } else {
            ASSERT_NE(empty, nullptr);
            EXPECT_EQ(empty->visibleText(), s.emptyText);
            EXPECT_EQ(empty->frame().y(), s.emptyTextY);
        }
        EXPECT_FALSE(table_->hidden);
        EXPECT_TRUE(table_->scrollEnabled);

        // Trying again (a pull, or the screen's own reload) brings 10 rows.
        if (s.pullToRefresh)
            ui.pullToRefresh(*table_);
        else
            list().loadFirstPage();
        ASSERT_EQ(wire_.asked.size(), 1u);
        EXPECT_EQ(wire_.asked.front().first, wire_.request("1"));
        wire_.answer(List::Result::good(rows(10)));
        ui.run();
        EXPECT_EQ(ui.findTag(PagedListBase::kEmptyTag), nullptr);
        EXPECT_EQ(table_->numberOfRows(0), 10);
        EXPECT_EQ(list().pageNumber(), 2);

        // A further page is the number 2; an empty one says so and keeps the counter.
        ui.pullUp(*table_);
        ASSERT_EQ(wire_.asked.size(), 1u);
        EXPECT_EQ(wire_.asked.front().first, wire_.request(2));
        EXPECT_TRUE(list().isLoadingMore());
        ui.pullUp(*table_);  // the footer starts no second fetch meanwhile
        EXPECT_EQ(wire_.asked.size(), 1u);
        wire_.answer(List::Result::good({}));
        ui.run();
        EXPECT_EQ(ui.hudText(), s.noMoreText);
        EXPECT_TRUE(list().isLoadingMore());
        ui.advance(s.doneDelay);
        EXPECT_FALSE(list().isLoadingMore());
        EXPECT_EQ(list().footer()->state(), RefreshState::Normal);
        ui.advance(s.messageDelay);  // the message holds the list while it shows

        ui.pullUp(*table_);
        ASSERT_EQ(wire_.asked.size(), 1u);
        EXPECT_EQ(wire_.asked.front().first, wire_.request(2));
        wire_.answer(List::Result::good(rows(3, "more")));
        ui.advance(s.doneDelay);
        EXPECT_EQ(table_->numberOfRows(0), 13);
        EXPECT_EQ(list().pageNumber(), 3);

        // Refusals and failures of a further page keep the rows and the counter.
        ui.pullUp(*table_);
        wire_.answer(List::Result::networkFailure());
        ui.run();
        EXPECT_EQ(ui.hudText(), s.networkFailureText);
        ui.advance(s.doneDelay);
        ui.advance(s.messageDelay);
        ui.pullUp(*table_);
        EXPECT_EQ(wire_.asked.front().first, wire_.request(3));
        wire_.answer(List::Result::refused("稍后再试"));
        ui.advance(s.doneDelay);
        EXPECT_EQ(ui.hudText(), "稍后再试");
        EXPECT_EQ(table_->numberOfRows(0), 13);
        EXPECT_EQ(list().pageNumber(), 3);
        ui.advance(1);
    }
}

TEST_F(UiPagedListTest, TheFooterTakesScrollingOnlyAboveNineRows) {
    const ListCase& c = kLists[0];
    open(c);
    list().loadFirstPage();
    wire_.answer(List::Result::good(rows(9)));
    ui.run();
    ui.pullUp(*table_);
    EXPECT_TRUE(wire_.asked.empty());
    EXPECT_FALSE(list().isLoadingMore());
}

TEST_F(UiPagedListTest, AnEmptyFirstPageKeepsOrClearsTheRowsAsTheListSays) {
    for (const ListCase& c : {kLists[0], kLists[5]}) {
        SCOPED_TRACE(c.requestType);
        open(c);
        list().loadFirstPage();
        wire_.answer(List::Result::good(rows(4)));
        list().loadFirstPage();
        wire_.answer(List::Result::good({}));
        ui.run();
        EXPECT_EQ(table_->numberOfRows(0), c.settings.emptyFirstPageClears ? 0 : 4);
        EXPECT_EQ(ui.findTag(PagedListBase::kEmptyTag), nullptr);  // a good page is no refusal
        EXPECT_EQ(ui.hudText(), "");
    }
}

TEST_F(UiPagedListTest, AnswersAreBoundToThePageThatAskedForThem) {
    open(kLists[0]);
    int loaded = 0;
    list().onFirstPageLoaded = [&](std::size_t) { ++loaded; };
    list().loadFirstPage();
    wire_.answer(List::Result::good(rows(12, "old")));
    ui.run();

    // A further page is on its way when a pull asks for the first page again.
    ui.pullUp(*table_);
    ASSERT_EQ(wire_.asked.size(), 1u);
    table_->setContentOffset(Point{0, 0});
    ui.pullToRefresh(*table_);
    ASSERT_EQ(wire_.asked.size(), 2u);
    EXPECT_EQ(wire_.asked.back().first, wire_.request("1"));

    // The further page answers first: its rows belong to the old list.
    wire_.answer(List::Result::good(rows(5, "page2-")));
    ui.advance(0.2);
    EXPECT_EQ(table_->numberOfRows(0), 12);
    EXPECT_EQ(list().pageNumber(), 2);
    EXPECT_FALSE(list().isLoadingMore());
    wire_.answer(List::Result::good(rows(11, "new")));
    ui.run();
    EXPECT_EQ(list().at(0)->name, "new0");
    EXPECT_EQ(table_->numberOfRows(0), 11);
    EXPECT_EQ(loaded, 2);

    // A failed first page keeps the rows shown and says why.
    ui.pullToRefresh(*table_);
    wire_.answer(List::Result::networkFailure());
    ui.run();
    EXPECT_EQ(ui.hudText(), "网络连接失败");
    EXPECT_EQ(table_->numberOfRows(0), 11);
    EXPECT_EQ(ui.findTag(PagedListBase::kEmptyTag), nullptr);
    ui.advance(0.75);
    EXPECT_EQ(ui.hudText(), "");
}

// "上次更新" under the pull header tells when the list last came: a pull that
// was refused or failed leaves it (it used to show the time of every pull).
TEST_F(UiPagedListTest, TheLastUpdatedTimeMovesOnlyWithAGoodFirstPage) {
    open(kLists[0]);
    auto shown = [&] { return list().header()->lastUpdatedLabel()->text; };
    auto at = [](double when) { return "上次更新: " + formatDate(when, "MM'-'dd HH':'mm':'ss"); };
    list().loadFirstPage();
    wire_.answer(List::Result::networkFailure());
    ui.run();
    EXPECT_EQ(shown(), "") << "nothing came yet";

    ui.advance(5);
    ui.pullToRefresh(*table_);
    const double good = platform::clock().now();
    wire_.answer(List::Result::good(rows(3)));
    ui.run();
    EXPECT_EQ(shown(), at(good));
    for (auto failed : {List::Result::networkFailure(), List::Result::refused("服务器忙")}) {
        ui.advance(5);
        ui.pullToRefresh(*table_);
        wire_.answer(failed);
        ui.run();
        EXPECT_EQ(shown(), at(good));
    }
}

// A further page never mixes with another first page's rows, whichever of a
// refresh and a load-more starts first and whichever answers first.
TEST_F(UiPagedListTest, AFurtherPageNeverJoinsTheRowsOfANewerFirstPage) {
    struct Case {
        const char* name;
        bool refreshFirst;  // the refresh starts before the load-more
        bool firstPageAnswersFirst;
    };
    const Case cases[] = {
        {"load-more during a refresh, the refresh answers first", true, true},
        {"load-more during a refresh, the load-more answers first", true, false},
        {"refresh during a load-more, the refresh answers first", false, true},
        {"refresh during a load-more, the load-more answers first", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(kLists[0]);
        list().loadFirstPage();
        wire_.answer(List::Result::good(rows(12, "old")));
        ui.run();
        ui.pullUp(*table_);  // page 2 of the old list
        wire_.answer(List::Result::good(rows(12, "old-p2-")));
        ui.advance(0.2);
        ASSERT_EQ(list().pageNumber(), 3);

        auto refresh = [&] {
            table_->setContentOffset(Point{0, 0});
            ui.pullToRefresh(*table_);
        };
        if (c.refreshFirst) refresh();
        ui.pullUp(*table_);
        if (!c.refreshFirst) refresh();
        ASSERT_EQ(wire_.asked.size(), 2u);
        auto answerFirstPage = [&] { wire_.answer(wire_.request("1"), List::Result::good(rows(11, "new"))); };
        auto answerFurtherPage = [&] { wire_.answer(wire_.request(3), List::Result::good(rows(5, "old-p3-"))); };
        if (c.firstPageAnswersFirst) {
            answerFirstPage();
            ui.run();
            answerFurtherPage();
        } else {
            answerFurtherPage();
            ui.run();
            answerFirstPage();
        }
        ui.advance(0.2);

        // The fresh first page alone, and the next pull-up asks for its page 2.
        ASSERT_EQ(table_->numberOfRows(0), 11);
        for (std::size_t i = 0; i < list().count(); ++i) EXPECT_EQ(list().at(i)->name, "new" + std::to_string(i));
        EXPECT_EQ(list().pageNumber(), 2);
        EXPECT_FALSE(list().isLoadingMore());
        ui.advance(1);
        table_->setContentOffset(Point{0, 0});
        ui.pullUp(*table_);
        ASSERT_EQ(wire_.asked.size(), 1u);
        EXPECT_EQ(wire_.asked.front().first, wire_.request(2));
        wire_.answer(List::Result::good(rows(3, "new-p2-")));
        ui.advance(0.2);
        EXPECT_EQ(table_->numberOfRows(0), 14);
        EXPECT_EQ(list().pageNumber(), 3);
    }
}

}  // namespace
