// The photo browser: full-screen pictures, one page at a time, over a data
// source that gives the number of pictures and loads the picture of an
// index into a page (an image view the browser makes). Screens present it
// modally in its own navigation stack.
//
// Pages are image views as large as the browser's view, laid side by side
// in a paging scroll view; a page is made and loaded when it is first
// shown, and keeps the index it shows as its tag. The title reads
// "<index + 1> / <count>". A finger's swipe is showPage().
//
// Main thread only.
#pragma once

#include <map>
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

namespace platform {

class PhotoBrowser;

class PhotoBrowserDataSource {
public:
    virtual ~PhotoBrowserDataSource() = default;
    virtual int numberOfPhotos(PhotoBrowser& browser) = 0;
    virtual void loadPhoto(PhotoBrowser& browser, int index, const std::shared_ptr<ImageView>& page) = 0;
};

class PhotoBrowser : public ViewController {
public:
    std::weak_ptr<PhotoBrowserDataSource> dataSource;

    // The page to open on (kept within the pictures when they are counted).
    void setInitialPageIndex(int index) { current_ = index; }
    int currentIndex() const { return current_; }
    int count() const { return count_; }

    // Counts the pictures again and shows the current page.
    void reloadData();
    // What a swipe does: shows page `index` (loading it the first time);
    // false when there is no such page.
    bool showPage(int index);
    // The page of `index` when it has been made, else null.
    std::shared_ptr<ImageView> pageAt(int index) const;

    void viewDidLoad() override;

private:
    std::shared_ptr<ScrollView> pager_;
    std::map<int, std::shared_ptr<ImageView>> pages_;
    int count_ = 0;
    int current_ = 0;
};

}  // namespace platform
