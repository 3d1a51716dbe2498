// Stand-ins for the location services: coordinates and distances, the
// location manager (authorisation, updates with a distance filter) and the
// reverse geocoder. Nothing is measured: a test (or the terminal front end)
// says where the device is (LocationManager::simulateLocation), decides the
// authorisation (setAuthorizationStatus) and answers geocoding requests
// (Geocoder::answerNext / failNext, or an answerer set beforehand).
// Coordinates are kept as given: western and southern ones are negative.
//
// Main thread only: answers reach the delegates and completions on the
// thread that delivers them, which is the main thread in the app and tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct Coordinate {
    double latitude = 0, longitude = 0;
    bool isValid() const { return latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180; }
    bool operator==(const Coordinate&) const = default;
};

// Great-circle distance in metres.
double distanceBetween(Coordinate a, Coordinate b);

struct Location {
    Coordinate coordinate;
    double horizontalAccuracy = 5;  // metres
    double distanceFromLocation(const Location& other) const { return distanceBetween(coordinate, other.coordinate); }
};

enum class AuthorizationStatus {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    AuthorizedAlways = 3,
    AuthorizedWhenInUse = 4
};

class LocationManager;

class LocationManagerDelegate {
public:
    virtual ~LocationManagerDelegate() = default;
    virtual void didUpdateLocations(LocationManager& manager, const std::vector<Location>& locations) {}
    virtual void didChangeAuthorizationStatus(LocationManager& manager, AuthorizationStatus status) {}
    virtual void didFailWithError(LocationManager& manager, const std::string& error) {}
};

class LocationManager {
public:
    static constexpr double kDistanceFilterNone = -1;
    static constexpr double kAccuracyKilometer = 1000;

    static std::shared_ptr<LocationManager> make();

    std::weak_ptr<LocationManagerDelegate> delegate;
    double desiredAccuracy = 0;
    double distanceFilter = kDistanceFilterNone;

    static AuthorizationStatus authorizationStatus();
    // Asks the user; the status changes when a test decides it.
    void requestWhenInUseAuthorization();
    void startUpdatingLocation() { updating_ = true; }
    void stopUpdatingLocation() { updating_ = false; }
    bool isUpdating() const { return updating_; }

    // Test side. The user decides: every manager's delegate hears the new
    // status.
    static void setAuthorizationStatus(AuthorizationStatus status);
    // The device is at `coordinate`: every updating manager hears it when
    // the app may use the location, unless it lies within the manager's
    // distance filter of the last location that manager reported.
    static void simulateLocation(Coordinate coordinate);
    static void simulateFailure(const std::string& error);
    static int authorizationRequests();
    static void reset();

private:
    LocationManager() = default;
    bool updating_ = false;
    std::optional<Location> lastReported_;
};

struct Placemark {
    std::string name;
    Location location;
    std::string locality;
    std::string thoroughfare;
};

class Geocoder {
public:
    using Completion =
        std::function<void(const std::vector<Placemark>& placemarks, const std::optional<std::string>& error)>;

    // Asks for the place names at `location`; the completion runs once the
    // test answers.
    void reverseGeocodeLocation(const Location& location, Completion completion);

    // Test side: the coordinates asked and not yet answered, oldest first.
    static std::vector<Coordinate> pendingRequests();
    // Answers the oldest request; false when none waits.
    static bool answerNext(const std::vector<Placemark>& placemarks);
    static bool failNext(const std::string& error);
    // Answers every later request on the main loop by itself (the terminal
    // front end); an empty function stops that.
    static void setAnswerer(std::function<std::vector<Placemark>(Coordinate)> answerer);
    static void reset();
};

}  // namespace platform
