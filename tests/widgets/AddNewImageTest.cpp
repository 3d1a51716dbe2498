// The image-picker grid: layout, adding through the sheet and the picker,
// replacing, delete mode, and the eight-picture limit.
#include <gtest/gtest.h>

#include "platform/AppHome.h"
#include "platform/services/Camera.h"
#include "support/LargePicture.h"
#include "support/ScreenDriver.h"
#include "widgets/AddNewImage.h"

using namespace platform;

namespace {

// Each test gets a window whose root controller owns the grids; a picker is found as that
// controller's presented controller, so makeGrid must place every grid under owner's view.
class AddNewImageTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        window = makeWindow();
        owner = std::make_shared<ViewController>();
        window->setRootViewController(owner);
        // The root controller is installed and the run loop turned once before any grid exists, so
        // that later presentations land on owner.
        ui.run();
    }
    // The height stays 250 and only the width varies, because the column count and the gaps are
    // derived from the width alone.
    std::shared_ptr<AddNewImage> makeGrid(double width) {
        auto g = make<AddNewImage>(Rect(0, 0, width, 250));
        owner->view()->addSubview(g);
        // Running the loop after addSubview lets the grid lay out its add button before a test
        // reads its frame.
        ui.run();
        return g;
    }
    // Null both when nothing is presented and when the presented controller is something else, so
    // tests use it as "the picker is showing".
    std::shared_ptr<ImagePickerController> picker() const {
        return std::dynamic_pointer_cast<ImagePickerController>(owner->presentedViewController());
    }
    // The user adds a picture: add button, sheet, library, pick.
    void addPicture(AddNewImage& grid, std::shared_ptr<Image> image, const std::string& source = "从相册上传") {
        // An ASSERT inside this void helper ends only the helper, not the calling test, so callers
        // go on with whatever the grid then holds.
        ui.tap(grid.addButton());
        ui.pressAlertButton(source);
        ui.settle();
        ASSERT_TRUE(picker());
        picker()->simulatePick(std::move(image));
        ui.settle();
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> owner;
};

TEST_F(AddNewImageTest, CellsLayOutWithGapsFromTheCellCount) {
    struct Case {
        double width;
        int pictures;
        Rect addButton;
    };
    // The expected frames encode cells 70 wide in c = max(1, floor(width / 70)) columns, with the
    // gap g = (width − c·70) / (pictures + 2). For example, at 320 with 4 pictures, c = 4 and g =
    // 40 / 6. The add button is the fifth cell, so it starts row two at x = g, y = g + 70 + g. At
    // width 50 the gap goes negative: −20 / 3.
    const Case cases[] = {
        {320, 0, {20, 20, 70, 70}},                              // c = 4, g = 40 / 2
        {320, 3, {242, 8, 70, 70}},                              // g = 8: the fourth cell of the first row
        {320, 4, {40.0 / 6, 40.0 / 6 + 70 + 40.0 / 6, 70, 70}},  // g = 40 / 6: the second row
        {210, 3, {0, 70, 70, 70}},                               // three columns, g = 0
        {50, 1, {-20.0 / 3, 70 - 40.0 / 3, 70, 70}},             // narrower than a cell: one column
    };
    // Each case builds a fresh grid and removes it afterwards, so earlier grids never overlap the
    // frame being read.
    for (auto& c : cases) {
        auto grid = makeGrid(c.width);
        for (int i = 0; i < c.pictures; ++i) addPicture(*grid, testsupport::plainPicture(40, 30, 10));
        // Layout is forced before the frame is read, because adding pictures only marks the grid
        // for layout.
        grid->layoutTree();
        auto f = grid->addButton()->frame();
        EXPECT_NEAR(f.x(), c.addButton.x(), 1e-9) << c.width << "/" << c.pictures;
        EXPECT_NEAR(f.y(), c.addButton.y(), 1e-9) << c.width << "/" << c.pictures;
        grid->removeFromSuperview();
    }
}

TEST_F(AddNewImageTest, SheetOffersTheCameraOnlyWhenThereIsOne) {
    auto grid = makeGrid(320);
    ui.tap(grid->addButton());
    auto sheet = std::dynamic_pointer_cast<ActionSheet>(ui.alert());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title, "上传图片");
    EXPECT_EQ(sheet->buttonTitles(), (std::vector<std::string>{"拍照上传", "从相册上传", "取消"}));
    EXPECT_EQ(sheet->actionSheetStyle, ActionSheetStyle::BlackOpaque);
    ui.pressAlertButton("拍照上传");
    ui.settle();
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->sourceType, ImagePickerSourceType::Camera);
    EXPECT_TRUE(picker()->allowsEditing);
    picker()->simulateCancel();
    ui.settle();
    EXPECT_FALSE(picker());
    EXPECT_TRUE(grid->images.empty());

    // Without a camera, the camera button leaves the sheet, so index 0 is now the library button.
    Camera::shared().setAvailable(false);
    ui.tap(grid->addButton());
    EXPECT_EQ(ui.alert()->buttonTitles(), (std::vector<std::string>{"从相册上传", "取消"}));
    ui.pressAlertButton(0);
    ui.settle();
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->sourceType, ImagePickerSourceType::PhotoLibrary);
    picker()->simulateCancel();
    ui.settle();
    ui.tap(grid->addButton());
    ui.pressAlertButton("取消");
    ui.settle();
    EXPECT_FALSE(picker());
}

TEST_F(AddNewImageTest, DirectPickerAddsWhatThePhotoLibraryGives) {
    enum class User { Picks, Cancels, RefusedAccessThenCancels };
    struct Case {
        User user;
        std::size_t pictures;
    };
    // Access is set on every case because the setting is global to ImagePickerController, not to
    // one grid.
    for (auto c : {Case{User::Picks, 1}, Case{User::Cancels, 0}, Case{User::RefusedAccessThenCancels, 0}}) {
        ImagePickerController::setAccessGranted(ImagePickerSourceType::PhotoLibrary,
                                                c.user != User::RefusedAccessThenCancels);
        auto grid = makeGrid(320);
        // callImagePicker skips the source sheet and opens the library picker directly.
        grid->callImagePicker();
        ui.settle();
        EXPECT_FALSE(ui.alert());  // no source sheet
        ASSERT_TRUE(picker());
        EXPECT_EQ(picker()->sourceType, ImagePickerSourceType::PhotoLibrary);
        EXPECT_TRUE(picker()->allowsEditing);
        switch (c.user) {
            case User::Picks:
                EXPECT_TRUE(picker()->simulatePick(testsupport::plainPicture(640, 480, 80)));
                break;
            case User::Cancels:
                picker()->simulateCancel();
                break;
            case User::RefusedAccessThenCancels:
                // The picker shows the no-access notice: nothing can be picked.
                EXPECT_TRUE(picker()->showsNoAccessNotice());
                // With access refused the pick is rejected and the picker stays up, so only the
                // cancel below dismisses it.
                EXPECT_FALSE(picker()->simulatePick(testsupport::plainPicture(640, 480, 80)));
                ui.settle();
                ASSERT_TRUE(picker());
                picker()->simulateCancel();
                break;
        }
        ui.settle();
        EXPECT_FALSE(picker());
        ASSERT_EQ(grid->images.size(), c.pictures);
        EXPECT_EQ(grid->pictureCells().size(), c.pictures);
        if (c.pictures) {
            // 640 pixels are reduced to the grid's 320, as in the next test.
            EXPECT_EQ(grid->images[0]->pixelWidth(), 320);
        }
        grid->removeFromSuperview();
    }
}

TEST_F(AddNewImageTest, PickedPicturesAreReducedToTheScreenWidth) {
    auto grid = makeGrid(320);
    // 640×480 becomes 320×240: the width is cut to 320 and the height kept in proportion. The
    // 100×50 picture is narrower than the grid and is kept as it is, never enlarged.
    addPicture(*grid, testsupport::plainPicture(640, 480, 50));
    addPicture(*grid, testsupport::plainPicture(100, 50, 60));
    ASSERT_EQ(grid->images.size(), 2u);
    EXPECT_EQ(grid->images[0]->pixelWidth(), 320);
    EXPECT_EQ(grid->images[0]->pixelHeight(), 240);
    EXPECT_EQ(grid->images[0]->scale(), 1);
    EXPECT_EQ(grid->images[1]->pixelWidth(), 100);
    EXPECT_EQ(grid->images[1]->pixelHeight(), 50);
    // The cells show them, before the add button.
    auto cells = grid->pictureCells();
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[1]->currentImage(), grid->images[1]);
    EXPECT_EQ(grid->subviews().back(), grid->addButton());
    // Tags start at 1 and are distinct per cell, because editTag later names the cell to replace
    // by its tag.
    EXPECT_GE(cells[0]->tag, 1);
    EXPECT_NE(cells[0]->tag, cells[1]->tag);

    // A picker that gives only the original picture: that one is taken.
    ui.tap(grid->addButton());
    ui.pressAlertButton("从相册上传");
    ui.settle();
    // Only originalImage is filled here, and that picture is added when the picker gives nothing
    // else.
    PickedMedia original;
    original.originalImage = testsupport::plainPicture(20, 20, 70);
    picker()->simulatePick(original);
    ui.settle();
    EXPECT_EQ(grid->images.size(), 3u);
    // Nothing usable: nothing added, the picker goes away.
    ui.tap(grid->addButton());
    ui.pressAlertButton("从相册上传");
    ui.settle();
    // Empty media adds nothing, but the picker is still dismissed.
    picker()->simulatePick(PickedMedia{});
    ui.settle();
    EXPECT_EQ(grid->images.size(), 3u);
    EXPECT_FALSE(picker());
}

// A camera original chosen from the library is asked of the picker no wider
// than the grid keeps it, and kept as before: the screen's width, one pixel
// a point, its height in proportion.
TEST_F(AddNewImageTest, ACameraOriginalIsAskedAndKeptAtTheScreenWidth) {
    const std::string camera = AppHome::tmp() + "/camera.jpg";
    ASSERT_TRUE(fs_util::writeFileAtomically(camera, testsupport::largeJpeg(8000, 6000)));
    auto grid = makeGrid(320);
    ui.tap(grid->addButton());
    ui.pressAlertButton("从相册上传");
    ui.settle();
    ASSERT_TRUE(picker());
    // The picker is given the grid's width of 320 as the widest it needs to deliver.
    EXPECT_EQ(picker()->usedWidth, 320);
    EXPECT_EQ(picker()->answer(camera), "");
    ui.settle();
    ASSERT_EQ(grid->images.size(), 1u);
    EXPECT_EQ(grid->images[0]->pixelWidth(), 320);
    // 8000×6000 is 4:3, so at the width of 320 the height is 240, with one pixel per point.
    EXPECT_EQ(grid->images[0]->pixelHeight(), 240);
    EXPECT_EQ(grid->images[0]->scale(), 1);
}

TEST_F(AddNewImageTest, EightPicturesHideTheAddButtonAndDeletingShowsItAgain) {
    auto grid = makeGrid(320);
    for (int i = 0; i < 8; ++i) addPicture(*grid, testsupport::plainPicture(30, 30, static_cast<std::uint8_t>(i)));
    EXPECT_EQ(grid->images.size(), 8u);
    // At eight pictures the add button is hidden rather than removed, and it becomes visible again
    // after a delete.
    EXPECT_TRUE(grid->addButton()->hidden);

    auto third = grid->pictureCells()[2];
    auto fourthImage = grid->images[3];
    ui.longPress(third);
    ASSERT_TRUE(third->badge);
    // The badge sits in the cell's top-right corner: 45 + 25 = 70, the cell width.
    EXPECT_EQ(third->badge->frame(), Rect(45, 0, 25, 25));
    ui.tap(third->badge);
    EXPECT_EQ(grid->images.size(), 7u);
    // Removal shifts the later pictures down, so the old index 3 is now index 2, and the deleted
    // cell leaves the view tree.
    EXPECT_EQ(grid->images[2], fourthImage);
    EXPECT_FALSE(grid->addButton()->hidden);
    EXPECT_EQ(grid->pictureCells().size(), 7u);
    EXPECT_EQ(third->superview(), nullptr);
}

TEST_F(AddNewImageTest, ReplacingKeepsThePlaceAfterDeletesAndAdds) {
    auto grid = makeGrid(320);
    for (int i = 0; i < 4; ++i) addPicture(*grid, testsupport::plainPicture(30, 30, static_cast<std::uint8_t>(i)));
    // A delete followed by an add checks that replacing targets the cell's current place, not its
    // original one.
    ui.longPress(grid->pictureCells()[0]);
    ui.tap(grid->pictureCells()[0]->badge);
    addPicture(*grid, testsupport::plainPicture(30, 30, 9));
    ASSERT_EQ(grid->images.size(), 4u);

    auto target = grid->pictureCells()[1];
    ui.tap(target);
    ui.pressAlertButton("从相册上传");
    ui.settle();
    auto replacement = testsupport::plainPicture(50, 50, 200);
    picker()->simulatePick(replacement);
    ui.settle();
    ASSERT_EQ(grid->images.size(), 4u);
    EXPECT_EQ(grid->images[1]->pixelWidth(), 50);
    EXPECT_EQ(target->currentImage(), grid->images[1]);
    // Replacing swaps the picture inside the same cell object and at the same index; the count
    // stays 4.
    EXPECT_EQ(grid->pictureCells()[1], target);
}

TEST_F(AddNewImageTest, TapOnAShakingPictureOnlyStopsIt) {
    auto grid = makeGrid(320);
    addPicture(*grid, testsupport::plainPicture(30, 30, 1));
    auto cell = grid->pictureCells()[0];
    ui.longPress(cell);
    ASSERT_TRUE(cell->animations.count("shake"));
    auto shake = cell->animations["shake"];
    EXPECT_EQ(shake.keyPath, "transform.rotation");
    EXPECT_EQ(shake.duration, 0.25);
    EXPECT_TRUE(shake.repeatsForever);
    EXPECT_FALSE(shake.removedOnCompletion);
    ASSERT_EQ(shake.values.size(), 3u);
    // The middle key value is 5 degrees expressed in radians (π / 36).
    EXPECT_NEAR(shake.values[1], 0.0872664626, 1e-12);

    // A second long press keeps the one badge.
    ui.longPress(cell);
    int badges = 0;
    for (auto& v : cell->subviews())
        if (v == cell->badge) ++badges;
    EXPECT_EQ(badges, 1);

    // The first tap only stops the shaking and removes the badge; it opens no sheet.
    ui.tap(cell);
    EXPECT_FALSE(cell->badge);
    EXPECT_FALSE(cell->animations.count("shake"));
    EXPECT_FALSE(ui.alert());
    ui.tap(cell);
    ASSERT_TRUE(ui.alert());
    // The second tap opens the sheet and records the cell's tag, and the replacement picture is
    // later placed by that tag.
    EXPECT_EQ(grid->editTag, cell->tag);
}

}  // namespace
