// The welcome guide: four full-width pages (the image "feiji") in a paging
// scroll view with a page control; a tap on the last page asks the delegate
// to remove the guide. Nothing in the application opens it today.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "common/RootViewController.h"
#include "platform/ui/UI.h"

class UseGuideDelegate {
public:
    virtual ~UseGuideDelegate() = default;
    virtual void removeGuideView() {}
};

class GuideViewController : public RootViewController, public platform::ScrollViewDelegate {
public:
    static constexpr int kPages = 4;

    std::weak_ptr<UseGuideDelegate> delegate;
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::PageControl> pageControl;
    std::vector<std::shared_ptr<platform::ImageView>> pages;

    void viewDidLoad() override;
    void scrollViewDidScroll(platform::ScrollView& view) override;
    // The tap on the last page.
    void finish();
};
