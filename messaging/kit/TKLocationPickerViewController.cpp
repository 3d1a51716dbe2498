/*
 * Runs the location picker screen, whose map sits in the upper half under a fixed pin and whose
 * list of nearby places fills the lower half. The constructor hooks the data source's search
 * results to the picker through LocationRelay, which also receives the location manager's answers.
 * viewDidLoad builds the views and then starts location updates, and each location fix recentres
 * the map. Search results land in pois, the table reads pois, and the ticked row in
 * currentSelectedPoi decides the name that "完成" hands over. The destructor clears the relay's
 * picker pointer, so any answer that comes later is dropped.
 */
#include "messaging/kit/TKLocationPickerViewController.h"

#include <cstdio>

#include "platform/Log.h"

using namespace platform;

// Carries the location manager's answers and the data source's results to
// the picker while it exists.
class TKLocationPickerViewController::LocationRelay : public LocationManagerDelegate {
public:
    explicit LocationRelay(TKLocationPickerViewController* picker) : picker(picker) {}
    // Raw back pointer, set to null by the picker's destructor; every callback checks it before
    // use.
    TKLocationPickerViewController* picker;

    // Only the last entry of the batch is used. The map jumps to it without animation, then zooms
    // with animation to a 0.01 by 0.01 degree region around it.
    void didUpdateLocations(LocationManager&, const std::vector<Location>& locations) override {
        if (!picker || locations.empty()) return;
        Coordinate at = locations.back().coordinate;
        picker->dataSource->setMapViewCenter(at, false);
        picker->dataSource->setMapViewCoordinateRegion(regionMake(at, 0.01, 0.01), true);
    }
    // NotDetermined asks again. Both authorized states go through startTrackingLocation, which
    // reads the status afresh and starts updates. Denied or any other status leaves the map alone.
    void didChangeAuthorizationStatus(LocationManager& manager, AuthorizationStatus status) override {
        if (!picker) return;
        switch (status) {
            case AuthorizationStatus::NotDetermined:
                manager.requestWhenInUseAuthorization();
                break;
            case AuthorizationStatus::AuthorizedWhenInUse:
                log("Got authorization, start tracking location");
                picker->startTrackingLocation();
                break;
            case AuthorizationStatus::AuthorizedAlways:
                picker->startTrackingLocation();
                break;
            default:
                break;
        }
    }
};

TKLocationPickerViewController::TKLocationPickerViewController(
    std::shared_ptr<TKLocationPickerViewControllerDataSource> source)
    : dataSource(std::move(source)), locationRelay_(std::make_shared<LocationRelay>(this)) {
    if (!dataSource) return;
    // The data source holds the callback, so the callback keeps only a weak reference to the
    // relay. lock fails once the relay is freed, and the picker check covers the time the relay
    // outlives the picker.
    std::weak_ptr<LocationRelay> relay = locationRelay_;
    dataSource->setOnPoiSearchResult([relay](const std::vector<Placemark>& placemarks, bool clear, bool hasMore,
                                             const std::optional<std::string>& error) {
        if (auto alive = relay.lock(); alive && alive->picker)
            alive->picker->onPoiSearchResult(placemarks, clear, hasMore, error);
    });
}

TKLocationPickerViewController::~TKLocationPickerViewController() {
    // Cleared first, so any relay callback that arrives during or after teardown stops at its null
    // check.
    locationRelay_->picker = nullptr;
    if (locationManager) locationManager->stopUpdatingLocation();
}

// Upper half of the view. With bounds of 375x667 the container is 375x333.5 at the origin.
void TKLocationPickerViewController::loadMapViewContainer() {
    Rect b = view()->bounds();
    mapViewContainer = std::make_shared<View>(Rect(0, 0, b.width(), b.height() / 2));
    view()->addSubview(mapViewContainer);
}

void TKLocationPickerViewController::viewDidLoad() {
    TKBasicViewController::viewDidLoad();
    // The container must exist before the map view is framed to its bounds. A container set by the
    // caller beforehand is kept.
    if (!mapViewContainer) loadMapViewContainer();
    if (title.empty()) title = kDefaultTitle;
    Rect b = view()->bounds();

    mapView = dataSource->mapView();
    mapView->setFrame(mapViewContainer->bounds());
    mapViewContainer->addSubview(mapView);
    annotationLayer = dataSource->annotationLayer();
    // Added after the map so the pin draws above it.
    mapViewContainer->addSubview(annotationLayer);

    tableView = std::make_shared<TableView>(Rect(0, b.height() / 2, b.width(), b.height() / 2));
    tableView->dataSource = self<TKLocationPickerViewController>();
    tableView->delegate = self<TKLocationPickerViewController>();
    view()->addSubview(tableView);

    // Footer 44 tall, with the "更多" label and the spinner overlapping in its middle (centre y 22);
    // setBusyIndicator shows one or the other.
    tableViewFooterView = std::make_shared<View>(Rect(0, 0, b.width(), 44));
    moreLabel = std::make_shared<Label>(tableViewFooterView->bounds());
    moreLabel->text = "更多";
    moreLabel->textAlignment = TextAlignment::Center;
    tableViewFooterView->addSubview(moreLabel);
    busyIndicator = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::Gray);
    busyIndicator->setCenter(Point(b.width() / 2, 22));
    tableViewFooterView->addSubview(busyIndicator);
    auto more = std::make_shared<Button>(tableViewFooterView->bounds());
    more->addTarget(self<TKLocationPickerViewController>(), &TKLocationPickerViewController::loadMorePoi,
                    TouchUpInside);
    // The button spans the whole footer and is added last, so it lies over the label and spinner
    // and takes the tap that calls loadMorePoi.
    tableViewFooterView->addSubview(more);

    // The pin's frame is only computed in viewDidLayoutSubviews, so one pass runs here before the
    // first appearance.
    viewDidLayoutSubviews();
    configureNavigationBar();
    startStandardUpdates();
}

void TKLocationPickerViewController::viewWillAppear(bool animated) {
    TKBasicViewController::viewWillAppear(animated);
    viewDidLayoutSubviews();
}

// Worked example: bounds 375x667 and a 30x40 pin give the pin x 172.5 and y 126.75. Its bottom
// lands at 166.75, half the map's 333.5 height.
void TKLocationPickerViewController::viewDidLayoutSubviews() {
    Rect b = view()->bounds();
    mapViewContainer->setFrame(Rect(0, 0, b.width(), b.height() / 2));
    mapView->setFrame(mapViewContainer->bounds());
    // The pin's bottom middle (its tip) on the map's centre.
    Size pin = annotationLayer->frame().size;
    annotationLayer->setFrame(Rect(b.width() / 2 - pin.width / 2, b.height() / 4 - pin.height, pin.width, pin.height));
    tableView->setFrame(Rect(0, b.height() / 2, b.width(), b.height() / 2));
}

void TKLocationPickerViewController::configureNavigationBar() {
    installBackButton();
    auto done = BarButtonItem::withTitle("完成");
    done->tintColor = Color::whiteColor();
    done->setAction(self<TKLocationPickerViewController>(), &TKLocationPickerViewController::onFinishButtonClicked);
    navigationItem().rightBarButtonItem = done;
    setNavigationTitle(title, Color::whiteColor());
}

// The manager is created once and reused. Updates come at kilometre accuracy and only after a move
// of more than 200.
void TKLocationPickerViewController::startStandardUpdates() {
    if (!locationManager) locationManager = LocationManager::make();
    locationManager->delegate = locationRelay_;
    locationManager->desiredAccuracy = LocationManager::kAccuracyKilometer;
    locationManager->distanceFilter = 200;
    startTrackingLocation();
}

// Needs locationManager, which startStandardUpdates creates. For NotDetermined the answer comes
// back through the relay's didChangeAuthorizationStatus, which calls this method again.
void TKLocationPickerViewController::startTrackingLocation() {
    switch (LocationManager::authorizationStatus()) {
        case AuthorizationStatus::NotDetermined:
            locationManager->requestWhenInUseAuthorization();
            break;
        case AuthorizationStatus::AuthorizedAlways:
        case AuthorizationStatus::AuthorizedWhenInUse:
            locationManager->startUpdatingLocation();
            break;
        default:
            break;
    }
}

// The map's centre under the pin, not the device's position, since the user pans the map to
// choose.
Coordinate TKLocationPickerViewController::currentLocationCoordinate2D() {
    return dataSource->mapViewCenter();
}

std::string TKLocationPickerViewController::currentLocationName() {
    // The ticked place's title is used only when the index is inside pois and the data source
    // gives a title. Otherwise the coordinate is written as text, e.g. "经度:116.400000
    // 纬度:39.900000" (six decimals from %lf).
    if (currentSelectedPoi >= 0 && currentSelectedPoi < static_cast<std::int32_t>(pois.size()))
        if (auto name = dataSource->titleOfPlaceMark(pois[static_cast<std::size_t>(currentSelectedPoi)])) return *name;
    Coordinate at = currentLocationCoordinate2D();
    char text[96];
    std::snprintf(text, sizeof text, "经度:%lf 纬度:%lf", at.longitude, at.latitude);
    return text;
}

std::shared_ptr<Image> TKLocationPickerViewController::currentMapScreenShot() {
    return dataSource->mapViewScreenShot();
}

void TKLocationPickerViewController::onFinishButtonClicked() {
    // With no delegate still alive, the tap does nothing.
    auto listener = delegate.lock();
    if (!listener) return;
    listener->locationPicker(*this, currentLocationCoordinate2D(), currentLocationName(), currentMapScreenShot());
}

void TKLocationPickerViewController::loadMorePoi() {
    // The footer shows the spinner; the answer arrives later in onPoiSearchResult.
    setBusyIndicator(true, false);
    dataSource->beginFetchPoisOfCurrentLocation();
}

void TKLocationPickerViewController::onPoiSearchResult(const std::vector<Placemark>& placemarks,
                                                       bool clearPreviousResult, bool hasMore,
                                                       const std::optional<std::string>&) {
    // A clearing result resets the tick to row 0, so the first new place is ticked. The error
    // argument is not read.
    if (clearPreviousResult) {
        pois.clear();
        currentSelectedPoi = 0;
    }
    pois.insert(pois.end(), placemarks.begin(), placemarks.end());
    if (tableView) tableView->reloadData();
    // The footer is removed once no more results are expected. Otherwise it shows "更多" again.
    // Before the table exists, results still accumulate in pois.
    if (tableView) setBusyIndicator(false, !hasMore);
}

void TKLocationPickerViewController::setBusyIndicator(bool busy, bool hidden) {
    // hidden detaches the footer entirely and busy is then ignored. Otherwise the footer is
    // attached only if it is not already in place, and busy swaps the label for the spinner.
    if (hidden) {
        tableView->setTableFooterView(nullptr);
        return;
    }
    if (tableView->tableFooterView() != tableViewFooterView) tableView->setTableFooterView(tableViewFooterView);
    moreLabel->hidden = busy;
    busyIndicator->hidden = !busy;
}

// A single flat list; the section is ignored.
int TKLocationPickerViewController::numberOfRows(TableView&, int) {
    return static_cast<int>(pois.size());
}

std::shared_ptr<TableViewCell> TKLocationPickerViewController::cellForRow(TableView& table, IndexPath indexPath) {
    auto cell = table.dequeueReusableCell("LocationCell");
    if (!cell) cell = std::make_shared<TableViewCell>(CellStyle::Default, "LocationCell");
    auto row = static_cast<std::size_t>(indexPath.row);
    // Rows past the end of pois, or places with no title, show an empty label.
    cell->textLabel()->text = row < pois.size() ? dataSource->titleOfPlaceMark(pois[row]).value_or("") : "";
    cell->textLabel()->adjustsFontSizeToFitWidth = true;
    // The checkmark follows currentSelectedPoi, so reloading the table moves it.
    cell->accessoryType = indexPath.row == currentSelectedPoi ? CellAccessory::Checkmark : CellAccessory::None;
    return cell;
}

void TKLocationPickerViewController::didSelectRow(TableView& table, IndexPath indexPath) {
    auto row = static_cast<std::size_t>(indexPath.row);
    // Taps beyond pois are ignored. The data source is told of the choice, and the whole table is
    // reloaded to move the checkmark.
    if (row >= pois.size()) return;
    dataSource->userSelectPlaceMark(pois[row]);
    currentSelectedPoi = indexPath.row;
    table.reloadData();
}

void TKLocationPickerViewController::askForMoreNearTheEnd(ScrollView& scrollView) {
    // Distance left to the bottom of the content. E.g. content 1000, offset 700 and height 280
    // leave 20, under 30, so a fetch starts without the spinner.
    double left = scrollView.contentSize.height - scrollView.contentOffset().y - scrollView.frame().height();
    if (left < 30) dataSource->beginFetchPoisOfCurrentLocation();
}

void TKLocationPickerViewController::scrollViewDidEndScrollingAnimation(ScrollView& scrollView) {
    askForMoreNearTheEnd(scrollView);
}

void TKLocationPickerViewController::scrollViewDidEndDecelerating(ScrollView& scrollView) {
    double left = scrollView.contentSize.height - scrollView.contentOffset().y - scrollView.frame().height();
    if (left >= 30) return;
    // Same 30-point test as askForMoreNearTheEnd. The spinner is shown only while the footer is
    // attached, but the fetch starts either way.
    if (tableView->tableFooterView()) setBusyIndicator(true, false);
    dataSource->beginFetchPoisOfCurrentLocation();
}
