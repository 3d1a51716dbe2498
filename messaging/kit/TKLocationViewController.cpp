/*
 * Shows one stored location on a map. The annotation keeps the coordinate and optional name given
 * at construction. viewDidLoad builds the map, installs MapRelay as its delegate to supply the pin
 * view, and adds the annotation. viewDidAppear then sets the region and selects the annotation so
 * its callout opens.
 */
#include "messaging/kit/TKLocationViewController.h"

using namespace platform;

TKLocationViewControllerAnnotation::TKLocationViewControllerAnnotation(Coordinate location,
                                                                       std::optional<std::string> locationName)
    : title_(std::move(locationName)), coordinate_(location) {}

class TKLocationViewController::MapRelay : public MapViewDelegate {
public:
    std::shared_ptr<AnnotationView> viewForAnnotation(MapView& map,
                                                      const std::shared_ptr<MapAnnotation>& annotation) override {
        // Pins are reused by kPinIdentifier. Colour and callout are set only when a new pin is
        // made.
        auto pin = std::dynamic_pointer_cast<PinAnnotationView>(map.dequeueReusableAnnotationView(kPinIdentifier));
        if (!pin) {
            pin = std::make_shared<PinAnnotationView>(annotation, kPinIdentifier);
            pin->pinColor = PinAnnotationView::PinColor::Green;
            pin->canShowCallout = true;
        }
        return pin;
    }
};

void TKLocationViewController::viewDidLoad() {
    TKBasicViewController::viewDidLoad();
    mapView = std::make_shared<MapView>(view()->bounds());
    view()->addSubview(mapView);
    relay_ = std::make_shared<MapRelay>();
    mapView->delegate = relay_;
    // Built from location and locationName as they stand when the view loads, so both must be set
    // before then.
    annotation = std::make_shared<TKLocationViewControllerAnnotation>(location, locationName);
    mapView->addAnnotation(annotation);
    if (title.empty()) title = "位置信息";
    configureNavigationBar();
}

void TKLocationViewController::viewDidAppear(bool animated) {
    TKBasicViewController::viewDidAppear(animated);
    mapView->setRegion(regionMake(location, 0.01, 0.01), false);
    // Selected after the region is set, with animation, so the name's callout opens on the visible
    // pin.
    mapView->selectAnnotation(annotation, true);
}

void TKLocationViewController::configureNavigationBar() {
    installBackButton();
    setNavigationTitle(title, Color::whiteColor());
}
