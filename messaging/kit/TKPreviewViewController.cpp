/*
 * Shows one image message full screen. It downloads the picture through the client, using a relay
 * that carries the download answers to the main loop. While the download runs, an overlay shows
 * the progress; every outcome removes the overlay and reports through didDownloadImage. A
 * downloaded picture gets a zoomable scroll view. A local or failed one is shown in previewImage
 * alone, and the save button writes picture_ to the album.
 */
#include "messaging/kit/TKPreviewViewController.h"

#include <algorithm>
#include <cstdio>

#include "messaging/kit/TKKitUtility.h"
#include "messaging/lib/TKImageMessage.h"
#include "platform/RunLoop.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

// The library's download answers, from its download thread, carried to the
// main loop and given to the preview only while it exists.
class TKPreviewViewController::DownloadRelay : public TKDownloadMediaDelegate {
public:
    // Holds the screen weakly, so a download that outlives the preview does not keep it alive.
    explicit DownloadRelay(std::weak_ptr<TKPreviewViewController> screen) : screen_(std::move(screen)) {}

    void responseProgress(int32_t percent, const TKObject&) override {
        // Only the percent is copied; the object argument is dropped.
        onMain([percent](TKPreviewViewController& me) { me.responseProgress(percent); });
    }
    void responseSuccess(const std::string& localPath) override {
        onMain([localPath](TKPreviewViewController& me) { me.responseSuccess(localPath); });
    }
    void responseError(int32_t code, const TKObject&) override {
        onMain([code](TKPreviewViewController& me) { me.responseError(code); });
    }

private:
    template <class F>
    void onMain(F f) {
        postToMain(whileAlive(screen_, std::move(f)));
    }
    std::weak_ptr<TKPreviewViewController> screen_;
};

namespace {

// The download's overlay: a dark rounded square with a spinner and the percent.
class PreviewProgressView : public View {
public:
    // The spinner sits 12 points above centre and the percent label 16 points below it. In the
    // 135-point square that puts the spinner at y 55.5 and the label at y 83.5.
    explicit PreviewProgressView(Rect frame) : View(frame) {
        backgroundColor = Color::white(0, 0.6);
        cornerRadius = 8;
        spinner = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::WhiteLarge);
        spinner->setCenter(Point(frame.width() / 2, frame.height() / 2 - 12));
        addSubview(spinner);
        percent = std::make_shared<Label>(Rect(0, frame.height() / 2 + 16, frame.width(), 24));
        percent->textColor = Color::whiteColor();
        percent->textAlignment = TextAlignment::Center;
        percent->font = Font::system(15);
        addSubview(percent);
    }
    std::shared_ptr<ActivityIndicator> spinner;
    std::shared_ptr<Label> percent;
};

}  // namespace

TKPreviewViewController::TKPreviewViewController() = default;
TKPreviewViewController::~TKPreviewViewController() = default;

// Shrinks the image to fit, keeping its shape, and never enlarges it. For example, 2000×1000 in
// 320×480 gives ratios 6.25 and 2.08, so 6.25 wins and the result is 320×160. A parent of zero
// size gives the image unchanged.
Size TKPreviewViewController::fittedSize(Size image, Size parent) {
    if (parent.width <= 0 || parent.height <= 0) return image;
    double ratio = std::max(image.width / parent.width, image.height / parent.height);
    if (ratio > 1) return Size(image.width / ratio, image.height / ratio);
    return image;
}

void TKPreviewViewController::viewDidLoad() {
    TKBasicViewController::viewDidLoad();
    auto cancel = BarButtonItem::withTitle("取消");
    cancel->tintColor = Color::whiteColor();
    cancel->setAction(self<TKPreviewViewController>(), &TKPreviewViewController::leftBarButtonItemPressed);
    navigationItem().leftBarButtonItem = cancel;
    auto save = BarButtonItem::withTitle("保存");
    save->tintColor = Color::whiteColor();
    save->setAction(self<TKPreviewViewController>(), &TKPreviewViewController::rightBarButtonItemPressed);
    navigationItem().rightBarButtonItem = save;
    view()->backgroundColor = Color::black();
    previewImage = std::make_shared<ImageView>(view()->bounds());
    view()->addSubview(previewImage);
    // Created here but only added and centred in viewDidAppear, once the view's final bounds are
    // known.
    tkImageProressView = std::make_shared<PreviewProgressView>(Rect(0, 0, 135, 135));
}

void TKPreviewViewController::viewDidAppear(bool animated) {
    TKBasicViewController::viewDidAppear(animated);
    Rect b = view()->bounds();
    tkImageProressView->setCenter(Point(b.width() / 2, b.height() / 2));
    view()->addSubview(tkImageProressView);
    static_cast<PreviewProgressView&>(*tkImageProressView).spinner->startAnimating();
    // The download starts each time the screen appears.
    startDownload(tkMessage);
}

void TKPreviewViewController::removeProgress() {
    static_cast<PreviewProgressView&>(*tkImageProressView).spinner->stopAnimating();
    tkImageProressView->removeFromSuperview();
}

void TKPreviewViewController::startDownload(const std::shared_ptr<TKMessage>& message) {
    auto content = message ? std::dynamic_pointer_cast<TKImageMessage>(message->content) : nullptr;
    // A null message or a non-image content goes straight to the failure picture.
    if (!content) {
        responseError(-1);
        return;
    }
    if (message->sentStatus == TKSentStatusFailed || message->sentStatus == TKSentStatusSending) {
        // This user's own picture, not uploaded: the local file, not zoomable.
        removeProgress();
        // The local file is tried first, then the in-memory original. If neither exists, the view
        // gets zero size and didDownloadImage receives null.
        auto picture = content->imageUrl ? Image::fromFile(*content->imageUrl) : nullptr;
        if (!picture && content->originalImage) picture = std::const_pointer_cast<Image>(content->originalImage);
        previewImage->image = picture;
        picture_ = picture;
        Rect b = view()->bounds();
        Size fitted = picture ? fittedSize(picture->size(), b.size) : Size();
        previewImage->setFrame(Rect(0, 0, fitted.width, fitted.height));
        previewImage->setCenter(Point(b.width() / 2, b.height() / 2));
        didDownloadImage(picture);
        return;
    }
    // One relay is kept for the screen's life and handed to every download it starts.
    if (!relay_) relay_ = std::make_shared<DownloadRelay>(self<TKPreviewViewController>());
    TKIMClient::sharedTKIMClient().downloadMedia(message->conversationType, message->targetId, 1, content->imageUrl,
                                                 relay_, {});
}

void TKPreviewViewController::responseProgress(std::int32_t percent) {
    progress_ = percent;
    char text[16];
    // For example, 42 becomes "42%". Sixteen bytes hold any 32-bit value plus the sign.
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(percent));
    static_cast<PreviewProgressView&>(*tkImageProressView).percent->text = text;
}

void TKPreviewViewController::responseSuccess(const std::string& localPath) {
    // The downloaded picture is decoded whole (it can be saved to the album)
    // off the main loop: a large one does not stop the screen, which shows
    // the overlay at 100% meanwhile; a screen gone by then is left alone.
    ImageCache::decodeFile(localPath, guarded(&TKPreviewViewController::showDownloaded));
}

void TKPreviewViewController::showDownloaded(const std::shared_ptr<Image>& picture) {
    // A file that fails to decode takes the same path as a failed download.
    if (!picture) {
        responseError(-1);
        return;
    }
    removeProgress();
    previewImage->image = picture;
    picture_ = picture;
    // The scroll view added by createScaleView covers the screen, so this plain view would only
    // show behind it.
    previewImage->hidden = true;  // the zoomable copy shows it
    createScaleView(picture);
    didDownloadImage(picture);
}

// The code is not used; every failure looks the same. picture_ is left as it was.
void TKPreviewViewController::responseError(std::int32_t) {
    removeProgress();
    auto failed = TKKitUtility::imageNamed("downlaod_picture_fail");
    previewImage->image = failed;
    Size size = failed ? failed->size() : Size();
    Rect b = view()->bounds();
    // The failure picture keeps its natural size and is centred, without being fitted.
    previewImage->setFrame(Rect(0, 0, size.width, size.height));
    previewImage->setCenter(Point(b.width() / 2, b.height() / 2));
    didDownloadImage(nullptr);
}

std::shared_ptr<ImageView> TKPreviewViewController::createUIImageView(const std::shared_ptr<Image>& image,
                                                                      const std::shared_ptr<View>& parent) {
    // Expects a non-null image, because its size is read for the fit.
    auto shown = std::make_shared<ImageView>(image);
    shown->contentMode = ContentMode::ScaleAspectFit;
    Size fitted = fittedSize(image->size(), parent->bounds().size);
    shown->setFrame(Rect(0, 0, fitted.width, fitted.height));
    return shown;
}

void TKPreviewViewController::createScaleView(const std::shared_ptr<Image>& image) {
    Rect b = view()->bounds();
    scrollView = std::make_shared<ScrollView>(b);
    scrollView->backgroundColor = Color::black();
    scrollView->delegate = self<TKPreviewViewController>();
    scrollView->showsHorizontalScrollIndicator = false;
    scrollView->showsVerticalScrollIndicator = false;
    scrollView->maximumZoomScale = kMaximumZoom;
    imageView = createUIImageView(image, scrollView);
    // Starting at zoom 1 with content the size of the screen means nothing scrolls until the
    // picture is zoomed in.
    scrollView->contentSize = b.size;
    scrollView->minimumZoomScale = 1;
    scrollView->zoomScale = 1;
    scrollView->addSubview(imageView);
    imageView->setCenter(Point(b.width() / 2, b.height() / 2));
    view()->addSubview(scrollView);
}

void TKPreviewViewController::zoomTo(double scale) {
    if (!scrollView || !imageView) return;
    // For example, with a fitted size of 320×160 on a 320×480 screen, scale 2 gives a 640×320
    // image. The content becomes 640×480, never smaller than the screen.
    scale = std::clamp(scale, scrollView->minimumZoomScale, scrollView->maximumZoomScale);
    Size first = fittedSize(imageView->image->size(), scrollView->bounds().size);
    scrollView->zoomScale = scale;
    imageView->setFrame(Rect(0, 0, first.width * scale, first.height * scale));
    Size bounds = scrollView->bounds().size;
    scrollView->contentSize =
        Size(std::max(bounds.width, first.width * scale), std::max(bounds.height, first.height * scale));
    scrollViewDidZoom(*scrollView);
}

void TKPreviewViewController::scrollViewDidZoom(ScrollView& scroll) {
    if (!imageView) return;
    Size bounds = scroll.bounds().size;
    Size content = scroll.contentSize;
    Size shown = imageView->frame().size;
    // Each axis is centred on its own. In the 640×320 example the image is wider than the screen,
    // so x is 320 (the content's middle); it is shorter, so y is 240 (the screen's middle).
    double x = shown.width > bounds.width ? content.width / 2 : bounds.width / 2;
    double y = shown.height > bounds.height ? content.height / 2 : bounds.height / 2;
    imageView->setCenter(Point(x, y));
}

void TKPreviewViewController::leftBarButtonItemPressed() {
    // A preview inside a navigation controller is closed through that controller; otherwise it
    // closes itself.
    if (auto* nav = navigationController()) {
        nav->dismissViewController(true);
        return;
    }
    dismissViewController(true);
}

void TKPreviewViewController::rightBarButtonItemPressed() {
    // Only a picture of the message is saved; the failure picture is not.
    PhotoAlbum::shared().saveImage(
        picture_,
        guarded<TKPreviewViewController>([](TKPreviewViewController&, const std::optional<std::string>& error) {
            // The alert reports only whether an error came back. It appears only if the preview
            // still exists when the album answers.
            auto alert = std::make_shared<AlertView>("", error ? kSaveFailed : kSaved,
                                                     std::weak_ptr<AlertViewDelegate>(), std::string("确定"));
            alert->show();
        }));
}
