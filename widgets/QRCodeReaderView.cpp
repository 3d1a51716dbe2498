/*
 * Draws the scan overlay from screen metrics, so initSettingValue must run before
 * setOverlayPickerView: the masks, frame, corners and hint all read the side length and the line's
 * limits. The masks are laid around the window. startScanning starts a repeating timer, and each
 * tick asks the line to take one step. The line decides its next position from its own frame and a
 * flag shared by every line in the process.
 */
#include "widgets/QRCodeReaderView.h"

#include "platform/Screen.h"
#include "platform/ui/Label.h"

using namespace platform;

namespace {
// "Start from the top": one value for every line of the process.
bool startFromTop = true;
}  // namespace

QRCodeReaderMaskView::QRCodeReaderMaskView(Rect frame) : View(frame) {
    backgroundColor = Color::black();
    alpha = 0.5;
}

QRCodeReaderAanimationLineView::QRCodeReaderAanimationLineView(Rect frame, float minY_, float maxY_)
    : ImageView(frame), minY(minY_), maxY(maxY_) {
    image = Image::named("QRCodeLine");
}

// Trace with minY 138.8 and maxY 369.2: the flag is set, so the first tick clears it and moves the
// line to 140.8. Each later tick adds 2 until y reaches 357.2 (maxY − 12). The line then returns
// to 138.8 and sets the flag, so the next tick goes to 140.8 again.
void QRCodeReaderAanimationLineView::startAnimation() {
    Rect f = frame();
    auto moveTo = [&](double y) { setFrame(Rect(f.x(), y, f.width(), f.height())); };
    if (startFromTop) {
        startFromTop = false;
        moveTo(minY + kStep);
        return;
    }
    double y = f.y();
    if (y >= minY && y >= maxY - 12) {
        moveTo(minY);
        startFromTop = true;
    } else if (y >= minY) {
        moveTo(y + kStep);
    } else {
        // A line still above minY, such as a new one at y 0, is not moved here; the flag flips,
        // and the next tick with the flag set moves it into the window.
        startFromTop = !startFromTop;
    }
}

QRCodeReaderView::QRCodeReaderView(Rect frame) : View(frame) {
    initSettingValue();
    setOverlayPickerView();
}

QRCodeReaderView::~QRCodeReaderView() {
    stopScanning();
}

void QRCodeReaderView::initSettingValue() {
    Rect screen = Screen::bounds();
    // On a 320 × 568 screen: side 230.4, minY (568 − 20 − 230.4 − 40) / 2 = 138.8, maxY 369.2.
    readerViewSideLength = static_cast<float>(screen.width() * 0.72);
    animationLineMinY = static_cast<float>((screen.height() - 20 - readerViewSideLength - 40) * 0.5);
    animationLineMaxY = animationLineMinY + readerViewSideLength;
}

std::shared_ptr<QRCodeReaderAanimationLineView> QRCodeReaderView::animationLine() {
    if (!line_) {
        double sw = Screen::bounds().width(), side = readerViewSideLength;
        // The line is centred horizontally and its height is side × 12 / screen width: x 44.8 and
        // height 8.64 on a 320-wide screen. It starts at y 0 until the first step.
        line_ = make<QRCodeReaderAanimationLineView>(Rect((sw - side) / 2, 0, side, side * 12 / sw), animationLineMinY,
                                                     animationLineMaxY);
    }
    return line_;
}

void QRCodeReaderView::setOverlayPickerView() {
    Rect screen = Screen::bounds();
    const double sw = screen.width(), sh = screen.height(), side = readerViewSideLength;
    const double minY = animationLineMinY, maxY = animationLineMaxY;
    addSubview(animationLine());

    auto top = make<QRCodeReaderMaskView>(Rect(0, 0, sw, minY));
    auto left = make<QRCodeReaderMaskView>(Rect(0, minY, (sw - side) / 2, side));
    // L is the window's left edge. The right mask starts at sw − L with width L, mirroring the
    // left one: 44.8 and 275.2 on a 320-wide screen.
    const double L = left->frame().maxX();
    auto right = make<QRCodeReaderMaskView>(Rect(sw - L, minY, L, side));
    auto bottom = make<QRCodeReaderMaskView>(Rect(0, maxY, sw, sh - maxY));
    for (auto& m : {top, left, right, bottom}) addSubview(m);

    // sw − 2L equals side, so the frame is one point wider than the window and one point taller at
    // top and bottom, and its white border sits on the window's edge.
    const double F = sw - 2 * L + 1;
    auto frameView = make<View>(Rect((sw - F) / 2, minY - 1, F, side + 2));
    frameView->borderColor = Color::whiteColor();
    frameView->borderWidth = 1;
    addSubview(frameView);

    const double R = right->frame().minX(), T = top->frame().maxY(), B = bottom->frame().minY();
    struct Corner {
        const char* name;
        bool right, bottom;
    };
    for (auto c : {Corner{"QRCodeTopLeft", false, false}, Corner{"QRCodeTopRight", true, false},
                   Corner{"QRCodeBottomLeft", false, true}, Corner{"QRCodeBottomRight", true, true}}) {
        auto corner = make<ImageView>(Image::named(c.name));
        Size s = corner->frame().size;
        // Corners are aligned to the window's edges and pushed one point outward; bottom corners
        // sit 2 points lower than the bottom edge less their height.
        double x = c.right ? R - s.width + 1 : L - 1;
        double y = c.bottom ? B - s.height + 2 : T - 1;
        corner->setFrame(Rect(x, y, s.width, s.height));
        addSubview(corner);
    }

    auto hint = make<Label>(Rect(L, B + 25, side, 20));
    hint->backgroundColor = Color::clear();
    hint->textAlignment = TextAlignment::Center;
    hint->font = Font::boldSystem(13);
    hint->textColor = Color::whiteColor();
    hint->text = kHint;
    addSubview(hint);
}

void QRCodeReaderView::startScanning() {
    // Stopping first means repeated calls leave a single timer.
    stopScanning();
    std::weak_ptr<View> weak = weak_from_this();
    lineTimer = Timer::scheduled(QRCodeReaderAanimationLineView::kStepDuration, true, [weak](Timer&) {
        // The callback holds only a weak reference, so the timer does not keep the overlay alive,
        // and ticks after the overlay is gone do nothing.
        if (auto self = std::static_pointer_cast<QRCodeReaderView>(weak.lock())) self->animationForLine();
    });
}

void QRCodeReaderView::stopScanning() {
    if (lineTimer) lineTimer->invalidate();
    lineTimer.reset();
}

void QRCodeReaderView::animationForLine() {
    animationLine()->startAnimation();
}
