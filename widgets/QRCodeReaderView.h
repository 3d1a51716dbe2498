// The overlay that the QR reader controller lays over the camera picture:
// it dims everything but a square scan window (QRCodeReaderMaskView), marks
// the window with a thin white frame and four corner pictures, writes a
// hint below it, and, while scanning, moves a scan line
// (QRCodeReaderAanimationLineView) down through the window, 2 points every
// 0.02 s, starting again at the top when it reaches the bottom.
//
// The geometry comes from the main screen's size, not from the frame: the
// window's side is 72 % of the screen's width, and it sits centred between
// the status bar and the controller's 40-point cancel button.
//
// Main thread only; the line's timer runs on the main loop and stops when
// scanning stops or the overlay goes.
#pragma once

#include <memory>

#include "platform/Timer.h"
#include "platform/ui/ImageView.h"

// A dimmed area: black at 50 % opacity.
class QRCodeReaderMaskView : public platform::View {
public:
    explicit QRCodeReaderMaskView(platform::Rect frame);
};

// The scan line ("QRCodeLine") moving between minY and maxY.
class QRCodeReaderAanimationLineView : public platform::ImageView {
public:
    QRCodeReaderAanimationLineView(platform::Rect frame, float minY, float maxY);

    float minY, maxY;

    // One step: from the top when the process-wide "start from the top" flag
    // is set, else 2 points down, or back to the top near the bottom.
    void startAnimation();

    static constexpr double kStep = 2;
    static constexpr double kStepDuration = 0.02;
};

class QRCodeReaderView : public platform::View {
public:
    explicit QRCodeReaderView(platform::Rect frame = {});
    ~QRCodeReaderView() override;

    float readerViewSideLength = 0;
    float animationLineMinY = 0;
    float animationLineMaxY = 0;
    std::shared_ptr<platform::Timer> lineTimer;

    // The line, created on first use.
    std::shared_ptr<QRCodeReaderAanimationLineView> animationLine();
    // Starts moving the line every 0.02 s (a running timer is replaced).
    void startScanning();
    // Stops the line; nothing when it does not run.
    void stopScanning();
    // The timer's action.
    void animationForLine();

    static constexpr const char* kHint = "将二维码置于框内, 即可自动扫描";

private:
    void initSettingValue();
    void setOverlayPickerView();
    std::shared_ptr<QRCodeReaderAanimationLineView> line_;
};
