// The image preview the chat screen presents (in a navigation stack of its
// own) for a tap on a picture: the full picture on a black screen. A
// picture this user is still sending, or failed to send, is the local file
// at the content's imageUrl, shown at once, fitted and not zoomable;
// otherwise the library downloads it with a progress overlay and shows it
// in a scroll view that zooms from its first size up to ten times, centred
// while smaller than the screen. A failed download shows the
// "downlaod_picture_fail" picture. "取消" dismisses; "保存" writes the picture
// to the photo album and says "图片保存成功" or "图片保存失败" (there is
// nothing to save before a picture arrived or after a failure).
//
// Main thread only; the library's download answers arrive on its download
// thread and are carried to the main loop, where they reach the screen only
// while it exists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "messaging/kit/TKBasicViewController.h"
#include "messaging/lib/TKIMClient.h"
#include "messaging/lib/TKMessage.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SimpleControls.h"

class TKPreviewViewController : public TKBasicViewController, public platform::ScrollViewDelegate {
public:
    static constexpr double kMaximumZoom = 10;
    static constexpr const char* kSaved = "图片保存成功";
    static constexpr const char* kSaveFailed = "图片保存失败";

    TKPreviewViewController();
    ~TKPreviewViewController() override;

    std::shared_ptr<TKMessage> tkMessage;
    void setTkMessage(std::shared_ptr<TKMessage> message) { tkMessage = std::move(message); }

    std::shared_ptr<platform::ImageView> previewImage;
    // The download's progress overlay (135 x 135): a spinner and the percent.
    std::shared_ptr<platform::View> tkImageProressView;
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::ImageView> imageView;
    // The percent the overlay shows.
    std::int32_t progress() const { return progress_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void startDownload(const std::shared_ptr<TKMessage>& message);

    // The download's answers, on the main loop.
    void responseProgress(std::int32_t percent);
    void responseSuccess(const std::string& localPath);
    // The downloaded picture decoded (null: it is not a picture).
    void showDownloaded(const std::shared_ptr<platform::Image>& picture);
    void responseError(std::int32_t code);
    virtual void didDownloadImage(const std::shared_ptr<platform::Image>&) {}

    // `image`'s size fitted into `parent` (scaled down, never up).
    static platform::Size fittedSize(platform::Size image, platform::Size parent);
    std::shared_ptr<platform::ImageView> createUIImageView(const std::shared_ptr<platform::Image>& image,
                                                           const std::shared_ptr<platform::View>& parent);
    void createScaleView(const std::shared_ptr<platform::Image>& image);
    // What a pinch does: zooms the picture to `scale` (kept between 1 and 10).
    void zoomTo(double scale);
    void scrollViewDidZoom(platform::ScrollView& scrollView) override;

    void leftBarButtonItemPressed() override;
    void rightBarButtonItemPressed();

private:
    class DownloadRelay;
    void removeProgress();
    std::shared_ptr<DownloadRelay> relay_;
    std::int32_t progress_ = 0;
    std::shared_ptr<platform::Image> picture_;
};
