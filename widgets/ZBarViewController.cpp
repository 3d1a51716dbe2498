/*
 * Builds the scan screen and reacts to what the reader finds. viewDidLoad makes a full-size reader
 * with its own tracking overlay and torch turned off, limits it to a centred square window, then
 * adds the hint label and the frame picture. The reader calls readerViewDidReadSymbols on this
 * screen as its delegate.
 */
#include "widgets/ZBarViewController.h"

#include "platform/Log.h"
#include "platform/ui/NavigationController.h"
#include "widgets/FunctionViewController.h"
#include "widgets/WebAddress.h"

using namespace platform;

void ZBarViewController::viewDidLoad() {
    auto v = view();
    v->backgroundColor = Color::whiteColor();
    title = "扫一扫";

    readerView = make<CodeReaderView>(Rect(0, 0, v->frame().width(), v->frame().height()));
    readerView->readerDelegate = self<ZBarViewController>();
    readerView->tracksSymbols = false;
    readerView->trackingColor = Color::clear();
    readerView->torchOn = false;

    // The window is centred across and sits 126 points above the reader's centre; in a 320 by 568
    // view it is (60, 158, 200, 200).
    Rect window((v->bounds().width() - kWindowSide) / 2, readerView->center().y - 126, kWindowSide, kWindowSide);
    // The reader takes its crop as fractions of its bounds, which getScanCrop derives from the
    // window in points.
    readerView->scanCrop = getScanCrop(window, readerView->bounds());
    v->addSubview(readerView);
    readerView->start();

    // The hint is 50 points high, and its bottom lies 64 points above the view's bottom.
    titleLabel = make<Label>(Rect(0, v->bounds().height() - 50 - 64, v->frame().width(), 50));
    titleLabel->backgroundColor = Color::clear();
    titleLabel->text = kHint;
    titleLabel->textAlignment = TextAlignment::Center;
    titleLabel->font = Font::system(14);
    v->addSubview(titleLabel);

    img = make<ImageView>(window);
    img->image = Image::named("扫描框");
    v->addSubview(img);
}

Rect ZBarViewController::getScanCrop(Rect rect, Rect bounds) {
    // Guards the divisions; for example, (60, 158, 200, 200) in 320 by 568 bounds gives about
    // (0.19, 0.28, 0.63, 0.35).
    if (bounds.width() <= 0 || bounds.height() <= 0) return {};
    return Rect(rect.x() / bounds.width(), rect.y() / bounds.height(), rect.width() / bounds.width(),
                rect.height() / bounds.height());
}

void ZBarViewController::readerViewDidReadSymbols(CodeReaderView& reader, const std::vector<CodeSymbol>& symbols,
                                                  const std::shared_ptr<Image>&) {
    if (symbols.empty()) return;
    // Only the first symbol found is used, and any others are ignored.
    const std::string& text = symbols.front().data;
    // A scanned code may be private: its text never reaches the log.
    platform::log("code read");
    // Only web pages open here; any other text is left alone.
    if (!isWebAddress(text)) return;
    // Reading stops before the push, so later frames that show the same code do not push further
    // pages.
    reader.stop();
    auto page = std::make_shared<FunctionViewController>();
    page->url = text;
    pushNext(page);
}
