/*
 * Draws a page control's dots as pictures. setNumberOfPages rebuilds one square dot view per page,
 * centred in the frame, and setCurrentPage clamps the index. Both end in updateDots, which gives
 * each dot an image view and picks its picture by whether the dot is the current page.
 */
#include "widgets/CVPageControl.h"

#include <algorithm>

#include "platform/ui/ImageView.h"

using namespace platform;

CVPageControl::CVPageControl(Rect frame) : PageControl(frame) {
    imagePageStateNormal = Image::named("img_pagecontrol.png");
    imagePageStateHighlighted = Image::named("img_pagecontrol_f.png");
}

void CVPageControl::setNumberOfPages(int pages) {
    // Negative counts become zero pages.
    numberOfPages = std::max(0, pages);
    while (!subviews().empty()) subviews().back()->removeFromSuperview();
    // Width of the row of dots. For 3 pages it is 3 × 7 + 2 × 9 = 39, so in a 100-wide frame x0 =
    // 30.5 and the dots start at 30.5, 46.5 and 62.5.
    double total = numberOfPages * kDotSize + std::max(0, numberOfPages - 1) * kDotSpacing;
    double x0 = (frame().width() - total) / 2, y = (frame().height() - kDotSize) / 2;
    for (int i = 0; i < numberOfPages; ++i)
        addSubview(make<View>(Rect(x0 + i * (kDotSize + kDotSpacing), y, kDotSize, kDotSize)));
    updateDots();
}

void CVPageControl::setCurrentPage(int page) {
    // With no pages the range is 0 … 0, so the page becomes 0.
    currentPage = std::clamp(page, 0, std::max(0, numberOfPages - 1));
    updateDots();
}

void CVPageControl::updateDots() {
    if (subviews().empty()) return;
    auto dots = subviews();
    for (std::size_t i = 0; i < dots.size(); ++i) {
        auto& dot = dots[i];
        std::shared_ptr<ImageView> imageView;
        for (auto& s : dot->subviews())
            if ((imageView = std::dynamic_pointer_cast<ImageView>(s))) break;
        // A dot's image view is made on its first update and found again on later ones, so a dot
        // never gets a second one.
        if (!imageView) {
            imageView = make<ImageView>(Rect(0, 0, dot->frame().width(), dot->frame().height()));
            dot->addSubview(imageView);
        }
        auto& picture = static_cast<int>(i) == currentPage ? imagePageStateNormal : imagePageStateHighlighted;
        // A null picture leaves whatever image the dot already had.
        if (picture) imageView->image = picture;
    }
}
