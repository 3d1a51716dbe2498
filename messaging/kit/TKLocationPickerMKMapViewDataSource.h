// The location picker's data source on the platform's map view: a map that
// follows the user's first usable position for 1.5 s (a position of exactly
// 0, 0 is "not known yet"; every other place counts, western and southern
// ones too), reverse-geocodes the map's centre after every move of 5 m or
// more and hands the place marks to the picker, and makes the snapshot the
// picker sends: the map with the "map_annotation" pin whose tip is on the
// centre, as a picture of the map's size in pixels at scale 1.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "messaging/kit/TKLocationPickerViewController.h"
#include "platform/services/Location.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/MapView.h"

class TKLocationPickerMKMapViewDataSource : public TKLocationPickerViewControllerDataSource,
                                            public platform::MapViewDelegate,
                                            public std::enable_shared_from_this<TKLocationPickerMKMapViewDataSource> {
public:
    // How long after the first usable position the map still follows it.
    static constexpr double kFollowSeconds = 1.5;
    // The smallest move of the centre that asks for new place names.
    static constexpr double kPoiDistance = 5;

    // A data source with its map (100 x 100, showing the user's position)
    // and pin.
    static std::shared_ptr<TKLocationPickerMKMapViewDataSource> make();
    ~TKLocationPickerMKMapViewDataSource() override;

    std::shared_ptr<platform::MapView> map;
    std::shared_ptr<platform::ImageView> pin;
    PoiSearchResult completion;
    std::optional<double> firstTimeLocationChanged;
    bool userLocationUpdated = false;
    std::optional<platform::Location> lastPoiLocation;
    // The screen's scale the snapshot is taken at.
    double screenScale = 2;

    std::shared_ptr<platform::View> mapView() override { return map; }
    std::shared_ptr<platform::View> annotationLayer() override { return pin; }
    std::optional<std::string> titleOfPlaceMark(const platform::Placemark& placemark) override;
    platform::Coordinate locationCoordinate2DOfPlaceMark(const platform::Placemark& placemark) override;
    void setMapViewCenter(platform::Coordinate center, bool animated) override;
    void setMapViewCoordinateRegion(platform::CoordinateRegion region, bool animated) override;
    void userSelectPlaceMark(const platform::Placemark&) override {}
    platform::Coordinate mapViewCenter() override;
    void setOnPoiSearchResult(PoiSearchResult result) override { completion = std::move(result); }
    void beginFetchPoisOfCurrentLocation() override;
    std::shared_ptr<platform::Image> mapViewScreenShot() override;

    void fetchPOIInfo();
    void regionDidChange(platform::MapView& map, bool animated) override;
    void userLocationChanged(platform::Coordinate now);

private:
    TKLocationPickerMKMapViewDataSource() = default;
    platform::Geocoder geocoder_;
};
