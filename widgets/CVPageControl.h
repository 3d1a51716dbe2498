// A page control whose dots are pictures: the current dot shows
// "img_pagecontrol.png" and every other dot "img_pagecontrol_f.png". The
// dots are the control's subviews, one per page, 7 points square, 9 points
// apart and centred; each dot gets an image view on its first update.
// Main thread only.
#pragma once

#include <memory>

#include "platform/Image.h"
#include "platform/ui/SimpleControls.h"

class CVPageControl : public platform::PageControl {
public:
    explicit CVPageControl(platform::Rect frame);

    std::shared_ptr<platform::Image> imagePageStateNormal;       // the current dot
    std::shared_ptr<platform::Image> imagePageStateHighlighted;  // every other dot

    // One dot view per page (the control's own dots), then updateDots().
    void setNumberOfPages(int pages);
    // Sets the page as the plain control does, then redraws the dots.
    void setCurrentPage(int page);
    // Gives every dot its picture; nothing when the control has no dots.
    void updateDots();

    static constexpr double kDotSize = 7;
    static constexpr double kDotSpacing = 9;
};
