/*
 * Simulates location services over one process-wide state with no locking, shared by every manager
 * and geocoder. Managers enter it weakly when made, and the static test-side calls walk that list
 * to reach each live manager's delegate. Geocoding requests wait in a queue answered oldest first,
 * unless an answerer was set.
 */
#include "platform/services/Location.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>

#include "platform/RunLoop.h"

namespace platform {

namespace {

struct LocationState {
    AuthorizationStatus status = AuthorizationStatus::NotDetermined;
    int requests = 0;
    std::vector<std::weak_ptr<LocationManager>> managers;
    struct Request {
        Coordinate coordinate;
        Geocoder::Completion completion;
    };
    std::deque<Request> geocoding;
    std::function<std::vector<Placemark>(Coordinate)> answerer;
};

LocationState& state() {
    static LocationState s;
    return s;
}

template <typename F>
void eachManager(F f) {
    // Walking a copy keeps the loop valid when make() appends during a callback. A manager made
    // there is not visited in this pass, and expired entries are pruned afterwards.
    auto managers = state().managers;  // a delegate may make another manager
    for (auto& weak : managers)
        if (auto m = weak.lock()) f(*m);
    std::erase_if(state().managers, [](const auto& w) { return w.expired(); });
}

}  // namespace

// Haversine formula: two points one degree of latitude apart on one meridian give h ≈ 7.615e-5 and
// sqrt(h) ≈ 0.0087265, which comes to about 111195 m.
double distanceBetween(Coordinate a, Coordinate b) {
    constexpr double kEarthRadius = 6371000;
    auto rad = [](double d) { return d * std::numbers::pi / 180; };
    double dLat = rad(b.latitude - a.latitude), dLon = rad(b.longitude - a.longitude);
    double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
               std::cos(rad(a.latitude)) * std::cos(rad(b.latitude)) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

std::shared_ptr<LocationManager> LocationManager::make() {
    // The constructor is private, so std::make_shared cannot reach it. The list holds only a weak
    // pointer, so the caller's shared pointer alone keeps the manager alive.
    auto m = std::shared_ptr<LocationManager>(new LocationManager());
    state().managers.push_back(m);
    return m;
}

AuthorizationStatus LocationManager::authorizationStatus() {
    return state().status;
}

void LocationManager::requestWhenInUseAuthorization() {
    ++state().requests;
}

void LocationManager::setAuthorizationStatus(AuthorizationStatus status) {
    // Stored before notifying, so a delegate that reads authorizationStatus() sees the new value.
    state().status = status;
    eachManager([&](LocationManager& m) {
        if (auto d = m.delegate.lock()) d->didChangeAuthorizationStatus(m, status);
    });
}

void LocationManager::simulateLocation(Coordinate coordinate) {
    auto status = state().status;
    if (status != AuthorizationStatus::AuthorizedAlways && status != AuthorizationStatus::AuthorizedWhenInUse) return;
    Location location{coordinate};
    eachManager([&](LocationManager& m) {
        if (!m.updating_) return;
        // A negative filter reports every position, and the first position an updating manager
        // hears is always reported. With a 100 m filter, a point 50 m from the last reported one
        // is dropped and lastReported_ stays put, so slow drift is reported once it reaches 100 m
        // from that point.
        if (m.lastReported_ && m.distanceFilter >= 0 &&
            m.lastReported_->distanceFromLocation(location) < m.distanceFilter)
            return;
        m.lastReported_ = location;
        if (auto d = m.delegate.lock()) d->didUpdateLocations(m, {location});
    });
}

void LocationManager::simulateFailure(const std::string& error) {
    eachManager([&](LocationManager& m) {
        if (!m.updating_) return;
        if (auto d = m.delegate.lock()) d->didFailWithError(m, error);
    });
}

int LocationManager::authorizationRequests() {
    return state().requests;
}

void LocationManager::reset() {
    state().status = AuthorizationStatus::NotDetermined;
    state().requests = 0;
    // Managers held elsewhere survive but hear nothing more; the geocoder's queue and answerer are
    // untouched.
    state().managers.clear();
}

void Geocoder::reverseGeocodeLocation(const Location& location, Completion completion) {
    if (state().answerer) {
        auto answerer = state().answerer;
        // The answerer is copied now and run inside the posted task, so the completion never runs
        // within this call.
        postToMain([answerer, location, completion] {
            auto places = answerer(location.coordinate);
            if (completion) completion(places, std::nullopt);
        });
        return;
    }
    state().geocoding.push_back({location.coordinate, std::move(completion)});
}

std::vector<Coordinate> Geocoder::pendingRequests() {
    std::vector<Coordinate> out;
    for (auto& r : state().geocoding) out.push_back(r.coordinate);
    return out;
}

bool Geocoder::answerNext(const std::vector<Placemark>& placemarks) {
    if (state().geocoding.empty()) return false;
    auto request = std::move(state().geocoding.front());
    state().geocoding.pop_front();
    if (request.completion) request.completion(placemarks, std::nullopt);
    return true;
}

bool Geocoder::failNext(const std::string& error) {
    if (state().geocoding.empty()) return false;
    auto request = std::move(state().geocoding.front());
    state().geocoding.pop_front();
    if (request.completion) request.completion({}, error);
    return true;
}

void Geocoder::setAnswerer(std::function<std::vector<Placemark>(Coordinate)> answerer) {
    state().answerer = std::move(answerer);
}

void Geocoder::reset() {
    state().geocoding.clear();
    state().answerer = nullptr;
}

}  // namespace platform
