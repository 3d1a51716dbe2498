// The location picker the chat screen pushes to send a location: a map in
// the upper half with a fixed pin in the middle, and below it the place
// names found by reverse geocoding the map's centre, the first ticked after
// every new answer. The user pans the map under the pin, may tick another
// name, and taps "完成": the delegate gets the map centre's coordinate, the
// ticked name (the coordinate as text "经度:… 纬度:…" when there is none)
// and a snapshot of the map with the pin, and pops the picker.
//
// The screen reaches the map only through its data source
// (TKLocationPickerViewControllerDataSource); the kit's one is
// TKLocationPickerMKMapViewDataSource, on the platform's map view.
// Coordinates are kept as they are: western and southern places (negative
// longitudes and latitudes) are places like any other.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messaging/kit/TKBasicViewController.h"
#include "platform/services/Location.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MapView.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/TableView.h"

class TKLocationPickerViewController;

class TKLocationPickerViewControllerDelegate {
public:
    virtual ~TKLocationPickerViewControllerDelegate() = default;
    virtual void locationPicker(TKLocationPickerViewController& picker, platform::Coordinate location,
                                const std::string& locationName, std::shared_ptr<platform::Image> mapScreenShot) = 0;
};

class TKLocationPickerViewControllerDataSource {
public:
    // The place marks found, whether the list so far is to be cleared,
    // whether more may follow, and the error.
    using PoiSearchResult =
        std::function<void(const std::vector<platform::Placemark>& placemarks, bool clearPreviousResult, bool hasMore,
                           const std::optional<std::string>& error)>;

    virtual ~TKLocationPickerViewControllerDataSource() = default;
    virtual std::shared_ptr<platform::View> mapView() = 0;
    // The pin drawn over the map's centre (its bottom middle on the centre).
    virtual std::shared_ptr<platform::View> annotationLayer() = 0;
    virtual std::optional<std::string> titleOfPlaceMark(const platform::Placemark& placemark) = 0;
    virtual platform::Coordinate locationCoordinate2DOfPlaceMark(const platform::Placemark& placemark) = 0;
    virtual void setMapViewCenter(platform::Coordinate center, bool animated) = 0;
    virtual void setMapViewCoordinateRegion(platform::CoordinateRegion region, bool animated) = 0;
    virtual void userSelectPlaceMark(const platform::Placemark& placemark) = 0;
    virtual platform::Coordinate mapViewCenter() = 0;
    virtual void setOnPoiSearchResult(PoiSearchResult completion) = 0;
    virtual void beginFetchPoisOfCurrentLocation() = 0;
    virtual std::shared_ptr<platform::Image> mapViewScreenShot() = 0;
};

class TKLocationPickerViewController : public TKBasicViewController,
                                       public platform::TableViewDataSource,
                                       public platform::TableViewDelegate {
public:
    static constexpr const char* kDefaultTitle = "选取位置";

    explicit TKLocationPickerViewController(std::shared_ptr<TKLocationPickerViewControllerDataSource> dataSource);
    ~TKLocationPickerViewController() override;

    std::weak_ptr<TKLocationPickerViewControllerDelegate> delegate;
    std::shared_ptr<TKLocationPickerViewControllerDataSource> dataSource;
    std::shared_ptr<platform::View> mapViewContainer;
    std::shared_ptr<platform::View> mapView;
    std::shared_ptr<platform::View> annotationLayer;
    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<platform::LocationManager> locationManager;
    std::shared_ptr<platform::View> tableViewFooterView;
    std::shared_ptr<platform::Label> moreLabel;
    std::shared_ptr<platform::ActivityIndicator> busyIndicator;
    std::vector<platform::Placemark> pois;
    std::int32_t currentSelectedPoi = 0;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Map container in the upper half, pin on its centre, list in the lower half.
    void viewDidLayoutSubviews();
    void configureNavigationBar() override;
    void loadMapViewContainer();

    // What "完成" hands over.
    platform::Coordinate currentLocationCoordinate2D();
    std::string currentLocationName();
    std::shared_ptr<platform::Image> currentMapScreenShot();
    void onFinishButtonClicked();
    void loadMorePoi();
    void onPoiSearchResult(const std::vector<platform::Placemark>& placemarks, bool clearPreviousResult, bool hasMore,
                           const std::optional<std::string>& error);
    void setBusyIndicator(bool busy, bool hidden);

    void startStandardUpdates();
    void startTrackingLocation();

    // Table.
    int numberOfRows(platform::TableView& table, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                        platform::IndexPath indexPath) override;
    void didSelectRow(platform::TableView& table, platform::IndexPath indexPath) override;
    void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

private:
    class LocationRelay;
    std::shared_ptr<LocationRelay> locationRelay_;
    void askForMoreNearTheEnd(platform::ScrollView& scrollView);
};
