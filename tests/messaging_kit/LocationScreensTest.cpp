// The location screens of a chat: the viewer of a location message (map,
// green pin, callout with the place name) and the picker that sends one
// (the map follows the device, the centre's place names are listed, "完成"
// hands over centre, name and snapshot). Places west of Greenwich and south
// of the equator are places like any other.
#include <gtest/gtest.h>

#include "messaging/kit/TKLocationPickerMKMapViewDataSource.h"
#include "messaging/kit/TKLocationPickerViewController.h"
#include "messaging/kit/TKLocationViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/ScreenDriver.h"

using namespace platform;

namespace {

// Both lie south of the equator, Rio also west of Greenwich, so both latitudes and Rio's longitude
// are negative.
constexpr Coordinate kSydney{-33.856784, 151.215297};
constexpr Coordinate kRio{-22.951916, -43.210487};

// A plain home screen sits at the root, so every pushed screen is second in the stack and gets a
// back button.
class LocationScreensTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        window = makeWindow();
        home = std::make_shared<ViewController>();
        nav = std::make_shared<NavigationController>(home);
        window->setRootViewController(nav);
        ui.settle();
    }
    void push(const std::shared_ptr<ViewController>& screen) {
        nav->pushViewController(screen, true);
        ui.settle();
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> home;
    std::shared_ptr<NavigationController> nav;
};

// Records how many times the picker reported, and the last coordinate, name and snapshot it sent.
struct Picked : TKLocationPickerViewControllerDelegate {
    int calls = 0;
    Coordinate location;
    std::string name;
    std::shared_ptr<Image> shot;
    void locationPicker(TKLocationPickerViewController&, Coordinate at, const std::string& locationName,
                        std::shared_ptr<Image> mapScreenShot) override {
        ++calls;
        location = at;
        name = locationName;
        shot = mapScreenShot;
    }
};

// A place mark with only a name and a position; its remaining fields are left empty.
Placemark place(const std::string& name, Coordinate at) {
    return Placemark{name, Location{at}, {}, {}};
}

TEST_F(LocationScreensTest, TheViewerCentresASouthernPlaceWithItsGreenPinAndCalloutAndRecentresOnReturn) {
    auto viewer = std::make_shared<TKLocationViewController>();
    viewer->locationName = "悉尼歌剧院";
    viewer->location = kSydney;
    push(viewer);

    // The viewer opens on a region of 0.01 by 0.01 degrees centred on the location.
    EXPECT_EQ(viewer->mapView->region(), regionMake(kSydney, 0.01, 0.01));
    EXPECT_TRUE(ui.sees("悉尼歌剧院")) << ui.dump();
    EXPECT_TRUE(ui.sees("位置信息"));
    auto pin = std::dynamic_pointer_cast<PinAnnotationView>(viewer->mapView->viewForAnnotation(viewer->annotation));
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->pinColor, PinAnnotationView::PinColor::Green);
    EXPECT_EQ(pin->reuseIdentifier, "PinAnnotationIdentifier");
    EXPECT_FALSE(viewer->mapView->showsUserLocation);

    // Moves the map away and closes the callout, then shows the viewer again by pushing and
    // popping another screen. Coming back must recentre on Sydney and reopen the callout.
    viewer->mapView->simulatePan(kRio);
    viewer->mapView->deselectAnnotation(viewer->annotation, false);
    push(std::make_shared<ViewController>());
    nav->popViewController(true);
    ui.settle();
    EXPECT_EQ(viewer->mapView->centerCoordinate(), kSydney);
    EXPECT_EQ(viewer->mapView->calloutText(), "悉尼歌剧院");

    ASSERT_TRUE(ui.tap("返回"));
    ui.settle();
    // The back tap pops the viewer, so only the home screen is left.
    EXPECT_EQ(testsupport::ScreenDriver::stack(*nav).size(), 1u);
}

TEST_F(LocationScreensTest, AViewerWithoutAPlaceNameHasAnUntitledPin) {
    auto viewer = std::make_shared<TKLocationViewController>();
    viewer->location = kRio;
    push(viewer);
    // Without a locationName the annotation has no title, while the screen keeps its fixed title.
    EXPECT_FALSE(viewer->annotation->title());
    EXPECT_EQ(viewer->title, "位置信息");
    EXPECT_EQ(viewer->mapView->centerCoordinate(), kRio);
}

class LocationPickerTest : public LocationScreensTest {
protected:
    // Makes a fresh data source and picker, attaches the recorder as delegate and pushes the
    // picker onto the stack.
    void open() {
        source = TKLocationPickerMKMapViewDataSource::make();
        picker = std::make_shared<TKLocationPickerViewController>(source);
        picker->delegate = picked;
        push(picker);
    }
    // Reads the listed names through the table's own data source calls, row by row in section 0.
    std::vector<std::string> rows() const {
        std::vector<std::string> names;
        for (int r = 0; r < picker->numberOfRows(*picker->tableView, 0); ++r)
            names.push_back(picker->cellForRow(*picker->tableView, {0, r})->textLabel()->text);
        return names;
    }
    // Gives the index of the only row with a checkmark, -1 when there is none, and -2 when there
    // are several; for example, ticks on rows 0 and 2 make found 0 and then -2.
    int ticked() const {
        int found = -1;
        for (int r = 0; r < picker->numberOfRows(*picker->tableView, 0); ++r)
            if (picker->cellForRow(*picker->tableView, {0, r})->accessoryType == CellAccessory::Checkmark)
                found = found < 0 ? r : -2;
        return found;
    }
    std::shared_ptr<TKLocationPickerMKMapViewDataSource> source;
    std::shared_ptr<TKLocationPickerViewController> picker;
    std::shared_ptr<Picked> picked = std::make_shared<Picked>();
};

TEST_F(LocationPickerTest, AWesternAndSouthernDeviceCentresTheMapItsNamesAreListedAndTheTickedOneIsSent) {
    // Granted before the picker opens, so opening starts location updates straight away.
    LocationManager::setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
    open();
    EXPECT_TRUE(ui.sees("选取位置"));
    ASSERT_TRUE(picker->locationManager->isUpdating());

    LocationManager::simulateLocation(kRio);
    ui.advance(1);
    EXPECT_EQ(source->map->centerCoordinate(), kRio);
    // The braces are wrapped in parentheses because their comma would otherwise split the macro's
    // arguments.
    EXPECT_EQ(source->map->region().span, (CoordinateSpan{0.01, 0.01}));
    // Exactly one name lookup is pending, and it is for the new centre.
    ASSERT_EQ(Geocoder::pendingRequests(), std::vector<Coordinate>{kRio});
    ASSERT_TRUE(
        Geocoder::answerNext({place("基督像", kRio), place("科尔科瓦多山", kRio), place("蒂茹卡国家公园", kRio)}));
    ui.run();
    EXPECT_EQ(rows(), (std::vector<std::string>{"基督像", "科尔科瓦多山", "蒂茹卡国家公园"}));
    // After a fresh answer, the first row is ticked.
    EXPECT_EQ(ticked(), 0);
    // The map data source gives all its names in one answer, so no footer asking for more is
    // shown.
    EXPECT_FALSE(picker->tableView->tableFooterView()) << "the map gives everything at once: no 更多";

    ASSERT_TRUE(ui.tapRow("蒂茹卡国家公园"));
    EXPECT_EQ(ticked(), 2);
    ASSERT_TRUE(ui.tapRightBarButton(*nav));
    ASSERT_EQ(picked->calls, 1);
    EXPECT_EQ(picked->name, "蒂茹卡国家公园");
    EXPECT_EQ(picked->location, kRio) << "the map's centre, not the place mark's own position";

    // The snapshot: the map's size in pixels at scale 1, the pin's tip on the centre.
    ASSERT_TRUE(picked->shot);
    Size map = source->map->bounds().size;
    // Each side is twice the map's size in points while the image reports scale 1; a 320 by 160
    // map, for example, would give 640 by 320 pixels.
    EXPECT_EQ(picked->shot->pixelWidth(), map.width * 2);
    EXPECT_EQ(picked->shot->pixelHeight(), map.height * 2);
    EXPECT_EQ(picked->shot->scale(), 1.0);
    auto pixel = [&](int x, int y) {
        // The pixels are packed three bytes each, row after row; pixel (2, 2) in a 640-pixel-wide
        // shot starts at (2 × 640 + 2) × 3 = 3846.
        auto at = (static_cast<std::size_t>(y) * picked->shot->pixelWidth() + x) * 3;
        return std::vector<int>{picked->shot->rgb()[at], picked->shot->rgb()[at + 1], picked->shot->rgb()[at + 2]};
    };
    int cx = picked->shot->pixelWidth() / 2, cy = picked->shot->pixelHeight() / 2;
    // Four pixels above the centre lie on the pin, and four below lie on plain map.
    EXPECT_NE(pixel(cx, cy - 4), pixel(cx, cy + 4)) << "the pin above the centre, the map below";
    // The corner pixel stands in for plain map, with no pin on it.
    EXPECT_EQ(pixel(cx, cy + 4), pixel(2, 2));
}

TEST_F(LocationPickerTest, TheMapFollowsTheFirstRealUserPositionForAMomentWhereverItIs) {
    open();
    // The frame is twice as wide as it is tall, and the region expected further down is likewise
    // twice as wide in longitude as in latitude.
    source->map->setFrame(Rect(0, 0, 320, 160));
    source->map->simulateUserLocation({0, 0});
    ui.run();
    EXPECT_FALSE(source->userLocationUpdated) << "0, 0 is a position not known yet";

    // West of Greenwich, just south of the equator: a real place.
    Coordinate west{-0.5, -78.5};
    source->map->simulateUserLocation(west);
    ui.run();
    EXPECT_TRUE(source->userLocationUpdated);
    EXPECT_EQ(source->map->region(), regionMake(west, 0.01, 0.02));

    // Trace: the first real position comes at 0. A nearby one at 1.0 s still moves the map, while
    // Rio at 2.0 s, past 1.5 s, no longer does.
    ui.advance(1.0);
    Coordinate nearby{-0.5005, -78.5};
    source->map->simulateUserLocation(nearby);
    EXPECT_EQ(source->map->centerCoordinate(), nearby) << "still within 1.5 s";
    ui.advance(1.0);
    source->map->simulateUserLocation(kRio);
    EXPECT_EQ(source->map->centerCoordinate(), nearby) << "later positions no longer move the map";
}

TEST_F(LocationPickerTest, APanOfAFewMetresAsksNoNamesAndALongerOneReplacesThem) {
    open();
    source->map->simulatePan(kRio);
    ui.run();
    ASSERT_EQ(Geocoder::pendingRequests().size(), 1u);
    Geocoder::answerNext({place("甲", kRio), place("乙", kRio)});
    ui.run();
    ASSERT_TRUE(ui.tapRow("乙"));
    EXPECT_EQ(ticked(), 1);

    // At about 111 km per degree of latitude, 0.000027 degrees is roughly 3 m and 0.00009 degrees
    // roughly 10 m, so the threshold for a new lookup lies between the two.
    source->map->simulatePan({kRio.latitude + 0.000027, kRio.longitude});  // 3 m north
    ui.run();
    EXPECT_TRUE(Geocoder::pendingRequests().empty());
    source->map->simulatePan({kRio.latitude + 0.00009, kRio.longitude});  // 10 m north
    ui.run();
    ASSERT_EQ(Geocoder::pendingRequests().size(), 1u);
    Geocoder::answerNext({place("丙", kRio)});
    ui.run();
    // The new answer replaces the list completely, and the tick goes back to row 0.
    EXPECT_EQ(rows(), std::vector<std::string>{"丙"});
    EXPECT_EQ(ticked(), 0);

    // An empty answer or a failure leaves the list as it was.
    source->map->simulatePan(kSydney);
    ui.run();
    // Failing the pending lookup for Sydney leaves the earlier single row in place.
    Geocoder::failNext("network");
    ui.run();
    EXPECT_EQ(rows(), std::vector<std::string>{"丙"});
}

TEST_F(LocationPickerTest, BeforeAnyNameTheCoordinateIsTheNameLongitudeFirst) {
    open();
    source->map->simulatePan(kRio);
    ui.run();
    ASSERT_TRUE(ui.tapRightBarButton(*nav));
    ASSERT_EQ(picked->calls, 1);
    // With no names listed yet, the sent name is the centre itself: longitude first, then
    // latitude, each with six decimals.
    EXPECT_EQ(picked->name, "经度:-43.210487 纬度:-22.951916");
    EXPECT_EQ(picked->location, kRio);
}

TEST_F(LocationPickerTest, AnUndecidedAuthorisationIsAskedForAndAGrantStartsTheUpdates) {
    open();
    // Opening with an undecided status asks for permission once, and updates wait until permission
    // is granted.
    EXPECT_EQ(LocationManager::authorizationRequests(), 1);
    EXPECT_FALSE(picker->locationManager->isUpdating());
    LocationManager::setAuthorizationStatus(AuthorizationStatus::AuthorizedWhenInUse);
    EXPECT_TRUE(picker->locationManager->isUpdating());
    LocationManager::simulateLocation(kSydney);
    ui.advance(1);
    EXPECT_EQ(source->map->centerCoordinate(), kSydney);
}

}  // namespace
