/*
 * Builds the scan screen in viewDidLoad and drives the camera reader and the overlay together:
 * startScanning starts both, and stopScanning stops both. stopScanning is reached from the cancel
 * button, from viewWillDisappear and from the first usable QR symbol; the destructor stops the
 * overlay and the reader directly. The controller is the reader's delegate, and it passes results
 * and cancellation on to its own weakly held delegate.
 */
#include "widgets/QRReaderController.h"

using namespace platform;

QRReaderController::QRReaderController(bool startAtLoad) : startScanningAtLoad(startAtLoad) {}

QRReaderController::~QRReaderController() {
    if (cameraView) cameraView->stopScanning();
    if (reader) reader->stop();
}

void QRReaderController::viewDidLoad() {
    auto v = view();
    double W = v->bounds().width(), H = v->bounds().height();
    cameraView = std::make_shared<QRCodeReaderView>();
    // The overlay ends kCancelHeight above the bottom so the cancel bar sits below it: a 568-high
    // view gives a 528-high overlay.
    cameraView->setFrame(Rect(0, 0, W, H - kCancelHeight));
    cameraView->clipsToBounds = true;
    v->addSubview(cameraView);

    reader = make<CodeReaderView>(cameraView->bounds());
    reader->qrOnly = true;
    reader->readerDelegate = self<QRReaderController>();
    // Inserted at index 0, the camera view lies under the masks, frame and line that the overlay
    // has already added.
    cameraView->insertSubview(reader, 0);

    cancelButton = make<Button>(Rect(0, H - kCancelHeight, W, kCancelHeight));
    // A dark bar under the camera view, its white title readable on it.
    cancelButton->backgroundColor = Color::black();
    cancelButton->setTitle("取消");
    cancelButton->setTitleColor(Color::whiteColor());
    cancelButton->addAction(guarded<QRReaderController>([](QRReaderController& self, Control&) {
                                self.stopScanning();
                                if (auto d = self.delegate.lock()) d->readerDidCancel(self);
                            }),
                            TouchUpInside, this);
    v->addSubview(cancelButton);
}

void QRReaderController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (startScanningAtLoad) startScanning();
}

void QRReaderController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    stopScanning();
}

void QRReaderController::startScanning() {
    // Calling view() makes sure viewDidLoad has run, so reader and cameraView exist before they
    // are started.
    view();
    reader->start();
    cameraView->startScanning();
}

void QRReaderController::stopScanning() {
    if (reader) reader->stop();
    if (cameraView) cameraView->stopScanning();
}

void QRReaderController::readerViewDidReadSymbols(CodeReaderView&, const std::vector<CodeSymbol>& symbols,
                                                  const std::shared_ptr<Image>&) {
    for (auto& s : symbols) {
        // Symbols that are not QR codes or carry no text are skipped.
        if (!s.isQrCode || s.data.empty()) continue;
        // Keeps the controller alive while the delegate, which may dismiss it, handles the result;
        // the return that follows ignores any later symbols in the batch.
        auto keep = shared_from_this();
        stopScanning();
        if (auto d = delegate.lock()) d->readerDidScanResult(*this, s.data);
        return;
    }
}
