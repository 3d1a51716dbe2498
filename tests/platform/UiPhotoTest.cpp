// Pictures from addresses, the photo browser and the saved-photos album.
#include <gtest/gtest.h>

#include "platform/AppHome.h"
#include "platform/HttpClient.h"
#include "platform/services/Camera.h"
#include "platform/services/ImagePicker.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/PhotoBrowser.h"
#include "support/AppServerPeer.h"
#include "support/DecodeWatch.h"
#include "support/LargePicture.h"
#include "support/ScreenDriver.h"

using namespace platform;

namespace {

class UiPhotoTest : public testsupport::ScreenTest {
protected:
    std::shared_ptr<Image> picture(int w, int h) {
        return Image::fromRgb(w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 3), 200));
    }
};

TEST_F(UiPhotoTest, AnImageViewShowsThePlaceholderUntilItsPictureArrives) {
    testsupport::AppServerPeer peer;
    ASSERT_TRUE(peer.start());
    peer.servePage("/p/a.jpg", picture(8, 6)->jpegData(0.9), "image/jpeg");
    peer.servePage("/p/not.jpg", "<html>no</html>", "text/html");

    auto view = std::make_shared<ImageView>(Rect(0, 0, 50, 50));
    std::shared_ptr<Image> arrived;
    bool called = false;
    ImageCache::shared().setImage(view, peer.url("/p/a.jpg"), "moren3.png", [&](const std::shared_ptr<Image>& i) {
        arrived = i;
        called = true;
    });
    EXPECT_EQ(view->imageURL, peer.url("/p/a.jpg"));
    ASSERT_NE(view->image, nullptr);
    EXPECT_EQ(view->image->name(), "moren3.png");
    ASSERT_TRUE(runUntil([&] { return called; }));
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(view->image, arrived);
    EXPECT_EQ(arrived->pixelWidth(), 8);

    // From memory at once; a body that is no picture, or a bad address, keeps the placeholder.
    auto second = std::make_shared<ImageView>();
    ImageCache::shared().setImage(second, peer.url("/p/a.jpg"), "家长");
    EXPECT_EQ(second->image, arrived);
    called = false;
    ImageCache::shared().setImage(second, peer.url("/p/not.jpg"), "家长", [&](const std::shared_ptr<Image>& i) {
        arrived = i;
        called = true;
    });
    ASSERT_TRUE(runUntil([&] { return called; }));
    EXPECT_EQ(arrived, nullptr);
    EXPECT_EQ(second->image->name(), "家长");
    ImageCache::shared().setImage(second, "http://bad address/", "家长");
    EXPECT_EQ(second->image->name(), "家长");

    // A view that moved on to another address keeps the newer one.
    auto reused = std::make_shared<ImageView>();
    ImageCache::shared().clear();
    called = false;
    ImageCache::shared().setImage(reused, peer.url("/p/a.jpg"), "moren3.png",
                                  [&](const std::shared_ptr<Image>&) { called = true; });
    ImageCache::shared().setImage(reused, "", "班级圈1.jpg");
    ASSERT_TRUE(runUntil([&] { return called; }));
    EXPECT_EQ(reused->image->name(), "班级圈1.jpg");
}

// Camera originals (12 megapixels, 36 MB decoded whole) shown in small views
// are kept at the size the view shows them, and keep their size in points.
TEST_F(UiPhotoTest, APictureIsDecodedAtTheSizeItsViewShows) {
    testsupport::AppServerPeer peer;
    ASSERT_TRUE(peer.start());
    peer.servePage("/p/camera.jpg", testsupport::largeJpeg(4000, 3000), "image/jpeg");
    ImageCache::shared().clear();

    auto cell = std::make_shared<ImageView>(Rect(0, 0, 90, 90));
    std::shared_ptr<Image> small;
    ImageCache::shared().setImage(cell, peer.url("/p/camera.jpg"), "moren3.png",
                                  [&](const std::shared_ptr<Image>& i) { small = i; });
    ASSERT_TRUE(runUntil([&] { return small != nullptr; }));
    // 90 points at scale 2 covered: 240 x 180 pixels, not 4000 x 3000.
    EXPECT_EQ(small->pixelHeight(), 180);
    EXPECT_EQ(small->pixelWidth(), 240);
    EXPECT_NEAR(small->size().width, 4000, 1);
    EXPECT_NEAR(small->size().height, 3000, 1);
    EXPECT_EQ(cell->image, small);
    EXPECT_LT(ImageCache::shared().bytesKept(), 200u * 1024);

    // A larger view shows the small copy at once, then a copy for its size.
    auto page = std::make_shared<ImageView>(Rect(0, 0, 320, 480));
    std::shared_ptr<Image> large;
    ImageCache::shared().setImage(page, peer.url("/p/camera.jpg"), "moren3.png",
                                  [&](const std::shared_ptr<Image>& i) { large = i; });
    EXPECT_EQ(page->image, small);
    ASSERT_TRUE(runUntil([&] { return large != nullptr; }));
    EXPECT_EQ(large->pixelHeight(), 960);
    EXPECT_EQ(large->pixelWidth(), 1280);
    EXPECT_EQ(page->image, large);
    // The small view is served from the larger copy now.
    ImageCache::shared().setImage(cell, peer.url("/p/camera.jpg"), "moren3.png");
    EXPECT_EQ(cell->image, large);
}

// A picture decodes off the main loop: while its decode is held at its
// first scan, timers fire and posts run, the view shows its placeholder and
// nobody has been answered; a view asking meanwhile joins the decode, one
// that needs it larger fetches it again. Let go, it arrives on the main loop.
TEST_F(UiPhotoTest, APictureDecodesOffTheMainLoopWhichKeepsAnswering) {
    testsupport::AppServerPeer peer;
    ASSERT_TRUE(peer.start());
    peer.servePage("/p/camera.jpg", testsupport::largeJpeg(4000, 3000), "image/jpeg");
    const std::string url = peer.url("/p/camera.jpg");
    ImageCache::shared().clear();
    testsupport::DecodeWatch hold(1);

    auto cell = std::make_shared<ImageView>(Rect(0, 0, 90, 90));
    std::shared_ptr<Image> arrived;
    int answers = 0;
    auto answered = [&](const std::shared_ptr<Image>& image) {
        arrived = image;
        ++answers;
    };
    ImageCache::shared().setImage(cell, url, "moren3.png", answered);
    ASSERT_TRUE(runUntil([&] { return hold.holding(); }));

    bool fired = false, posted = false;
    callAfter(0.5, [&] { fired = true; });
    advance(0.5);
    postToMain([&] { posted = true; });
    runPending();
    EXPECT_TRUE(fired);
    EXPECT_TRUE(posted);
    EXPECT_TRUE(hold.holding());
    EXPECT_EQ(cell->image->name(), "moren3.png");
    EXPECT_EQ(answers, 0);

    auto neighbour = std::make_shared<ImageView>(Rect(0, 0, 60, 60));
    ImageCache::shared().setImage(neighbour, url, "moren3.png", answered);
    auto page = std::make_shared<ImageView>(Rect(0, 0, 320, 480));
    std::shared_ptr<Image> large;
    ImageCache::shared().setImage(page, url, "moren3.png", [&](const std::shared_ptr<Image>& i) { large = i; });

    hold.release();
    ASSERT_TRUE(runUntil([&] { return answers == 2 && large; }));
    EXPECT_FALSE(hold.heldTooLong());
    ASSERT_TRUE(arrived);
    EXPECT_EQ(cell->image, arrived);
    EXPECT_EQ(neighbour->image, arrived);
    EXPECT_EQ(arrived->pixelWidth(), 240);
    EXPECT_EQ(page->image, large);
    EXPECT_EQ(large->pixelWidth(), 1280);
    EXPECT_EQ(peer.pageHits("/p/camera.jpg"), 2u);
    EXPECT_EQ(hold.decodes(), 2);
}

// What a hostile server sends as pictures: a valid progressive picture too
// large to hold as coefficients is refused from its header, one repeating a
// cheap scan thousands of times is given up at the scan limit; both leave
// the placeholder. A progressive picture within the bounds shows.
TEST_F(UiPhotoTest, HostilePicturesLeaveThePlaceholderAfterBoundedWork) {
    testsupport::AppServerPeer peer;
    ASSERT_TRUE(peer.start());
    struct Case {
        const char* path;
        std::string body;
        int mostScans;  // reached while decoding
        int width;      // shown, in pixels; 0: the placeholder stays
    } cases[] = {
        {"/p/coefficients.jpg", testsupport::progressiveJpeg(3400, 3400, true), 0, 0},
        {"/p/scans.jpg", testsupport::manyScansJpeg(2048, 2048, 4000), Image::kMaxJpegScans + 1, 0},
        {"/p/progressive.jpg", testsupport::progressiveJpeg(1600, 1200), 10, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        peer.servePage(c.path, c.body, "image/jpeg");
        ImageCache::shared().clear();
        testsupport::DecodeWatch watch;
        auto cell = std::make_shared<ImageView>(Rect(0, 0, 90, 90));
        bool answered = false;
        std::shared_ptr<Image> arrived;
        ImageCache::shared().setImage(cell, peer.url(c.path), "moren3.png", [&](const std::shared_ptr<Image>& i) {
            arrived = i;
            answered = true;
        });
        ASSERT_TRUE(runUntil([&] { return answered; }));
        EXPECT_EQ(watch.mostScans(), c.mostScans);
        if (c.width == 0) {
            EXPECT_FALSE(arrived);
            EXPECT_EQ(cell->image->name(), "moren3.png");
            EXPECT_FALSE(ImageCache::shared().cachedImage(peer.url(c.path)));
            continue;
        }
        ASSERT_TRUE(arrived);
        EXPECT_EQ(cell->image, arrived);
        EXPECT_EQ(arrived->pixelWidth(), c.width);
    }
}

// Pictures waiting for the decoder keep their bodies counted in the
// downloads' budget: while one decode is held, three bodies fill the budget
// and the other pictures wait on the network instead of piling their bodies
// up for the decoder; once it runs again, every picture shows.
TEST_F(UiPhotoTest, PicturesWaitingForTheDecoderHoldBackTheNextPictures) {
    testsupport::AppServerPeer peer;
    ASSERT_TRUE(peer.start());
    auto body = std::make_shared<const std::string>(testsupport::largeJpeg(900, 900));
    peer.servePrefix("/p/circle/", body, "image/jpeg");
    platform::setHttpBodyBudget(3 * body->size());
    platform::resetHttpBodyUse();
    ImageCache::shared().clear();
    testsupport::DecodeWatch hold(1);
    std::vector<std::shared_ptr<ImageView>> cells;
    int shown = 0, answers = 0;
    for (int i = 0; i < 8; ++i) {
        cells.push_back(std::make_shared<ImageView>(Rect(0, 0, 90, 90)));
        ImageCache::shared().setImage(cells.back(), peer.url("/p/circle/" + std::to_string(i) + ".jpg"), "moren3.png",
                                      [&](const std::shared_ptr<Image>& image) {
                                          ++answers;
                                          shown += image ? 1 : 0;
                                      });
    }
    ASSERT_TRUE(runUntil([&] { return hold.holding(); }));
    // The network and the main loop go on; the decoder does not. With at
    // most four bodies held, the other four transfers end up paused for the
    // budget (however long a busy machine takes to get them there); the
    // peak below covers every moment before.
    EXPECT_TRUE(runUntil([] { return platform::httpBodyUse().waiting >= 4u; }))
        << "pictures wait on the network, not in the decoder's queue: " << platform::httpBodyUse().waiting;
    EXPECT_LE(platform::httpBodyUse().held, 4 * body->size());
    EXPECT_LE(platform::httpBodyUse().peak, 4 * body->size()) << "the budget and the oldest body past it at most";

    hold.release();
    ASSERT_TRUE(runUntil([&] { return answers == 8; }));
    EXPECT_EQ(shown, 8);
    EXPECT_FALSE(hold.heldTooLong());
    platform::setHttpBodyBudget(platform::kHttpBodyBudget);
}

// Pictures and the application's own requests have a budget each: four
// slow pictures announced large fill the downloads' budget, yet a reply
// the server sends at once is read and handed over; the pictures still
// arrive afterwards.
TEST_F(UiPhotoTest, SlowPicturesNeverHoldBackTheApplicationsRequests) {
    testsupport::AppServerPeer peer;
    ASSERT_TRUE(peer.start());
    constexpr std::size_t kAnnounced = 256u << 10;
    auto body = std::make_shared<const std::string>(kAnnounced, 'p');
    peer.serveReply("/p/slow/", testsupport::PeerReply::slow(body, 1024, 0).pacedByTest());
    peer.setReply("GETHOMEWORKS", testsupport::PeerReply::json({{"RETURN_CODE", "00"}, {"RESULT", "作业"}}));
    platform::setHttpBodyBudget(4 * kAnnounced);
    platform::resetHttpBodyUse();
    ImageCache::shared().clear();
    std::vector<std::shared_ptr<ImageView>> cells;
    int answers = 0;
    for (int i = 0; i < 4; ++i) {
        cells.push_back(std::make_shared<ImageView>(Rect(0, 0, 90, 90)));
        ImageCache::shared().setImage(cells.back(), peer.url("/p/slow/" + std::to_string(i) + ".jpg"), "moren3.png",
                                      [&](const std::shared_ptr<Image>&) { ++answers; });
    }
    ASSERT_TRUE(runUntil([&] { return platform::httpBodyUse().held >= 4 * kAnnounced; }));

    auto request = HttpRequest::make(peer.url("/portalis/inface"));
    request->addPostValue("PACKET", R"({"requestType":"GETHOMEWORKS"})");
    std::optional<std::string> reply;
    request->setCompletionHandler([&](HttpResponse& response) { reply = response.body; });
    request->setFailureHandler([&](const HttpError& error) { reply = "failed: " + error.message; });
    request->start();
    ASSERT_TRUE(runUntil([&] { return reply.has_value(); }, 5.0)) << "the reply waits behind the pictures";
    EXPECT_EQ(*reply, R"({"RETURN_CODE":"00","RESULT":"作业"})");
    EXPECT_EQ(answers, 0);

    peer.allowPieces(4 * kAnnounced / 1024);
    ASSERT_TRUE(runUntil([&] { return answers == 4; }));
    platform::setHttpBodyBudget(platform::kHttpBodyBudget);
}

// The cache keeps a budget of pixel bytes and forgets the least recently
// used pictures first.
TEST_F(UiPhotoTest, TheCacheKeepsItsByteBudgetForgettingTheLeastRecentlyUsed) {
    testsupport::AppServerPeer peer;
    ASSERT_TRUE(peer.start());
    ImageCache::shared().clear();
    const std::size_t budget = ImageCache::shared().byteBudget();
    // Each kept at 200 x 200 pixels (120 KB): a budget of three.
    ImageCache::shared().setByteBudget(3 * 200 * 200 * 3);
    auto fetch = [&](int n) {
        auto url = peer.url("/p/" + std::to_string(n) + ".jpg");
        auto view = std::make_shared<ImageView>(Rect(0, 0, 100, 100));
        bool done = false;
        ImageCache::shared().setImage(view, url, "moren3.png", [&](const std::shared_ptr<Image>&) { done = true; });
        EXPECT_TRUE(runUntil([&] { return done; }));
        return url;
    };
    std::vector<std::string> urls;
    for (int n = 0; n < 5; ++n)
        peer.servePage("/p/" + std::to_string(n) + ".jpg", testsupport::largeJpeg(1600, 1600, n), "image/jpeg");
    for (int n = 0; n < 3; ++n) urls.push_back(fetch(n));
    EXPECT_TRUE(ImageCache::shared().cachedImage(urls[0]));  // 0 is now the most recently used
    for (int n = 3; n < 5; ++n) urls.push_back(fetch(n));
    EXPECT_LE(ImageCache::shared().bytesKept(), ImageCache::shared().byteBudget());
    EXPECT_TRUE(ImageCache::shared().cachedImage(urls[0]));
    EXPECT_FALSE(ImageCache::shared().cachedImage(urls[1]));
    EXPECT_FALSE(ImageCache::shared().cachedImage(urls[2]));
    EXPECT_TRUE(ImageCache::shared().cachedImage(urls[3]));
    EXPECT_TRUE(ImageCache::shared().cachedImage(urls[4]));
    ImageCache::shared().setByteBudget(budget);
    ImageCache::shared().clear();
}

// Views asking for one address while it is on its way (a carousel's
// neighbour pages, a list's rows) share one fetch; every one of them gets
// the picture, decoded for the largest; a fetch after it has arrived or
// after the cache was cleared goes out again.
TEST_F(UiPhotoTest, ViewsAskingForOneAddressInFlightShareOneFetch) {
    testsupport::AppServerPeer peer;
    ASSERT_TRUE(peer.start());
    peer.servePage("/p/banner.jpg", testsupport::largeJpeg(4000, 2000), "image/jpeg");
    peer.servePage("/p/broken.jpg", "<html>no</html>", "text/html");
    ImageCache::shared().clear();

    std::vector<std::shared_ptr<ImageView>> views = {std::make_shared<ImageView>(Rect(0, 0, 50, 25)),
                                                     std::make_shared<ImageView>(Rect(0, 0, 320, 160)),
                                                     std::make_shared<ImageView>(Rect(0, 0, 100, 50))};
    std::vector<std::shared_ptr<Image>> arrived(views.size());
    int answers = 0;
    for (std::size_t i = 0; i < views.size(); ++i)
        ImageCache::shared().setImage(views[i], peer.url("/p/banner.jpg"), "moren3.png",
                                      [&, i](const std::shared_ptr<Image>& image) {
                                          arrived[i] = image;
                                          ++answers;
                                      });
    ASSERT_TRUE(runUntil([&] { return answers == 3; }));
    EXPECT_EQ(peer.pageHits("/p/banner.jpg"), 1u);
    for (std::size_t i = 0; i < views.size(); ++i) {
        ASSERT_NE(arrived[i], nullptr);
        EXPECT_EQ(views[i]->image, arrived[0]);
    }
    EXPECT_EQ(arrived[0]->pixelWidth(), 640);  // for the 320-point view at scale 2, the largest

    // A failed shared fetch leaves every waiting view on its placeholder.
    answers = 0;
    for (auto& view : views)
        ImageCache::shared().setImage(view, peer.url("/p/broken.jpg"), "家长",
                                      [&](const std::shared_ptr<Image>& image) { answers += image ? 10 : 1; });
    ImageCache::shared().setImage(nullptr, peer.url("/p/broken.jpg"), "家长",  // no view, only a completion
                                  [&](const std::shared_ptr<Image>& image) { answers += image ? 10 : 1; });
    ASSERT_TRUE(runUntil([&] { return answers == 4; }));
    EXPECT_EQ(peer.pageHits("/p/broken.jpg"), 1u);
    for (auto& view : views) EXPECT_EQ(view->image->name(), "家长");

    // Asking again after the answer, and after a clear, fetches anew.
    ImageCache::shared().clear();
    bool again = false;
    ImageCache::shared().setImage(views[0], peer.url("/p/banner.jpg"), "moren3.png",
                                  [&](const std::shared_ptr<Image>& image) { again = image != nullptr; });
    ASSERT_TRUE(runUntil([&] { return again; }));
    EXPECT_EQ(peer.pageHits("/p/banner.jpg"), 2u);
    ImageCache::shared().clear();
}

// A picked or photographed picture beyond the limit is refused for its size,
// with the limit; what is no JPEG is refused as such.
TEST_F(UiPhotoTest, APickedPictureTooLargeIsRefusedForItsSize) {
    const std::string huge = AppHome::tmp() + "/huge.jpg", text = AppHome::tmp() + "/note.jpg";
    ASSERT_TRUE(fs_util::writeFileAtomically(huge, testsupport::largeJpeg(10000, 10000)));
    ASSERT_TRUE(fs_util::writeFileAtomically(text, "not a picture"));
    const std::string tooLarge =
        "too large a picture (10000 x 10000 pixels, 100 megapixels), the limit is 64 megapixels (8192 x 8192): ";
    ImagePickerController picker;
    EXPECT_EQ(picker.answer(huge), tooLarge + huge);
    EXPECT_EQ(picker.answer(text), "not a JPEG picture: " + text);
    EXPECT_EQ(Camera::shared().answer(huge), tooLarge + huge);
    EXPECT_EQ(Image::refusal(testsupport::largeJpeg(20, 10)), "");
}

// A picture chosen for a delegate that uses it narrower (a post's 320
// pixels, a 100-pixel photo) is decoded reduced to what it uses, keeping
// its size in points; one for a delegate that keeps it whole (a chat's
// full-size copy) is decoded whole.
TEST_F(UiPhotoTest, APickedPictureIsDecodedNoWiderThanItsDelegateUsesIt) {
    struct Taker : ImagePickerControllerDelegate {
        std::shared_ptr<Image> picked;
        void imagePickerControllerDidFinishPicking(ImagePickerController&, const ImagePickerInfo& info) override {
            picked = info.originalImage;
        }
    };
    const std::string camera = AppHome::tmp() + "/camera.jpg";
    ASSERT_TRUE(fs_util::writeFileAtomically(camera, testsupport::largeJpeg(8000, 6000)));
    struct Case {
        double usedWidth;
        int pixelWidth, pixelHeight;
    };
    for (const Case& c : {Case{320, 320, 240}, Case{100, 100, 75}, Case{0, 8000, 6000}}) {
        SCOPED_TRACE(c.usedWidth);
        auto taker = std::make_shared<Taker>();
        auto picker = std::make_shared<ImagePickerController>();
        picker->usedWidth = c.usedWidth;
        picker->delegate = taker;
        ASSERT_EQ(picker->answer(camera), "");
        ASSERT_TRUE(taker->picked);
        EXPECT_EQ(taker->picked->pixelWidth(), c.pixelWidth);
        EXPECT_EQ(taker->picked->pixelHeight(), c.pixelHeight);
        EXPECT_NEAR(taker->picked->size().width, 8000, 1);
        EXPECT_NEAR(taker->picked->size().height, 6000, 1);
    }
}

class Pictures : public PhotoBrowserDataSource {
public:
    int count = 3;
    std::vector<int> loaded;
    int numberOfPhotos(PhotoBrowser&) override { return count; }
    void loadPhoto(PhotoBrowser&, int index, const std::shared_ptr<ImageView>& page) override {
        loaded.push_back(index);
        page->image = Image::named("moren3.png");
    }
};

TEST_F(UiPhotoTest, ThePhotoBrowserOpensOnItsPageAndLoadsEachPageOnce) {
    auto window = makeWindow();
    auto pictures = std::make_shared<Pictures>();
    auto browser = std::make_shared<PhotoBrowser>();
    browser->dataSource = pictures;
    browser->setInitialPageIndex(2);
    auto nav = std::make_shared<NavigationController>(browser);
    window->setRootViewController(nav);
    ui.run();
    EXPECT_EQ(browser->count(), 3);
    EXPECT_EQ(browser->currentIndex(), 2);
    EXPECT_EQ(browser->title, "3 / 3");
    EXPECT_EQ(pictures->loaded, std::vector<int>{2});
    EXPECT_TRUE(browser->showPage(0));
    EXPECT_TRUE(browser->showPage(2));
    EXPECT_FALSE(browser->showPage(3));
    EXPECT_EQ(pictures->loaded, (std::vector<int>{2, 0}));
    ASSERT_NE(browser->pageAt(0), nullptr);
    EXPECT_EQ(browser->pageAt(0)->tag, 0);
    EXPECT_EQ(browser->pageAt(1), nullptr);

    // Fewer pictures than the opening page: the last one.
    pictures->count = 2;
    browser->setInitialPageIndex(5);
    browser->reloadData();
    EXPECT_EQ(browser->currentIndex(), 1);
    pictures->count = 0;
    browser->reloadData();
    EXPECT_EQ(browser->currentIndex(), 0);
    EXPECT_FALSE(browser->showPage(0));
}

TEST_F(UiPhotoTest, TheAlbumReportsTheEndOfEachWriteOnTheMainLoop) {
    auto& album = PhotoAlbum::shared();
    std::vector<std::optional<std::string>> ends;
    auto record = [&](const std::optional<std::string>& e) { ends.push_back(e); };
    album.saveImage(picture(2, 2), record);
    EXPECT_TRUE(ends.empty());
    runPending();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], std::nullopt);
    EXPECT_EQ(album.savedImages().size(), 1u);

    album.failNextSave("没有访问相册的权限");
    album.saveImage(picture(2, 2), record);
    album.saveImage(nullptr, record);
    runPending();
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends[1], "没有访问相册的权限");
    EXPECT_EQ(ends[2], "图片保存失败");  // a description a user may read
    EXPECT_EQ(album.savedImages().size(), 1u);
}

}  // namespace
