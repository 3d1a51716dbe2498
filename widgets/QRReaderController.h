// The QR reader screen that the Discover tab presents: the camera picture
// under the application's overlay (QRCodeReaderView) and a 40-point cancel
// button ("取消") at the bottom. It looks for QR codes only, in the whole
// frame; the first code with text stops the scan and goes to the delegate,
// once. It tells the overlay to start scanning when it appears (when made
// to start at load) and to stop when scanning stops, when it disappears and
// when it goes.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ToolkitViewController.h"
#include "widgets/CodeReaderView.h"
#include "widgets/QRCodeReaderView.h"

class QRReaderController;

class QRReaderControllerDelegate {
public:
    virtual ~QRReaderControllerDelegate() = default;
    // The text of a scanned QR code.
    virtual void readerDidScanResult(QRReaderController& reader, const std::string& result) {}
    virtual void readerDidCancel(QRReaderController& reader) {}
};

class QRReaderController : public platform::ToolkitViewController, public CodeReaderViewDelegate {
public:
    explicit QRReaderController(bool startScanningAtLoad = true);
    ~QRReaderController() override;

    std::weak_ptr<QRReaderControllerDelegate> delegate;
    const bool startScanningAtLoad;

    // The overlay (made with its plain constructor), the camera reader that
    // lies beneath its views, and the cancel button.
    std::shared_ptr<QRCodeReaderView> cameraView;
    std::shared_ptr<CodeReaderView> reader;
    std::shared_ptr<platform::Button> cancelButton;

    void startScanning();
    void stopScanning();
    bool isScanning() const { return reader && reader->isRunning(); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void readerViewDidReadSymbols(CodeReaderView& reader, const std::vector<CodeSymbol>& symbols,
                                  const std::shared_ptr<platform::Image>& image) override;

    static constexpr double kCancelHeight = 40;
};
