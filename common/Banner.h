// Picture banners: Banner (the shop's merchant banners of
// "FINDMERCHANTBANNERS") with its reply model BannerResult, and Advertising
// (the Home banner ads that come with each child of the login reply) with
// ADResult, a reply model of the same shape.
//
// Every field is the server's text as sent; a missing key reads as "" and a
// number as its decimal text. The type fields decide what a tap opens:
// "L" a linked page, "R" rich text, and for ads also "K" a linked page that
// receives the parent's identity; any other value is only a picture.
//
// Thread contract: plain records, built and read on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ModelFields.h"
#include "platform/JsonFwd.h"

class Banner {
public:
    static std::shared_ptr<Banner> bannerWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<Banner> fields();

    std::string imgUrl;
    std::string content;
    std::string createTime;
    std::string title;
    std::string sort;
    std::string bannerUrl;
    std::string bannerCode;
    std::string bannerId;
    std::string bannerType;
    std::string isvalid;
};

class Advertising {
public:
    static std::shared_ptr<Advertising> advertisingWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<Advertising> fields();

    std::string imgUrl;
    std::string content;
    std::string createTime;
    std::string title;
    std::string adId;
    std::string adCode;
    std::string type;
    std::string adUrl;
    std::string isvalid;
};

// `banners` is set only when "RETURN_CODE" is "00" and "RESULT" is a list
// (one banner per object element, in order); otherwise it stays absent.
class BannerResult {
public:
    static std::shared_ptr<BannerResult> bannerResultWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<BannerResult> fields();

    std::string returnCode;
    std::string returnMsg;
    std::optional<std::vector<std::shared_ptr<Banner>>> banners;
};

// As BannerResult, with ads.
class ADResult {
public:
    static std::shared_ptr<ADResult> ADResultWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<ADResult> fields();

    std::string returnCode;
    std::string returnMsg;
    std::optional<std::vector<std::shared_ptr<Advertising>>> ads;
};
