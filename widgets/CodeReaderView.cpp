/*
 * Runs the reader's camera capture between start and stop. It decodes each delivered frame and
 * hands only non-empty results to the delegate.
 */
#include "widgets/CodeReaderView.h"

#include "widgets/detail/CodeDecoder.h"

using namespace platform;

CodeReaderView::~CodeReaderView() {
    stop();
}

void CodeReaderView::start() {
    // A second start while running does nothing, and the torch setting is applied only when a
    // capture begins.
    if (capture_) return;
    Camera::shared().torchOn = torchOn;
    // The capture holds only a weak reference, so it never keeps the view alive, and frames that
    // arrive after the view is gone are dropped.
    std::weak_ptr<View> weak = weak_from_this();
    capture_ = Camera::shared().startCapture([weak](const std::shared_ptr<Image>& frame) {
        if (auto self = std::static_pointer_cast<CodeReaderView>(weak.lock())) self->readFrame(frame);
    });
}

void CodeReaderView::stop() {
    if (!capture_) return;
    Camera::shared().stopCapture(capture_);
    // Zero marks the reader as stopped, so readFrame drops any frames that still arrive.
    capture_ = 0;
}

void CodeReaderView::readFrame(const std::shared_ptr<Image>& frame) {
    if (!capture_ || !frame) return;
    auto symbols = homedetail::decodeSymbols(*frame, scanCrop, qrOnly);
    if (symbols.empty()) return;
    // Keeps the view alive while the delegate runs, in case the delegate drops its last reference.
    // The view must be owned by a shared_ptr.
    auto keep = shared_from_this();
    if (auto d = readerDelegate.lock()) d->readerViewDidReadSymbols(*this, symbols, frame);
}
