// Pictures from addresses, the photo browser and the saved-photos album.
#include <gtest/gtest.h>

#include "platform/services/PhotoAlbum.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/PhotoBrowser.h"
#include "support/AppServerPeer.h"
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
