// Pull-to-refresh header and load-more footer of list screens.
//
// Both sit in a scroll view (usually a table) and are driven by the screen,
// which passes its scroll view's did-scroll and end-dragging events on. The
// header lives above the content: pulled beyond kTriggerDistance it reads
// "释放立即刷新...", released there it asks its delegate to refresh (unless
// the delegate says it is loading), shows "正在加载..." and holds the content
// down by kLoadingInset until finishedLoading(), when the content springs
// back and the header is out of sight again (at rest the header is never
// seen: it lies above the content's top). The footer does the same
// below the content, with "加载更多" / "松开加载更多" / "正在加载".
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace platform {

enum class RefreshState { Normal, Pulling, Loading };

// What the header and the footer share: the pull state and its changes.
class PullView : public View {
public:
    static constexpr double kTriggerDistance = 65;
    static constexpr double kLoadingInset = 60;

    RefreshState state() const { return state_; }

protected:
    using View::View;
    virtual void setState(RefreshState state) = 0;
    // While dragging, `pulled` points past the content's edge.
    void dragged(double pulled, bool loading);
    // On release: true, in the loading state, when pulled far enough.
    bool released(double pulled, bool loading);

    RefreshState state_ = RefreshState::Normal;
};

class PullRefreshHeader;
class PullRefreshDelegate {
public:
    virtual ~PullRefreshDelegate() = default;
    virtual void refreshHeaderDidTriggerRefresh(PullRefreshHeader&) = 0;
    virtual bool refreshHeaderIsLoading(PullRefreshHeader&) = 0;
    // The time of the last refresh; nothing when the delegate does not say.
    virtual std::optional<double> refreshHeaderLastUpdated(PullRefreshHeader&) { return std::nullopt; }
};

class PullRefreshHeader : public PullView {
public:
    // Placed above the content of a scroll view whose frame is `scrollFrame`.
    explicit PullRefreshHeader(Rect scrollFrame);

    std::weak_ptr<PullRefreshDelegate> delegate;
    std::shared_ptr<Label> statusLabel() const { return status_; }
    std::shared_ptr<Label> lastUpdatedLabel() const { return lastUpdated_; }

    void scrollViewDidScroll(ScrollView& scrollView);
    void scrollViewDidEndDragging(ScrollView& scrollView);
    void finishedLoading(ScrollView& scrollView);
    // Shows "上次更新: MM-dd HH:mm:ss" from the delegate's date (if it gives one).
    void refreshLastUpdatedDate();
    // Enters the loading state without a pull (an automatic first load).
    void showLoading(ScrollView& scrollView);

private:
    void setState(RefreshState state) override;
    std::shared_ptr<Label> status_, lastUpdated_;
};

class LoadMoreFooter;
class LoadMoreDelegate {
public:
    virtual ~LoadMoreDelegate() = default;
    virtual void loadMoreDidTrigger(LoadMoreFooter&) = 0;
    virtual bool loadMoreIsLoading(LoadMoreFooter&) = 0;
};

class LoadMoreFooter : public PullView {
public:
    explicit LoadMoreFooter(Rect frame);

    std::weak_ptr<LoadMoreDelegate> delegate;
    std::shared_ptr<Label> statusLabel() const { return status_; }

    void scrollViewDidScroll(ScrollView& scrollView);
    void scrollViewDidEndDragging(ScrollView& scrollView);
    void finishedLoading(ScrollView& scrollView);
    // Moves the footer under the content of `scrollView`.
    void placeBelowContent(ScrollView& scrollView);

private:
    void setState(RefreshState state) override;
    // How far the content is pulled up past its end.
    static double overscroll(const ScrollView& scrollView);
    std::shared_ptr<Label> status_;
};

}  // namespace platform
