// The image preview against the storage peer: a sent picture is downloaded
// under a progress overlay, decoded off the main loop and shown fitted and
// zoomable, a picture still being sent shows its local file at once, a
// failed download shows the failure picture, "保存" writes the picture to
// the album and says how it went, "取消" dismisses.
#include <gtest/gtest.h>

#include "messaging/kit/TKPreviewViewController.h"
#include "messaging/lib/TKImageMessage.h"
#include "platform/AppHome.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageCache.h"
#include "support/DecodeWatch.h"
#include "tests/messaging_kit/KitFixture.h"

using namespace platform;

namespace {

// Each test runs against the storage peer and the photo album. Previews are presented over the top
// controller of `nav`, so they have to be dismissed through that controller as well.
class ImagePreviewTest : public kittest::KitTest {
protected:
    // Connects with a token first, then shows a plain root controller, so `nav` exists before any
    // test presents a preview.
    void SetUp() override {
        KitTest::SetUp();
        connect("tok-a");
        nav = show(std::make_shared<ViewController>());
    }
    // The sent status picks the path the preview takes. With TKSentStatusSent it downloads `url`
    // from storage. With TKSentStatusSending it reads `url` as a local file path.
    std::shared_ptr<TKMessage> imageMessage(const std::string& url, std::uint64_t sentStatus) {
        auto content = std::make_shared<TKImageMessage>();
        content->imageUrl = url;
        auto message = std::make_shared<TKMessage>();
        message->conversationType = 1;
        message->targetId = "bob";
        message->sentStatus = sentStatus;
        message->content = content;
        return message;
    }
    // The preview goes inside its own NavigationController, which gives it the bar buttons.
    // Settling before returning lets the presentation finish, so the preview's view and overlay
    // already exist.
    std::shared_ptr<TKPreviewViewController> present(const std::shared_ptr<TKMessage>& message) {
        auto preview = std::make_shared<TKPreviewViewController>();
        preview->setTkMessage(message);
        nav->topViewController()->presentViewController(std::make_shared<NavigationController>(preview), true);
        ui.settle();
        return preview;
    }
    // Gives "(no alert)" when no AlertView is showing, so a missing alert fails the comparison
    // with readable text instead of a null dereference.
    std::string alertMessage() const {
        auto alert = std::dynamic_pointer_cast<AlertView>(ui.alert());
        return alert ? alert->message : "(no alert)";
    }
    std::shared_ptr<NavigationController> nav;
};

TEST_F(ImagePreviewTest, ASentPictureIsDownloadedFittedAndZoomsBetweenItsFirstSizeAndTenTimes) {
    storage_.putObject("/img/big.jpg", imtest::picture(4000, 3000)->jpegData(0.5));
    auto preview = present(imageMessage(storageUrl("/img/big.jpg"), TKSentStatusSent));
    // The scroll view appears only after the download and the decode, so the loop keeps running
    // the UI until that happens.
    ASSERT_TRUE(runUntil([&] {
        ui.run();
        return preview->scrollView != nullptr;
    })) << ui.dump();

    Rect b = preview->view()->bounds();
    ASSERT_EQ(b.width(), 320);
    // 4000x3000 fitted to the 320 width scales by 0.08, which gives 320x240, centred in the
    // bounds.
    EXPECT_EQ(preview->imageView->frame().size, Size(320, 240));
    EXPECT_EQ(preview->imageView->center(), Point(b.width() / 2, b.height() / 2));
    EXPECT_FALSE(preview->tkImageProressView->superview()) << "the overlay leaves once the picture is there";
    EXPECT_EQ(preview->progress(), 100);

    // Zoom is clamped to the range 1 to 10. Asking for 20 gives 10, and 240 times 10 is 2400.
    // Asking for 0.2 gives 1.
    preview->zoomTo(20);
    EXPECT_EQ(preview->scrollView->zoomScale, 10);
    EXPECT_EQ(preview->imageView->frame().size, Size(3200, 2400));
    preview->zoomTo(1.5);
    EXPECT_EQ(preview->imageView->frame().size, Size(480, 360));
    // At 1.5 the picture is 360 high, still lower than the screen, so it stays centred vertically.
    EXPECT_EQ(preview->imageView->center().y, b.height() / 2) << "centred while lower than the screen";
    preview->zoomTo(0.2);
    EXPECT_EQ(preview->scrollView->zoomScale, 1);
    EXPECT_EQ(preview->imageView->center(), Point(b.width() / 2, b.height() / 2));

    // The right bar button of the presented navigation controller is the save action. The saved
    // image keeps the full 4000-pixel width, not the fitted size.
    ASSERT_TRUE(ui.tapRightBarButton(
        *std::static_pointer_cast<NavigationController>(nav->topViewController()->presentedViewController())));
    ui.run();
    EXPECT_EQ(alertMessage(), "图片保存成功");
    ASSERT_EQ(PhotoAlbum::shared().savedImages().size(), 1u);
    EXPECT_EQ(PhotoAlbum::shared().savedImages()[0]->pixelWidth(), 4000);
    ui.pressAlertButton("确定");

    // Only the next save fails. The direct call to rightBarButtonItemPressed then takes the
    // failure branch.
    PhotoAlbum::shared().failNextSave("磁盘已满");
    preview->rightBarButtonItemPressed();
    ui.run();
    EXPECT_EQ(alertMessage(), "图片保存失败");
    ui.pressAlertButton("确定");

    ASSERT_TRUE(ui.tap("取消"));
    ui.settle();
    EXPECT_FALSE(nav->topViewController()->presentedViewController());
}

// A downloaded picture is decoded off the main loop: while its decode is
// held, the screen answers with its overlay at 100% and "取消" dismisses it;
// the picture decoded afterwards falls on no screen.
TEST_F(ImagePreviewTest, ADownloadedPictureDecodesOffTheMainLoopAndAScreenGoneMeanwhileIsLeftAlone) {
    storage_.putObject("/img/held.jpg", imtest::picture(4000, 3000)->jpegData(0.5));
    // The watch holds the first decode until release(), which freezes the screen between the end
    // of the download and the display of the picture.
    testsupport::DecodeWatch hold(1);
    auto preview = present(imageMessage(storageUrl("/img/held.jpg"), TKSentStatusSent));
    ASSERT_TRUE(runUntil([&] {
        ui.run();
        return hold.holding();
    })) << "the decode never started off the main loop";
    ui.run();
    EXPECT_EQ(preview->progress(), 100);
    EXPECT_TRUE(preview->tkImageProressView->superview()) << "the overlay stays until the picture is there";
    EXPECT_FALSE(preview->scrollView);

    ASSERT_TRUE(ui.tap("取消"));
    ui.settle();
    EXPECT_FALSE(nav->topViewController()->presentedViewController());
    // The weak pointer proves that nothing left pending keeps the dismissed screen alive. The held
    // decode finishing later must then have nowhere to deliver its picture.
    std::weak_ptr<TKPreviewViewController> gone = preview;
    preview.reset();
    EXPECT_TRUE(gone.expired());

    hold.release();
    ImageCache::waitForDecoding();
    ui.run();
    // After release, exactly one decode has run, and it was not left waiting beyond the watch's
    // limit.
    EXPECT_FALSE(hold.heldTooLong());
    EXPECT_EQ(hold.decodes(), 1);
}

TEST_F(ImagePreviewTest, APictureStillBeingSentShowsItsLocalFileAtOnceWithoutDownloadOrZoom) {
    std::string local = AppHome::tmp() + "/small.jpg";
    ASSERT_TRUE(fs_util::writeFileAtomically(local, imtest::picture(100, 50)->jpegData(0.8)));
    // The request count is taken before presenting, so an unchanged count shows that no download
    // was made for the local file.
    auto requests = storage_.requests().size();
    auto preview = present(imageMessage(local, TKSentStatusSending));

    ASSERT_TRUE(preview->previewImage->image);
    // 100x50 is smaller than the bounds, so fitting leaves it at its own size.
    EXPECT_EQ(preview->previewImage->frame().size, Size(100, 50)) << "a small picture keeps its size";
    Rect b = preview->view()->bounds();
    EXPECT_EQ(preview->previewImage->center(), Point(b.width() / 2, b.height() / 2));
    EXPECT_FALSE(preview->scrollView);
    EXPECT_FALSE(preview->tkImageProressView->superview());
    EXPECT_EQ(storage_.requests().size(), requests);
}

TEST_F(ImagePreviewTest, AFailedDownloadShowsTheFailurePictureAndThereIsNothingToSave) {
    auto preview = present(imageMessage(storageUrl("/img/missing.jpg"), TKSentStatusSent));
    ASSERT_TRUE(runUntil([&] {
        ui.run();
        return preview->previewImage->image != nullptr;
    }));
    // A missing object ends with the 100x100 failure picture and no scroll view. Saving then
    // reports failure, and the album stays empty.
    EXPECT_EQ(preview->previewImage->image->name(), "downlaod_picture_fail.png");
    EXPECT_EQ(preview->previewImage->frame().size, Size(100, 100));
    EXPECT_FALSE(preview->scrollView);

    preview->rightBarButtonItemPressed();
    ui.run();
    EXPECT_EQ(alertMessage(), "图片保存失败");
    EXPECT_TRUE(PhotoAlbum::shared().savedImages().empty());
}

// The fitted size is scaled by the smaller of the width and height ratios, and never scaled up.
// For 300x1136 in 320x568 the height ratio 0.5 wins, giving 150x568. An exact fit stays as it is.
TEST_F(ImagePreviewTest, FittingScalesDownNeverUp) {
    struct Case {
        Size image, parent, fitted;
    } cases[] = {
        {{4000, 3000}, {320, 568}, {320, 240}},
        {{100, 50}, {320, 568}, {100, 50}},
        {{300, 1136}, {320, 568}, {150, 568}},
        {{320, 568}, {320, 568}, {320, 568}},
    };
    for (auto& c : cases)
        EXPECT_EQ(TKPreviewViewController::fittedSize(c.image, c.parent), c.fitted)
            << c.image.width << "x" << c.image.height;
}

}  // namespace
