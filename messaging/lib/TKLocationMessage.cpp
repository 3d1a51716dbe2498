/*
 * Builds and serialises location message contents. A message holds a coordinate, a place name and
 * a map thumbnail scaled from a picture. encode writes these as JSON fields, and decodeWithData
 * reads them back.
 */
#include "messaging/lib/TKLocationMessage.h"

#include <cstdio>

#include "messaging/lib/TKUtilities.h"
#include "messaging/lib/detail/ContentJson.h"
#include "platform/Json.h"

TK_CONTENT_CLASS_DEFINE(TKLocationMessage, "TK:LBSMsg", TKPersistentStore | TKPersistentCount)

namespace {
constexpr platform::Size kMapThumbnailSize{360, 270};

// Formats two doubles into a 128-byte buffer, so output longer than 127 characters is cut off by
// snprintf.
std::string twoNumbers(const char* format, double a, double b) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}
}  // namespace

std::shared_ptr<TKLocationMessage> TKLocationMessage::messageWithLocationImage(
    ImagePtr image, TKLocationCoordinate location, std::optional<std::string> locationName) {
    auto message = std::make_shared<TKLocationMessage>();
    message->thumbnailImage = TKUtilities::imageByScalingAndCropSize(image, kMapThumbnailSize);
    message->location = location;
    // Without a name, the coordinates become the name, longitude first, with six decimals. For
    // example, 116.4 and 39.9 give "116.400000 39.900000".
    message->locationName =
        locationName ? std::move(locationName) : twoNumbers("%lf %lf", location.longitude, location.latitude);
    return message;
}

TKData TKLocationMessage::encode() const {
    platform::Json body = platform::Json::object();
    body["longitude"] = location.longitude;
    body["latitude"] = location.latitude;
    tkdetail::putText(body, "poi", locationName);
    body["content"] = tkdetail::thumbnailText(thumbnailImage);
    tkdetail::putText(body, "extra", extra);
    return platform::toJsonText(body);
}

void TKLocationMessage::decodeWithData(const TKData& data) {
    auto body = tkdetail::parseBody(data);
    // A body that fails to parse leaves every field unchanged.
    if (!body) return;
    location.longitude = platform::jDouble(*body, "longitude");
    location.latitude = platform::jDouble(*body, "latitude");
    locationName = platform::jOptString(*body, "poi");
    // Cleared first, so absent or undecodable content leaves no thumbnail instead of a stale one.
    thumbnailImage = nullptr;
    if (auto jpeg = TKUtilities::dataWithBase64EncodedString(platform::jString(*body, "content"))) {
        thumbnailImage = tkdetail::receivedThumbnail(*jpeg, kMapThumbnailSize);
    }
    extra = platform::jOptString(*body, "extra");
}

std::string TKLocationMessage::description() const {
    // Longitude comes first here too. For example, 116.4 and 39.9 give "location info (116.400000,
    // 39.900000)".
    return twoNumbers("location info (%f, %f)", location.longitude, location.latitude);
}
