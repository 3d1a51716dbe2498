/*
 * Builds the location picker's map data source. make() wires the map's delegate and a weakly held
 * position callback. userLocationChanged() recentres the map on positions that arrive within
 * kFollowSeconds of the first usable one. Each region change runs fetchPOIInfo(), which
 * reverse-geocodes the centre after a move of at least kPoiDistance and passes non-empty results
 * to the stored completion. mapViewScreenShot() paints the pin directly into the snapshot's
 * pixels. Results reach the picker only after setOnPoiSearchResult() has stored a completion.
 */
#include "messaging/kit/TKLocationPickerMKMapViewDataSource.h"

#include <algorithm>
#include <cmath>

#include "messaging/kit/TKKitUtility.h"
#include "platform/Clock.h"
#include "platform/Log.h"

using namespace platform;

// The object is built with new because the constructor is private; the map and pin exist from here
// on, and the other methods use them without checking.
std::shared_ptr<TKLocationPickerMKMapViewDataSource> TKLocationPickerMKMapViewDataSource::make() {
    std::shared_ptr<TKLocationPickerMKMapViewDataSource> source(new TKLocationPickerMKMapViewDataSource());
    source->map = std::make_shared<MapView>(Rect(0, 0, 100, 100));
    source->map->showsUserLocation = true;
    // The source is its map's delegate, while the position callback captures it weakly, so a
    // position that arrives after destruction is ignored.
    source->map->delegate = source;
    std::weak_ptr<TKLocationPickerMKMapViewDataSource> weak = source;
    source->map->onUserLocationChange = [weak](Coordinate now, Coordinate) {
        if (auto me = weak.lock()) me->userLocationChanged(now);
    };
    source->pin = std::make_shared<ImageView>(Rect(0, 0, 35, 35));
    source->pin->image = TKKitUtility::imageNamed("map_annotation");
    return source;
}

// The map may still be held elsewhere through mapView(), so its callback is cleared to stop it
// calling into this source.
TKLocationPickerMKMapViewDataSource::~TKLocationPickerMKMapViewDataSource() {
    if (map) map->onUserLocationChange = nullptr;
}

std::optional<std::string> TKLocationPickerMKMapViewDataSource::titleOfPlaceMark(const Placemark& placemark) {
    return placemark.name;
}

Coordinate TKLocationPickerMKMapViewDataSource::locationCoordinate2DOfPlaceMark(const Placemark& placemark) {
    return placemark.location.coordinate;
}

void TKLocationPickerMKMapViewDataSource::setMapViewCenter(Coordinate center, bool animated) {
    map->setCenterCoordinate(center, animated);
}

void TKLocationPickerMKMapViewDataSource::setMapViewCoordinateRegion(CoordinateRegion region, bool animated) {
    map->setRegion(region, animated);
}

Coordinate TKLocationPickerMKMapViewDataSource::mapViewCenter() {
    return map->centerCoordinate();
}

void TKLocationPickerMKMapViewDataSource::beginFetchPoisOfCurrentLocation() {
    // Fetching is driven by region changes; this method only logs when no result callback has been
    // set.
    if (!completion) log("请先使用函数setOnPoiSearchResult来设置POI搜索结果的回调block");
}

void TKLocationPickerMKMapViewDataSource::userLocationChanged(Coordinate now) {
    // (0, 0) is a position not known yet; every other valid place counts,
    // west of Greenwich and south of the equator too.
    if ((now.latitude == 0 && now.longitude == 0) || !now.isValid()) return;
    double at = platform::clock().now();
    // The clock reading at the first usable position starts the follow window. For example, with a
    // first position at 10.0 s, an update at 11.4 s still recentres the map, but one at 11.5 s
    // does not.
    if (!firstTimeLocationChanged) firstTimeLocationChanged = at;
    if (at - *firstTimeLocationChanged >= kFollowSeconds) return;
    userLocationUpdated = true;
    Size size = map->bounds().size;
    // The second span is 0.01 times width over height: a 100 x 100 map gives 0.01 and 0.01, and a
    // 300 x 150 map gives 0.01 and 0.02.
    double aspect = size.height > 0 ? size.width / size.height : 1;
    map->setRegion(regionMake(now, 0.01, 0.01 * aspect), false);
}

void TKLocationPickerMKMapViewDataSource::regionDidChange(MapView&, bool) {
    fetchPOIInfo();
}

void TKLocationPickerMKMapViewDataSource::fetchPOIInfo() {
    Location center;
    center.coordinate = map->centerCoordinate();
    // Moves of less than 5 m from the last requested centre are skipped. The centre is recorded
    // before the answer comes back, so a lookup that returns an error is not repeated until the
    // map moves again.
    if (lastPoiLocation && center.distanceFromLocation(*lastPoiLocation) < kPoiDistance) return;
    lastPoiLocation = center;
    std::weak_ptr<TKLocationPickerMKMapViewDataSource> weak = shared_from_this();
    geocoder_.reverseGeocodeLocation(
        center, [weak](const std::vector<Placemark>& placemarks, const std::optional<std::string>& error) {
            auto me = weak.lock();
            // Errors and empty results produce no call, and the flags passed to the completion are
            // fixed.
            if (!me || error || placemarks.empty() || !me->completion) return;
            me->completion(placemarks, true, false, std::nullopt);
        });
}

std::shared_ptr<Image> TKLocationPickerMKMapViewDataSource::mapViewScreenShot() {
    auto shot = map->snapshot(screenScale);
    auto pinImage = TKKitUtility::imageNamed("map_annotation");
    if (!shot || !pinImage) return shot;
    // The pin, 32 points square, its bottom edge on the map's centre.
    int side = static_cast<int>(std::lround(32 * screenScale));
    auto drawn = pinImage->scaledTo(Size(side, side));
    int w = shot->pixelWidth(), h = shot->pixelHeight();
    int left = w / 2 - side / 2, top = h / 2 - side;
    std::vector<std::uint8_t> rgb = shot->rgb();
    const auto& pinRgb = drawn->rgb();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int mx = left + x, my = top + y;
            // Pin pixels that fall outside the shot are skipped rather than written.
            if (mx < 0 || my < 0 || mx >= w || my >= h) continue;
            // Both buffers are packed 3-byte RGB rows, and the pin's colours overwrite the map's
            // with no blending.
            auto from = (static_cast<std::size_t>(y) * side + x) * 3;
            auto to = (static_cast<std::size_t>(my) * w + mx) * 3;
            std::copy_n(pinRgb.begin() + static_cast<std::ptrdiff_t>(from), 3,
                        rgb.begin() + static_cast<std::ptrdiff_t>(to));
        }
    // The picture is given scale 1, so its size in points equals its size in pixels.
    return Image::fromRgb(w, h, std::move(rgb), 1.0);
}
