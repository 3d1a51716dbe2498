/*
 * Keeps a map's state without drawing it: a region with a clamped span, annotations each paired
 * with a view, a single selection and a user position. Region setters and simulatePan all go
 * through regionChanged, which reports the change to the delegate later through one pending
 * delayed call. The region also drives the linear mapping between coordinates and view points, and
 * snapshot uses that mapping to mark every annotation on a flat-coloured image. Annotation views
 * live in views_ while their annotation is on the map; views with a non-empty reuse identifier
 * move to reusable_ when it leaves.
 */
#include "platform/ui/MapView.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace platform {

namespace {
constexpr double kRegionAnimation = 0.25;
}

// Every annotation view starts with a 32 × 39 frame at the origin.
AnnotationView::AnnotationView(std::shared_ptr<MapAnnotation> a, std::string identifier)
    : View(Rect(0, 0, 32, 39)), annotation(std::move(a)), reuseIdentifier(std::move(identifier)) {}

std::string AnnotationView::describe() const {
    return "AnnotationView " + (annotation ? annotation->title().value_or("") : std::string());
}

MapView::MapView(Rect frame) : View(frame) {}

MapView::~MapView() {
    regionEnd_.cancel();
}

void MapView::setRegion(CoordinateRegion region, bool animated) {
    // Out-of-range spans are pinned: a latitudeDelta of 200 becomes 180, and -5 becomes 0.
    // setCenterCoordinate changes only the centre, so it does no clamping.
    region.span.latitudeDelta = std::clamp(region.span.latitudeDelta, 0.0, 180.0);
    region.span.longitudeDelta = std::clamp(region.span.longitudeDelta, 0.0, 360.0);
    region_ = region;
    regionChanged(animated);
}

void MapView::setCenterCoordinate(Coordinate center, bool animated) {
    region_.center = center;
    regionChanged(animated);
}

void MapView::regionChanged(bool animated) {
    // A change that follows one still under way ends both at once.
    regionEnd_.cancel();
    std::weak_ptr<View> weak = weak_from_this();
    regionEnd_ = callAfter(animated ? kRegionAnimation : 0, [weak, animated] {
        auto self = std::static_pointer_cast<MapView>(weak.lock());
        if (!self) return;
        if (auto d = self->delegate.lock()) d->regionDidChange(*self, animated);
    });
}

void MapView::addAnnotation(std::shared_ptr<MapAnnotation> annotation) {
    // Null and already-present annotations are ignored, so each annotation has exactly one view.
    if (!annotation || std::find(annotations_.begin(), annotations_.end(), annotation) != annotations_.end()) return;
    annotations_.push_back(annotation);
    std::shared_ptr<AnnotationView> view;
    if (auto d = delegate.lock()) view = d->viewForAnnotation(*this, annotation);
    // Without a delegate view, a default pin with an empty reuse identifier and a callout is used.
    if (!view) {
        auto pin = std::make_shared<PinAnnotationView>(annotation, "");
        pin->canShowCallout = true;
        view = pin;
    }
    // The annotation is set again because a dequeued view may still point at the annotation it
    // showed before.
    view->annotation = annotation;
    // The raw-pointer key stays valid because annotations_ holds the same shared_ptr for as long
    // as the entry exists.
    views_[annotation.get()] = view;
}

void MapView::removeAnnotation(const std::shared_ptr<MapAnnotation>& annotation) {
    auto it = std::find(annotations_.begin(), annotations_.end(), annotation);
    if (it == annotations_.end()) return;
    annotations_.erase(it);
    if (selected_ == annotation) selected_.reset();
    auto v = views_.find(annotation.get());
    if (v != views_.end()) {
        // Only views with an identifier are kept for reuse, so default pins are dropped here.
        if (!v->second->reuseIdentifier.empty()) reusable_.emplace(v->second->reuseIdentifier, v->second);
        views_.erase(v);
    }
}

std::shared_ptr<AnnotationView> MapView::viewForAnnotation(const std::shared_ptr<MapAnnotation>& annotation) const {
    auto it = views_.find(annotation.get());
    return it == views_.end() ? nullptr : it->second;
}

std::shared_ptr<AnnotationView> MapView::dequeueReusableAnnotationView(const std::string& identifier) {
    auto it = reusable_.find(identifier);
    if (it == reusable_.end()) return nullptr;
    auto view = it->second;
    reusable_.erase(it);
    return view;
}

void MapView::selectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool) {
    // Only an annotation that has a view, and so is on the map, can be selected. Selecting one
    // replaces the previous selection. The animated flag is ignored.
    if (viewForAnnotation(annotation)) selected_ = annotation;
}

void MapView::deselectAnnotation(const std::shared_ptr<MapAnnotation>& annotation, bool) {
    if (selected_ == annotation) selected_.reset();
}

std::vector<std::shared_ptr<MapAnnotation>> MapView::selectedAnnotations() const {
    if (!selected_) return {};
    return {selected_};
}

std::optional<std::string> MapView::calloutText() const {
    if (!selected_) return std::nullopt;
    auto view = viewForAnnotation(selected_);
    // The result is empty when there is no selection, when the view cannot show a callout, or when
    // the title itself is empty.
    if (!view || !view->canShowCallout) return std::nullopt;
    return selected_->title();
}

Point MapView::pointForCoordinate(Coordinate c) const {
    auto b = bounds();
    // A zero span is replaced by a tiny one to avoid dividing by zero. Example: bounds 320 × 480,
    // centre (0, 0), span 180 × 360; longitude 90 gives x = 160 + 90/360·320 = 240, and latitude
    // 45 gives y = 240 − 45/180·480 = 120.
    double lat = region_.span.latitudeDelta > 0 ? region_.span.latitudeDelta : 1e-9;
    double lon = region_.span.longitudeDelta > 0 ? region_.span.longitudeDelta : 1e-9;
    return {b.width() / 2 + (c.longitude - region_.center.longitude) / lon * b.width(),
            b.height() / 2 - (c.latitude - region_.center.latitude) / lat * b.height()};
}

Coordinate MapView::coordinateForPoint(Point p) const {
    auto b = bounds();
    // Empty bounds would divide by zero, so the centre is returned instead.
    if (b.isEmpty()) return region_.center;
    return {region_.center.latitude - (p.y - b.height() / 2) / b.height() * region_.span.latitudeDelta,
            region_.center.longitude + (p.x - b.width() / 2) / b.width() * region_.span.longitudeDelta};
}

std::shared_ptr<Image> MapView::snapshot(double scale) const {
    if (scale <= 0) scale = 1;
    auto size = bounds().size;
    // The image is always at least 1 × 1 pixel, even when the bounds are empty.
    int w = std::max(1, static_cast<int>(std::lround(size.width * scale)));
    int h = std::max(1, static_cast<int>(std::lround(size.height * scale)));
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 0xF2;
        rgb[i + 1] = 0xEF;
        rgb[i + 2] = 0xE9;
    }
    for (auto& a : annotations_) {
        Point p = pointForCoordinate(a->coordinate());
        int cx = static_cast<int>(std::lround(p.x * scale)), cy = static_cast<int>(std::lround(p.y * scale));
        // Each mark spans cx−r up to but not including cx+r, clipped to the image. At scale 2, r
        // is 8, so the mark is 16 pixels wide.
        int r = static_cast<int>(std::lround(4 * scale));
        for (int y = std::max(0, cy - r); y < std::min(h, cy + r); ++y)
            for (int x = std::max(0, cx - r); x < std::min(w, cx + r); ++x) {
                auto at = (static_cast<std::size_t>(y) * w + x) * 3;
                rgb[at] = 0x30;
                rgb[at + 1] = 0x30;
                rgb[at + 2] = 0x30;
            }
    }
    return Image::fromRgb(w, h, std::move(rgb), 1.0);
}

void MapView::simulatePan(Coordinate center) {
    region_.center = center;
    regionChanged(false);
}

void MapView::simulateUserLocation(Coordinate coordinate) {
    // Positions are dropped while showsUserLocation is off, so userLocation_ keeps its last value.
    if (!showsUserLocation) return;
    // On the first report, the "before" coordinate is (0, 0).
    Coordinate before = userLocation_.value_or(Coordinate{});
    userLocation_ = coordinate;
    if (onUserLocationChange) onUserLocationChange(coordinate, before);
}

std::string MapView::describe() const {
    std::ostringstream out;
    out << "MapView centre " << region_.center.latitude << "," << region_.center.longitude << " span "
        << region_.span.latitudeDelta << "x" << region_.span.longitudeDelta << " pins " << annotations_.size();
    if (auto text = calloutText()) out << " callout \"" << *text << "\"";
    return out.str();
}

}  // namespace platform
