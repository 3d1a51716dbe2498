/*
 * Drives the pull state shared by the refresh header and the load-more footer from the scroll
 * events a screen passes on. Each turns the scroll view's offset into a pull distance: the header
 * measures down from the content's resting top, the footer up past the content's end. That
 * distance goes to dragged while the finger moves and to released when it lets go. A release past
 * kTriggerDistance enters Loading, pads the scroll view's inset by kLoadingInset and calls the
 * delegate, and finishedLoading removes the inset and springs the content back.
 */
#include "platform/ui/RefreshViews.h"

#include <algorithm>

#include "platform/Dates.h"

namespace platform {

void PullView::dragged(double pulled, bool loading) {
    if (loading) return;
    // The state changes only when the pull crosses kTriggerDistance, in either direction; a pull
    // of exactly 65 keeps the state it had.
    if (state_ == RefreshState::Pulling && pulled < kTriggerDistance)
        setState(RefreshState::Normal);
    else if (state_ == RefreshState::Normal && pulled > kTriggerDistance)
        setState(RefreshState::Pulling);
}

bool PullView::released(double pulled, bool loading) {
    // A pull of exactly kTriggerDistance is accepted on release, even if dragging never reached
    // Pulling.
    if (loading || pulled < kTriggerDistance) return false;
    setState(RefreshState::Loading);
    return true;
}

// ---------------------------------------------------------------- header

PullRefreshHeader::PullRefreshHeader(Rect f) : PullView(Rect(0, -f.height(), f.width(), f.height())) {
    status_ = std::make_shared<Label>(Rect(0, f.height() - 48, f.width(), 20));
    status_->font = Font::boldSystem(13);
    status_->textAlignment = TextAlignment::Center;
    addSubview(status_);
    lastUpdated_ = std::make_shared<Label>(Rect(0, f.height() - 30, f.width(), 20));
    lastUpdated_->font = Font::system(12);
    lastUpdated_->textAlignment = TextAlignment::Center;
    addSubview(lastUpdated_);
    setState(RefreshState::Normal);
}

void PullRefreshHeader::setState(RefreshState s) {
    state_ = s;
    switch (s) {
        case RefreshState::Normal:
            status_->text = "下拉刷新...";
            refreshLastUpdatedDate();
            break;
        case RefreshState::Pulling:
            status_->text = "释放立即刷新...";
            break;
        case RefreshState::Loading:
            status_->text = "正在加载...";
            break;
    }
}

void PullRefreshHeader::refreshLastUpdatedDate() {
    auto d = delegate.lock();
    if (!d) return;
    if (auto when = d->refreshHeaderLastUpdated(*this))
        lastUpdated_->text = "上次更新: " + formatDate(*when, "MM'-'dd HH':'mm':'ss");
}

void PullRefreshHeader::scrollViewDidScroll(ScrollView& sv) {
    // Pulled from where the content rests (below a translucent bar, if any).
    double y = sv.contentOffset().y + sv.barInsets().top;
    if (state_ == RefreshState::Loading) {
        // While loading, the top inset follows the pull but stays between 0 and kLoadingInset: a
        // pull of 100 gives 60, and scrolling the content up past its top gives 0.
        sv.contentInset.top = std::min(std::max(-y, 0.0), kLoadingInset);
        return;
    }
    if (!sv.isDragging()) return;
    auto d = delegate.lock();
    dragged(-y, d && d->refreshHeaderIsLoading(*this));
    // Outside loading, any leftover top inset is cleared so that the pull is measured from the
    // content's resting top.
    if (sv.contentInset.top != 0) sv.contentInset.top = 0;
}

void PullRefreshHeader::scrollViewDidEndDragging(ScrollView& sv) {
    auto d = delegate.lock();
    if (released(-(sv.contentOffset().y + sv.barInsets().top), d && d->refreshHeaderIsLoading(*this))) {
        View::animate(0.2, [&sv] { sv.contentInset.top = kLoadingInset; });
        if (d) d->refreshHeaderDidTriggerRefresh(*this);
    }
}

void PullRefreshHeader::finishedLoading(ScrollView& sv) {
    setState(RefreshState::Normal);
    // The content goes back up: the header leaves sight above the list.
    View::animate(0.3, [&sv] {
        sv.contentInset.top = 0;
        if (!sv.isDragging()) sv.bounceBack();
    });
}

void PullRefreshHeader::showLoading(ScrollView& sv) {
    setState(RefreshState::Loading);
    sv.contentInset.top = kLoadingInset;
}

// ---------------------------------------------------------------- footer

LoadMoreFooter::LoadMoreFooter(Rect f) : PullView(f) {
    status_ = std::make_shared<Label>(Rect(0, 10, f.width(), 20));
    status_->font = Font::boldSystem(13);
    status_->textAlignment = TextAlignment::Center;
    addSubview(status_);
    setState(RefreshState::Normal);
}

void LoadMoreFooter::setState(RefreshState s) {
    state_ = s;
    status_->text = s == RefreshState::Normal ? "加载更多" : s == RefreshState::Pulling ? "松开加载更多" : "正在加载";
}

double LoadMoreFooter::overscroll(const ScrollView& sv) {
    // The content's end is at least one view height, so a list shorter than the view is
    // overscrolled as soon as it is pushed up: with content 300 tall in a view 500 tall, an offset
    // of 40 gives 40.
    double contentBottom = std::max(sv.contentSize.height, sv.bounds().height());
    return sv.contentOffset().y + sv.bounds().height() - contentBottom;
}

void LoadMoreFooter::placeBelowContent(ScrollView& sv) {
    double y = std::max(sv.contentSize.height, sv.bounds().height());
    setFrame(Rect(0, y, sv.bounds().width(), frame().height()));
}

void LoadMoreFooter::scrollViewDidScroll(ScrollView& sv) {
    if (state_ == RefreshState::Loading || !sv.isDragging()) return;
    auto d = delegate.lock();
    dragged(overscroll(sv), d && d->loadMoreIsLoading(*this));
}

void LoadMoreFooter::scrollViewDidEndDragging(ScrollView& sv) {
    auto d = delegate.lock();
    if (released(overscroll(sv), d && d->loadMoreIsLoading(*this))) {
        View::animate(0.2, [&sv] { sv.contentInset.bottom = kLoadingInset; });
        if (d) d->loadMoreDidTrigger(*this);
    }
}

void LoadMoreFooter::finishedLoading(ScrollView& sv) {
    View::animate(0.3, [&sv] {
        sv.contentInset.bottom = 0;
        if (!sv.isDragging()) sv.bounceBack();
    });
    // The footer is placed under the content as it stands after the load, so rows that were added
    // do not cover it.
    setState(RefreshState::Normal);
    placeBelowContent(sv);
}

}  // namespace platform
