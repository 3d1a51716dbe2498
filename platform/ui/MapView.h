// A map view: a region (centre and span in degrees) shown in the view's
// frame, annotations with their views (pins), a selection whose callout
// shows the annotation's title, and the user's position. Nothing is drawn
// but snapshot() makes a picture of the map with a mark for each pin, so a
// map's picture is an image like any other.
//
// A finger's pan is simulatePan(); the delegate hears every region change
// once it has ended (on the main loop). The user's position changes with
// simulateUserLocation() while showsUserLocation is on; observers of it are
// told old and new coordinate.
//
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/RunLoop.h"
#include "platform/services/Location.h"
#include "platform/ui/View.h"

namespace platform {

struct CoordinateSpan {
    double latitudeDelta = 0, longitudeDelta = 0;
    bool operator==(const CoordinateSpan&) const = default;
};

struct CoordinateRegion {
    Coordinate center;
    CoordinateSpan span;
    bool operator==(const CoordinateRegion&) const = default;
};

inline CoordinateRegion regionMake(Coordinate center, double latitudeDelta, double longitudeDelta) {
    return {center, {latitudeDelta, longitudeDelta}};
}

class MapAnnotation {
public:
    virtual ~MapAnnotation() = default;
    virtual Coordinate coordinate() const = 0;
    virtual std::optional<std::string> title() const { return std::nullopt; }
    virtual std::optional<std::string> subtitle() const { return std::nullopt; }
};

class AnnotationView : public View {
public:
    AnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier);

    std::shared_ptr<MapAnnotation> annotation;
    const std::string reuseIdentifier;
    bool canShowCallout = false;
    std::string describe() const override;
};

class PinAnnotationView : public AnnotationView {
public:
    enum class PinColor { Red, Green, Purple };
    using AnnotationView::AnnotationView;
    PinColor pinColor = PinColor::Red;
    bool animatesDrop = false;
};

class MapView;

class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    // The view of an annotation; nothing gives the map's own red pin with a
    // callout.
    virtual std::shared_ptr<AnnotationView> viewForAnnotation(MapView& map,
                                                              const std::shared_ptr<MapAnnotation>& annotation) {
        return nullptr;
    }
    virtual void regionDidChange(MapView& map, bool animated) {}
};

class MapView : public View {
public:
    explicit MapView(Rect frame);
    ~MapView() override;

    std::weak_ptr<MapViewDelegate> delegate;
    bool showsUserLocation = false;

    // The initial region shows the whole world from (0, 0).
    CoordinateRegion region() const { return region_; }
    void setRegion(CoordinateRegion region, bool animated);
    Coordinate centerCoordinate() const { return region_.center; }
    void setCenterCoordinate(Coordinate center, bool animated);

    void addAnnotation(std::shared_ptr<MapAnnotation> annotation);
    void removeAnnotation(const std::shared_ptr<MapAnnotation>& annotation);
    const std::vector<std::shared_ptr<MapAnnotation>>& annotations() const { return annotations_; }
    // The view shown for an annotation on the map; nothing for another.
    std::shared_ptr<AnnotationView> viewForAnnotation(const std::shared_ptr<MapAnnotation>& annotation) const;
    // A view given back when its annotation left the map, for reuse.
    std::shared_ptr<AnnotationView> dequeueReusableAnnotationView(const std::string& identifier);

    void selectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool animated);
    void deselectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool animated);
    std::vector<std::shared_ptr<MapAnnotation>> selectedAnnotations() const;
    // The callout's title while a selected annotation shows one.
    std::optional<std::string> calloutText() const;

    // Where a coordinate lies in the view (the region fills the bounds).
    Point pointForCoordinate(Coordinate coordinate) const;
    Coordinate coordinateForPoint(Point point) const;

    // The user's position; nothing until one is known (or while not shown).
    std::optional<Coordinate> userLocation() const { return userLocation_; }
    // Observer of the user's position (new, old; old is (0, 0) at first).
    std::function<void(Coordinate now, Coordinate before)> onUserLocationChange;

    // The map as a picture: size × scale pixels at scale 1, the land in
    // one colour with each annotation marked by a dark 8-point square.
    std::shared_ptr<Image> snapshot(double scale) const;

    // A finger moves the map so that `center` is in the middle.
    void simulatePan(Coordinate center);
    void simulateUserLocation(Coordinate coordinate);

    std::string describe() const override;
    std::string visibleText() const override { return calloutText().value_or(""); }

private:
    void regionChanged(bool animated);

    CoordinateRegion region_{{0, 0}, {180, 360}};
    std::vector<std::shared_ptr<MapAnnotation>> annotations_;
    std::map<const MapAnnotation*, std::shared_ptr<AnnotationView>> views_;
    std::multimap<std::string, std::shared_ptr<AnnotationView>> reusable_;
    std::shared_ptr<MapAnnotation> selected_;
    std::optional<Coordinate> userLocation_;
    DelayedCall regionEnd_;
};

}  // namespace platform
