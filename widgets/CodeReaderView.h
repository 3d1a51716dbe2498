// The camera reader view of the scan screens: while started it takes the
// camera's frames (platform::Camera), looks for codes with zbar inside its
// scan crop, and tells its delegate about every frame in which it found at
// least one symbol. The camera picture itself is not drawn.
//
// scanCrop is a rectangle in fractions of the frame's width and height
// ((0, 0, 1, 1): the whole frame). qrOnly limits the search to QR codes.
// The reader stops when it goes.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/services/Camera.h"
#include "platform/ui/View.h"

// One code found in a frame.
struct CodeSymbol {
    std::string typeName;  // the symbology ("QR-Code", "EAN-13", …)
    bool isQrCode = false;
    std::string data;  // the decoded text
};

class CodeReaderView;

class CodeReaderViewDelegate {
public:
    virtual ~CodeReaderViewDelegate() = default;
    virtual void readerViewDidReadSymbols(CodeReaderView& reader, const std::vector<CodeSymbol>& symbols,
                                          const std::shared_ptr<platform::Image>& image) {}
};

class CodeReaderView : public platform::View {
public:
    using View::View;
    CodeReaderView() = default;
    ~CodeReaderView() override;

    std::weak_ptr<CodeReaderViewDelegate> readerDelegate;
    bool tracksSymbols = true;
    platform::Color trackingColor = platform::Color::rgb(0, 255, 0);
    bool torchOn = false;
    platform::Rect scanCrop{0, 0, 1, 1};
    bool qrOnly = false;

    void start();
    void stop();
    bool isRunning() const { return capture_ != 0; }

    // One frame from the camera (what a running capture calls).
    void readFrame(const std::shared_ptr<platform::Image>& frame);

private:
    platform::Camera::Capture capture_ = 0;
};
