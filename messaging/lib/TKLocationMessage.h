// A location message ("TK:LBSMsg", stored and counted as unread).
// Body: {"longitude", "latitude" (numbers), "poi": place name, "content":
// base64 of the map thumbnail as JPEG quality 0.3 ("" without one),
// "extra"}. Its base64 decoding skips white space.
// Thread contract: a plain value; one thread at a time.
#pragma once

#include "messaging/lib/TKMessageContent.h"
#include "platform/Image.h"

struct TKLocationCoordinate {
    double latitude = 0;
    double longitude = 0;
};

class TKLocationMessage : public TKMessageContent {
public:
    TK_CONTENT_CLASS_DECLARE()

    using ImagePtr = std::shared_ptr<const platform::Image>;

    // The snapshot is fitted into 360 x 270 points; without a place name the
    // name is "<longitude> <latitude>" with six decimals each.
    static std::shared_ptr<TKLocationMessage> messageWithLocationImage(ImagePtr image, TKLocationCoordinate location,
                                                                       std::optional<std::string> locationName);

    TKData encode() const override;
    void decodeWithData(const TKData& data) override;
    // "location info (<longitude>, <latitude>)", for logs.
    std::string description() const;

    TKLocationCoordinate location;
    std::optional<std::string> locationName;
    ImagePtr thumbnailImage;
    std::optional<std::string> extra;
};
