/*
 * Shows a data source's pictures one per page, each page as wide as the view, in a paging scroll
 * view built in viewDidLoad. reloadData recounts the pictures, drops every page already made,
 * sizes the content to hold that many pages side by side and shows the current index. showPage
 * makes and loads a page only the first time its index is shown, and keeps it in pages_ for
 * pageAt.
 */
#include "platform/ui/PhotoBrowser.h"

#include <algorithm>

namespace platform {

void PhotoBrowser::viewDidLoad() {
    ViewController::viewDidLoad();
    auto root = view();
    root->backgroundColor = Color::black();
    pager_ = std::make_shared<ScrollView>(root->bounds());
    pager_->pagingEnabled = true;
    pager_->showsHorizontalScrollIndicator = false;
    root->addSubview(pager_);
    reloadData();
}

void PhotoBrowser::reloadData() {
    auto source = dataSource.lock();
    // A missing data source or a negative count both give a count of 0.
    count_ = source ? std::max(0, source->numberOfPhotos(*this)) : 0;
    for (auto& [index, page] : pages_) page->removeFromSuperview();
    pages_.clear();
    if (!pager_) return;
    Size size = pager_->bounds().size;
    pager_->contentSize = Size{size.width * count_, size.height};
    // Keeps the opening or previous index within the new count: with 5 pictures an index of 9
    // becomes 4, and with none it becomes 0.
    current_ = count_ == 0 ? 0 : std::clamp(current_, 0, count_ - 1);
    if (count_ > 0) showPage(current_);
}

bool PhotoBrowser::showPage(int index) {
    if (index < 0 || index >= count_ || !pager_) return false;
    current_ = index;
    Size size = pager_->bounds().size;
    if (!pages_.count(index)) {
        auto page = std::make_shared<ImageView>(Rect(size.width * index, 0, size.width, size.height));
        page->contentMode = ContentMode::ScaleAspectFit;
        page->tag = index;
        pages_[index] = page;
        pager_->addSubview(page);
        if (auto source = dataSource.lock()) source->loadPhoto(*this, index, page);
    }
    pager_->setContentOffset(Point{size.width * index, 0}, false);
    title = std::to_string(index + 1) + " / " + std::to_string(count_);
    return true;
}

std::shared_ptr<ImageView> PhotoBrowser::pageAt(int index) const {
    auto it = pages_.find(index);
    return it == pages_.end() ? nullptr : it->second;
}

}  // namespace platform
