/*
 * Lays out the guide pages side by side in a paging scroll view and keeps the page control in step
 * with the scroll offset. viewDidLoad builds everything once. scrollViewDidScroll maps each offset
 * to a page index. finish, reached only from the last page's tap, passes the request to the
 * delegate if it still exists.
 */
#include "account/GuideViewController.h"

#include <cmath>

using namespace platform;

void GuideViewController::viewDidLoad() {
    auto self = this->self<GuideViewController>();
    auto root = view();
    Rect bounds = root->bounds();
    // Pages are 320 points wide whatever the view's width. scrollViewDidScroll repeats this
    // number, and the two must match.
    const double pageWidth = 320;
    scrollView = make<ScrollView>(bounds);
    scrollView->contentSize = Size{pageWidth * kPages, bounds.height()};
    scrollView->pagingEnabled = true;
    scrollView->bounces = false;
    scrollView->showsHorizontalScrollIndicator = false;
    scrollView->showsVerticalScrollIndicator = false;
    scrollView->delegate = self;
    for (int i = 0; i < kPages; ++i) {
        auto page = make<ImageView>(Rect(pageWidth * i, 0, pageWidth, bounds.height()));
        page->image = Image::named("feiji");
        if (i == kPages - 1) {
            page->userInteractionEnabled = true;
            auto tap = std::make_shared<TapGestureRecognizer>();
            tap->addTarget(self, &GuideViewController::finish);
            page->addGestureRecognizer(tap);
        }
        scrollView->addSubview(page);
        pages.push_back(page);
    }
    root->addSubview(scrollView);

    pageControl = make<PageControl>(Rect(0, bounds.height() - 50 - 21, bounds.width(), 21));
    pageControl->numberOfPages = kPages;
    root->addSubview(pageControl);
}

void GuideViewController::scrollViewDidScroll(ScrollView& view) {
    const double pageWidth = 320;
    // Adding half a page before flooring rounds to the nearest page: an offset of 500 gives
    // floor(660 / 320) = 2.
    int page = static_cast<int>(std::floor((view.contentOffset().x + pageWidth / 2) / pageWidth));
    // The index is clamped to 0 through kPages - 1, so an offset outside the content still names a
    // real page.
    if (page < 0) page = 0;
    if (page >= kPages) page = kPages - 1;
    pageControl->currentPage = page;
}

void GuideViewController::finish() {
    // The delegate is held weakly; if it is gone, the tap does nothing.
    if (auto d = delegate.lock()) d->removeGuideView();
}
