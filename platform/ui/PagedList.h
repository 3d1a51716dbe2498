// The one paged list of the application: a table of rows loaded a page at a
// time, with an optional pull-to-refresh header and the load-more footer.
//
// The screen owns the table (and answers its data source with `items`) and
// gives the list a fetch function: asked for a page, it sends the screen's
// request with `pageValue` under the list's page key and calls `done` once
// with what came back. The list keeps the page counter and the loading
// flags, and shows the list's texts in the screen's progress overlay:
//
//   first page      pageValue is the text "1"; good rows replace the list
//                   (an empty good page keeps it, unless the settings say
//                   otherwise) and set the counter to 2; a refused page shows
//                   its message (nothing when the server gave none) and,
//                   while the list is empty, the empty text (also after an
//                   empty good page when the settings say so);
//                   the table stays visible and scrollable, so a pull can
//                   always try again.
//   further page    pageValue is the counter as a JSON number; asked only
//                   when the list is not empty and the footer is active
//                   (more rows than footerThreshold); good rows are appended
//                   and move the counter on; an empty page shows the "no
//                   more data" text and keeps the counter, so the same page
//                   is asked next time. doneDelay after the answer the table
//                   reloads and the footer leaves its loading state.
//
// Every answer is bound to the page that asked for it: a further page belongs
// to the first page whose rows were shown when it was asked, and adds nothing
// once a newer first page was sent (whichever answers first, and whether the
// further page was asked before or during the newer first page's loading).
//
// Thread contract: main thread only; `done` must be called there (the
// server client's blocks run on the main loop).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/JsonFwd.h"
#include "platform/RunLoop.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/RefreshViews.h"
#include "platform/ui/TableView.h"

namespace platform {

struct PagedListSettings {
    // The request's page field ("pageNumber"; "page" for the parenting garden).
    std::string pageKey = "pageNumber";
    // A pull-to-refresh header above the rows.
    bool pullToRefresh = true;
    // The automatic first load waits this long after beginFirstLoad().
    double firstLoadDelay = 0.5;
    // The overlay's waiting text while a first page loads ("" for none).
    std::string loadingText;
    // A good first page without rows empties the list (else keeps it).
    bool emptyFirstPageClears = false;
    // Shown after a refused first page while the list is empty ("" for none),
    // as a label of tag kEmptyTag at y emptyTextY over the screen's view.
    std::string emptyText;
    double emptyTextY = 150;
    // The empty text also shows after a good first page that leaves the list empty.
    bool emptyTextAfterEmptyPage = false;
    // How long the message of a refused first page stays.
    double refusedFirstPageDelay = 0.75;
    // How long every other message stays.
    double messageDelay = 0.75;
    // The end of a further page runs this long after its answer.
    double doneDelay = 0.2;
    // The footer takes the table's scrolling only above this many rows.
    std::size_t footerThreshold = 9;
    std::string noMoreText = "没有更多数据了";
    std::string networkFailureText = "网络连接失败";
};

// What one page brought.
template <class T>
struct PageResult {
    enum class Outcome { Good, Refused, NetworkFailure };
    Outcome outcome = Outcome::Good;
    std::vector<std::shared_ptr<T>> rows;
    std::string message;  // the server's text of a refusal

    static PageResult good(std::vector<std::shared_ptr<T>> rows) { return {Outcome::Good, std::move(rows), {}}; }
    static PageResult refused(std::string message) { return {Outcome::Refused, {}, std::move(message)}; }
    static PageResult networkFailure() { return {Outcome::NetworkFailure, {}, {}}; }
};

// The parts that do not depend on the row type.
class PagedListBase : public PullRefreshDelegate,
                      public LoadMoreDelegate,
                      public std::enable_shared_from_this<PagedListBase> {
public:
    static constexpr int kEmptyTag = 100008;

    explicit PagedListBase(PagedListSettings settings) : settings(std::move(settings)) {}
    ~PagedListBase() override = default;

    const PagedListSettings settings;

    // "1" (text) for the first page, the number itself after.
    static Json pageValue(int page);
    // Runs `use` with pageValue(page): the lists' template hands the value on
    // by reference, so the screens that hold a list need no JSON header.
    static void withPageValue(int page, const std::function<void(const Json&)>& use);

    // Puts the header (when the settings ask for one) and the footer into
    // `table`; the empty text goes on `hostView`, messages on `hud`.
    void attach(const std::shared_ptr<TableView>& table, const std::shared_ptr<View>& hostView,
                const std::shared_ptr<ProgressHUD>& hud);
    // The automatic first load: the empty text goes, the header shows that
    // it loads, the table moves to (0, -64), and the first page is asked
    // firstLoadDelay later.
    void beginFirstLoad();
    // Asks for the first page now.
    void loadFirstPage();
    // Asks for the next page (nothing while the list is empty or a further
    // page is on its way).
    void loadNextPage();

    // The screen passes its table's scrolling on.
    void scrollViewDidScroll(ScrollView& scrollView);
    void scrollViewDidEndDragging(ScrollView& scrollView);

    virtual std::size_t count() const = 0;
    int pageNumber() const { return pageNumber_; }
    bool isReloading() const { return reloading_; }
    bool isLoadingMore() const { return reloadingMore_; }

    std::shared_ptr<PullRefreshHeader> header() const { return header_; }
    std::shared_ptr<LoadMoreFooter> footer() const { return footer_; }
    std::shared_ptr<Label> emptyLabel() const { return emptyLabel_; }

    // After every good first page, with the number of rows it brought (the
    // screen saves its last-refresh time here; an empty page is good too).
    std::function<void(std::size_t brought)> onFirstPageLoaded;

    // PullRefreshDelegate, LoadMoreDelegate
    void refreshHeaderDidTriggerRefresh(PullRefreshHeader&) override { loadFirstPage(); }
    bool refreshHeaderIsLoading(PullRefreshHeader&) override { return reloading_; }
    std::optional<double> refreshHeaderLastUpdated(PullRefreshHeader&) override;
    void loadMoreDidTrigger(LoadMoreFooter&) override { loadNextPage(); }
    bool loadMoreIsLoading(LoadMoreFooter&) override { return reloadingMore_; }

protected:
    // Sends page `page`; the answer must come back through firstPageAnswered
    // or nextPageAnswered with `generation`.
    virtual void send(int page, bool first, std::uint64_t generation) = 0;
    enum class Take { Replace, ReplaceUnlessEmpty, Append };
    // Applies good rows (a std::vector<std::shared_ptr<T>>*); returns how many came.
    virtual std::size_t take(void* rows, Take how) = 0;

    void firstPageAnswered(std::uint64_t generation, int outcome, void* rows, const std::string& message);
    void nextPageAnswered(std::uint64_t generation, int outcome, void* rows, const std::string& message);

private:
    void showMessage(const std::string& text, double seconds);
    void showEmptyText();
    void removeEmptyText();
    void doneLoadingTableViewData();
    void doneLoadingMoreData();
    void reloadTable();

    std::weak_ptr<TableView> table_;
    std::weak_ptr<View> host_;
    // When the last good first page came (the header's "上次更新"): a refused
    // or failed load leaves it.
    std::optional<double> lastUpdated_;
    std::weak_ptr<ProgressHUD> hud_;
    std::shared_ptr<PullRefreshHeader> header_;
    std::shared_ptr<LoadMoreFooter> footer_;
    std::shared_ptr<Label> emptyLabel_;
    int pageNumber_ = 2;
    bool reloading_ = false;
    bool reloadingMore_ = false;
    std::uint64_t firstPagesSent_ = 0;
    std::uint64_t answeredFirstPage_ = 0;  // the newest first page that answered
    DelayedCall firstLoad_, moreDone_;
};

template <class T>
class PagedList : public PagedListBase {
public:
    using Result = PageResult<T>;
    using Fetch = std::function<void(const Json& pageValue, std::function<void(Result)> done)>;

    PagedList(PagedListSettings settings, Fetch fetch) : PagedListBase(std::move(settings)), fetch_(std::move(fetch)) {}

    // The rows shown, in the order received.
    std::vector<std::shared_ptr<T>> items;

    std::size_t count() const override { return items.size(); }
    // The row at `index`, or null when out of range.
    std::shared_ptr<T> at(std::size_t index) const { return index < items.size() ? items[index] : nullptr; }

protected:
    void send(int page, bool first, std::uint64_t generation) override {
        std::weak_ptr<PagedListBase> weak = weak_from_this();
        withPageValue(page, [&](const Json& value) {
            fetch_(value, [weak, first, generation](Result r) {
                auto me = weak.lock();
                if (!me) return;
                auto* list = static_cast<PagedList*>(me.get());
                if (first)
                    list->firstPageAnswered(generation, static_cast<int>(r.outcome), &r.rows, r.message);
                else
                    list->nextPageAnswered(generation, static_cast<int>(r.outcome), &r.rows, r.message);
            });
        });
    }
    std::size_t take(void* rows, Take how) override {
        auto& got = *static_cast<std::vector<std::shared_ptr<T>>*>(rows);
        if (got.empty() && how == Take::ReplaceUnlessEmpty) return 0;
        if (how != Take::Append) items.clear();
        items.insert(items.end(), got.begin(), got.end());
        return got.size();
    }

private:
    Fetch fetch_;
};

}  // namespace platform
