// The bar-code scan screen ("扫一扫"): a camera reader that looks for QR codes
// and bar codes inside a 200-point square scan window, with a hint and the
// window's frame picture. A code whose text is a web address ("http" or
// "https") stops the reader and opens the page in a FunctionViewController
// pushed on the navigation stack. A frame without a code, a code without
// text, or a text that is not a web address opens nothing, and the reader
// keeps scanning.
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "common/RootViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "widgets/CodeReaderView.h"

class ZBarViewController : public RootViewController, public CodeReaderViewDelegate {
public:
    std::shared_ptr<CodeReaderView> readerView;
    void setReaderView(std::shared_ptr<CodeReaderView> reader) { readerView = std::move(reader); }
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::ImageView> img;

    void viewDidLoad() override;
    // `rect` in fractions of `readerViewBounds` (x and width by its width,
    // y and height by its height); an empty bounds gives an empty crop.
    static platform::Rect getScanCrop(platform::Rect rect, platform::Rect readerViewBounds);
    void readerViewDidReadSymbols(CodeReaderView& reader, const std::vector<CodeSymbol>& symbols,
                                  const std::shared_ptr<platform::Image>& image) override;

    static constexpr const char* kHint = "将二维码／条形码放入框内，即可自动扫描";
    static constexpr double kWindowSide = 200;
};
