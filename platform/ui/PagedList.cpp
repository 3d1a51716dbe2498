/*
 * Drives the paged list's loading from request to screen. attach puts the header and the footer
 * into the table, beginFirstLoad schedules loadFirstPage, and send's answers come back through
 * firstPageAnswered or nextPageAnswered, which apply rows, move the page counter, show messages
 * and then end the loading state. Each first-page request gets a new generation from
 * firstPagesSent_, and an answer carrying an older generation changes no rows. The table, host
 * view and overlay are held weakly, so each step that needs one checks that it still exists.
 */
#include "platform/ui/PagedList.h"

#include "platform/Clock.h"
#include "platform/Json.h"

namespace platform {

namespace {

// The template casts PageResult's outcome to int, and these values are compared against it; the
// static_asserts keep the two in step.
enum Outcome { kGood = 0, kRefused = 1, kNetworkFailure = 2 };
static_assert(static_cast<int>(PageResult<int>::Outcome::Good) == kGood);
static_assert(static_cast<int>(PageResult<int>::Outcome::Refused) == kRefused);
static_assert(static_cast<int>(PageResult<int>::Outcome::NetworkFailure) == kNetworkFailure);

}  // namespace

Json PagedListBase::pageValue(int page) {
    if (page == 1) return Json("1");
    return Json(page);
}

void PagedListBase::withPageValue(int page, const std::function<void(const Json&)>& use) {
    use(pageValue(page));
}

void PagedListBase::attach(const std::shared_ptr<TableView>& table, const std::shared_ptr<View>& hostView,
                           const std::shared_ptr<ProgressHUD>& hud) {
    table_ = table;
    host_ = hostView;
    hud_ = hud;
    if (!table) return;
    Rect f = table->frame();
    if (settings.pullToRefresh) {
        header_ = std::make_shared<PullRefreshHeader>(Rect(0, 0, f.width(), f.height()));
        header_->delegate = std::static_pointer_cast<PullRefreshDelegate>(shared_from_this());
        table->addSubview(header_);
        header_->refreshLastUpdatedDate();
    }
    // The footer is made whether or not there is a header. It starts one table height down, and
    // placeBelowContent then moves it below the rows.
    footer_ = std::make_shared<LoadMoreFooter>(Rect(0, f.height(), f.width(), f.height()));
    footer_->delegate = std::static_pointer_cast<LoadMoreDelegate>(shared_from_this());
    table->addSubview(footer_);
    footer_->placeBelowContent(*table);
}

void PagedListBase::beginFirstLoad() {
    removeEmptyText();
    auto table = table_.lock();
    if (header_ && table) {
        header_->refreshLastUpdatedDate();
        header_->showLoading(*table);
        table->setContentOffset(Point{0, -64}, true);
    }
    std::weak_ptr<PagedListBase> weak = weak_from_this();
    // The delayed call holds only a weak reference, so a list destroyed before firstLoadDelay
    // passes sends nothing.
    firstLoad_ = callAfter(settings.firstLoadDelay, [weak] {
        if (auto me = weak.lock()) me->loadFirstPage();
    });
}

void PagedListBase::loadFirstPage() {
    // A pull before the delay ends would otherwise be followed by a second, scheduled first page.
    firstLoad_.cancel();
    reloading_ = true;
    if (!settings.loadingText.empty())
        if (auto hud = hud_.lock()) hud->showWaiting(settings.loadingText);
    // Each first page gets a new generation. For example, two quick pulls send generations 1 and
    // 2, and only the answer carrying 2 is applied.
    send(1, true, ++firstPagesSent_);
}

void PagedListBase::loadNextPage() {
    if (count() == 0 || reloadingMore_) return;
    reloadingMore_ = true;
    // Bound to the first page the rows came from: while a newer first page
    // loads, this page belongs to the list about to be replaced.
    send(pageNumber_, false, answeredFirstPage_);
}

void PagedListBase::firstPageAnswered(std::uint64_t generation, int outcome, void* rows, const std::string& message) {
    // A stale answer returns before doneLoadingTableViewData, so reloading_ stays set until the
    // newest first page answers.
    if (generation != firstPagesSent_) return;  // a newer first page is on its way
    answeredFirstPage_ = generation;
    auto hud = hud_.lock();
    if (outcome == kGood) {
        lastUpdated_ = clock().now();
        if (!settings.loadingText.empty() && hud) hud->hide(false);
        removeEmptyText();
        const std::size_t brought =
            take(rows, settings.emptyFirstPageClears ? Take::Replace : Take::ReplaceUnlessEmpty);
        // When no rows came, the counter stays as it was, whether the old rows were kept or
        // cleared.
        if (brought > 0) pageNumber_ = 2;
        if (settings.emptyTextAfterEmptyPage && count() == 0) showEmptyText();
        if (onFirstPageLoaded) onFirstPageLoaded(brought);
    } else if (outcome == kRefused) {
        showMessage(message, settings.refusedFirstPageDelay);
        if (count() == 0) showEmptyText();
    } else {
        showMessage(settings.networkFailureText, settings.messageDelay);
    }
    // This runs for all three outcomes, so the header leaves its loading state after a refusal or
    // failure too.
    doneLoadingTableViewData();
}

void PagedListBase::nextPageAnswered(std::uint64_t generation, int outcome, void* rows, const std::string& message) {
    // A further page asked while a newer first page was on its way carries an older generation, so
    // its rows are dropped. The done step below still runs, so reloadingMore_ is cleared either
    // way.
    if (generation == firstPagesSent_) {
        if (outcome == kGood) {
            if (take(rows, Take::Append) > 0)
                ++pageNumber_;
            else
                showMessage(settings.noMoreText, settings.messageDelay);
        } else if (outcome == kRefused) {
            showMessage(message, settings.messageDelay);
        } else {
            showMessage(settings.networkFailureText, settings.messageDelay);
        }
    }
    std::weak_ptr<PagedListBase> weak = weak_from_this();
    // The table reloads and the footer resets doneDelay after any answer, stale or not.
    moreDone_ = callAfter(settings.doneDelay, [weak] {
        if (auto me = weak.lock()) me->doneLoadingMoreData();
    });
}

void PagedListBase::doneLoadingTableViewData() {
    reloading_ = false;
    auto table = table_.lock();
    if (!table) return;
    if (header_) header_->finishedLoading(*table);
    reloadTable();
}

void PagedListBase::doneLoadingMoreData() {
    reloadingMore_ = false;
    auto table = table_.lock();
    if (!table) return;
    reloadTable();
    footer_->finishedLoading(*table);
}

void PagedListBase::reloadTable() {
    auto table = table_.lock();
    if (!table) return;
    table->reloadData();
    if (footer_) footer_->placeBelowContent(*table);
}

void PagedListBase::scrollViewDidScroll(ScrollView& sv) {
    if (header_) header_->scrollViewDidScroll(sv);
    // The footer sees scrolling only above footerThreshold rows. With the default of 9, the tenth
    // row is the first to make it active.
    if (footer_ && count() > settings.footerThreshold) footer_->scrollViewDidScroll(sv);
}

void PagedListBase::scrollViewDidEndDragging(ScrollView& sv) {
    if (header_) header_->scrollViewDidEndDragging(sv);
    if (footer_ && count() > settings.footerThreshold) footer_->scrollViewDidEndDragging(sv);
}

std::optional<double> PagedListBase::refreshHeaderLastUpdated(PullRefreshHeader&) {
    return lastUpdated_;
}

void PagedListBase::showMessage(const std::string& text, double seconds) {
    if (text.empty()) return;  // an overlay without a text says nothing
    if (auto hud = hud_.lock()) hud->showText(text, seconds);
}

void PagedListBase::showEmptyText() {
    auto host = host_.lock();
    // Checking emptyLabel_ keeps repeated refusals from stacking a second label over the first.
    if (settings.emptyText.empty() || !host || emptyLabel_) return;
    emptyLabel_ = std::make_shared<Label>(Rect(0, settings.emptyTextY, host->frame().width(), 30));
    emptyLabel_->text = settings.emptyText;
    emptyLabel_->textAlignment = TextAlignment::Center;
    emptyLabel_->font = Font::system(17);
    emptyLabel_->backgroundColor = Color::clear();
    emptyLabel_->tag = kEmptyTag;
    emptyLabel_->userInteractionEnabled = false;  // a pull on the table below still works
    host->addSubview(emptyLabel_);
}

void PagedListBase::removeEmptyText() {
    if (!emptyLabel_) return;
    emptyLabel_->removeFromSuperview();
    emptyLabel_ = nullptr;
}

}  // namespace platform
