// The location viewer: a full-screen map centred on a location message's
// place (a 0.01-degree span, set again each time the screen appears) with
// one green pin whose callout shows the place name, the kit's "返回" back
// button and the title "位置信息" unless the opener gave another. The user's
// own position is not shown. The opener sets locationName and location,
// then pushes it.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "messaging/kit/TKBasicViewController.h"
#include "platform/ui/MapView.h"

class TKLocationViewControllerAnnotation : public platform::MapAnnotation {
public:
    TKLocationViewControllerAnnotation(platform::Coordinate location, std::optional<std::string> locationName);

    platform::Coordinate coordinate() const override { return coordinate_; }
    std::optional<std::string> title() const override { return title_; }

private:
    std::optional<std::string> title_;
    platform::Coordinate coordinate_;
};

class TKLocationViewController : public TKBasicViewController {
public:
    static constexpr const char* kPinIdentifier = "PinAnnotationIdentifier";

    std::optional<std::string> locationName;
    std::shared_ptr<platform::MapView> mapView;
    std::shared_ptr<TKLocationViewControllerAnnotation> annotation;
    platform::Coordinate location;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void configureNavigationBar() override;

private:
    class MapRelay;
    std::shared_ptr<MapRelay> relay_;
};
