/*
 * Shows one page per notice in a horizontally paged scroll view, with a page control whose dot
 * tracks the current page. createPages gives each notice a null slot and builds pages 0 and 1. The
 * constructor then sizes the content to pages × scroll width and places page 0. Scrolls reach
 * scrollViewDidScroll through Link, which moves the dot, drops every built page more than one away
 * from the current one, and builds and places the current page and both neighbours. built_ lists
 * exactly the non-null slots of viewsArray, so the drop step never scans every notice.
 */
#include "home/NoticeView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "common/CustomMethod.h"

using namespace platform;

// The scroll view's delegate; it lives as long as the strip, so a scroll
// after the strip has gone reaches nothing.
class NoticeView::Link : public ScrollViewDelegate {
public:
    explicit Link(NoticeView* owner) : owner_(owner) {}
    void scrollViewDidScroll(ScrollView& scrollView) override { owner_->scrollViewDidScroll(scrollView); }

private:
    NoticeView* owner_;
};

NoticeLabel::NoticeLabel(Rect frame) : View(frame) {
    double w = frame.width();
    // The text runs on one line from y 5 to 30 and stops 5 short of the right edge. The date below
    // it is 100 wide and right-aligned at x = w − 110, so w = 320 puts it at 210.
    contentLabel = make<Label>(Rect(0, 5, w - 5, 25));
    contentLabel->font = Font::system(14);
    contentLabel->textColor = Color::rgb(132, 134, 137);
    contentLabel->backgroundColor = Color::clear();
    contentLabel->numberOfLines = 1;
    addSubview(contentLabel);

    createTimeLabel = make<Label>(Rect(w - 110, 30, 100, 20));
    createTimeLabel->font = Font::system(13);
    createTimeLabel->textAlignment = TextAlignment::Right;
    createTimeLabel->textColor = Color::rgb(190, 190, 198);
    createTimeLabel->backgroundColor = Color::clear();
    addSubview(createTimeLabel);
}

NoticeView::NoticeView(Rect frame, Notices list)
    : View(frame), notices(std::move(list)), link_(std::make_shared<Link>(this)) {
    myScrollView = make<ScrollView>(bounds());
    myScrollView->backgroundColor = Color::clear();
    myScrollView->delegate = link_;
    addSubview(myScrollView);

    pageControl = make<PageControl>(Rect(0, frame.height() - 20, frame.width(), 20));
    pageControl->pageIndicatorTintColor = Color::rgb(190, 190, 198);
    pageControl->currentPageIndicatorTintColor = Color::rgb(115, 165, 54);
    addSubview(pageControl);

    createPages();
    // The page count equals the slot count, 0 when notices are null. With no pages the content is
    // 0 wide and loadScrollViewWithPage(0) stops at its range check.
    kNumberOfPages = static_cast<std::int32_t>(viewsArray.size());
    pageControl->numberOfPages = kNumberOfPages;

    Rect sv = myScrollView->frame();
    // For example, a 300-wide scroll view with 4 notices gets content 1200 wide.
    myScrollView->contentSize = Size{sv.width() * kNumberOfPages, sv.height()};
    myScrollView->pagingEnabled = true;
    myScrollView->showsHorizontalScrollIndicator = false;
    loadScrollViewWithPage(0);
}

NoticeView::~NoticeView() = default;

void NoticeView::createPages() {
    // Every slot starts null, so only pages 0 and 1 exist after creation.
    viewsArray.assign(notices ? notices->size() : 0, nullptr);
    buildPage(0);
    buildPage(1);
}

void NoticeView::buildPage(std::int32_t page) {
    if (page < 0 || page >= static_cast<std::int32_t>(viewsArray.size())) return;
    auto& view = viewsArray[static_cast<std::size_t>(page)];
    // An already-built page keeps its frame and its place in the scroll view.
    if (view) return;
    // The page is built at the strip's size; its position is set only when it is placed in the
    // scroll view.
    view = make<NoticeLabel>(bounds());
    built_.push_back(page);
    // Notices set after creation may be fewer than the pages: those pages stay empty.
    if (!notices || static_cast<std::size_t>(page) >= notices->size()) return;
    const StripNotice& notice = (*notices)[static_cast<std::size_t>(page)];
    view->contentLabel->text = notice.content;
    // A date the formatter cannot convert shows as blank.
    view->createTimeLabel->text = CustomMethod::sharedMethod().getPayDateStrFromDateStr(notice.createTime).value_or("");
}

void NoticeView::loadScrollViewWithPage(std::int32_t page) {
    // Page −1 from the first page and the page past the last one both end here.
    if (page < 0 || page >= kNumberOfPages || page >= static_cast<std::int32_t>(viewsArray.size())) return;
    buildPage(page);
    auto& view = viewsArray[static_cast<std::size_t>(page)];
    view->tag = page;
    // A page that is already placed is neither re-framed nor added twice.
    if (view->superview() == myScrollView.get()) return;
    Rect sv = myScrollView->frame();
    // Page n sits at x = n × width, so in a 300-wide view page 2 starts at 600.
    view->setFrame(Rect(sv.width() * page, 0, sv.width(), sv.height()));
    myScrollView->addSubview(view);
}

void NoticeView::scrollViewDidScroll(ScrollView& scrollView) {
    double w = scrollView.frame().width();
    if (w <= 0) return;
    double x = scrollView.contentOffset().x;
    // This gives floor(x / w), the page whose left edge has reached the view. With w = 300, x =
    // 450 gives floor(0.5) + 1 = 1, and a bounce to x = −30 gives floor(−1.1) + 1 = −1.
    auto page = static_cast<std::int32_t>(std::floor((x - w) / w) + 1);
    // Only the dot is clamped. The raw page, even −1 or past the end, drives the drops and loads
    // below.
    if (kNumberOfPages > 0) pageControl->currentPage = std::min(std::max(page, 0), kNumberOfPages - 1);
    // Pages two or more away are out of sight until a neighbour becomes
    // current: let go.
    std::erase_if(built_, [&](std::int32_t built) {
        if (std::abs(built - page) <= 1) return false;
        auto& view = viewsArray[static_cast<std::size_t>(built)];
        view->removeFromSuperview();
        view.reset();
        return true;
    });
    // These reload any neighbour that the drop step just released and skip pages out of range.
    loadScrollViewWithPage(page - 1);
    loadScrollViewWithPage(page);
    loadScrollViewWithPage(page + 1);
}
