/*
 * Builds banner and advertising records from JSON objects. Each type's static field table maps
 * reply keys to members, and readFields copies them. BannerResult and ADResult read their return
 * code and message first; resultList then decides from that code whether the "RESULT" list is
 * decoded into banners or ads.
 */
#include "common/Banner.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"

namespace {
// The table has static storage duration, so the FieldTable that fields() returns stays valid for
// the whole program.
const ModelField<Banner> kBannerFields[] = {
    {"imgUrl", &Banner::imgUrl},         {"content", &Banner::content},   {"createTime", &Banner::createTime},
    {"title", &Banner::title},           {"sort", &Banner::sort},         {"bannerUrl", &Banner::bannerUrl},
    {"bannerCode", &Banner::bannerCode}, {"bannerId", &Banner::bannerId}, {"bannerType", &Banner::bannerType},
    {"isvalid", &Banner::isvalid},
};
}  // namespace

FieldTable<Banner> Banner::fields() {
    return kBannerFields;
}

std::shared_ptr<Banner> Banner::bannerWithDict(const platform::Json& dict) {
    auto b = std::make_shared<Banner>();
    readFields(*b, dict);
    return b;
}

namespace {
const ModelField<Advertising> kAdvertisingFields[] = {
    {"imgUrl", &Advertising::imgUrl}, {"content", &Advertising::content}, {"createTime", &Advertising::createTime},
    {"title", &Advertising::title},   {"adId", &Advertising::adId},       {"adCode", &Advertising::adCode},
    {"type", &Advertising::type},     {"adUrl", &Advertising::adUrl},     {"isvalid", &Advertising::isvalid},
};
}  // namespace

FieldTable<Advertising> Advertising::fields() {
    return kAdvertisingFields;
}

std::shared_ptr<Advertising> Advertising::advertisingWithDict(const platform::Json& dict) {
    auto a = std::make_shared<Advertising>();
    readFields(*a, dict);
    return a;
}

namespace {
// The list under "RESULT" of a "00" reply; nothing for any other reply.
const platform::Json* resultList(const std::string& returnCode, const platform::Json& dict) {
    // The list is decoded only for "00" in an object with an array under "RESULT"; in every other
    // case the optional list stays empty.
    if (returnCode != "00" || !dict.is_object()) return nullptr;
    auto it = dict.find("RESULT");
    return (it != dict.end() && it->is_array()) ? &*it : nullptr;
}
}  // namespace

namespace {
const ModelField<BannerResult> kBannerResultFields[] = {
    {"RETURN_CODE", &BannerResult::returnCode},
    {"RETURN_MSG", &BannerResult::returnMsg},
};
}  // namespace

FieldTable<BannerResult> BannerResult::fields() {
    return kBannerResultFields;
}

std::shared_ptr<BannerResult> BannerResult::bannerResultWithDict(const platform::Json& dict) {
    auto r = std::make_shared<BannerResult>();
    readFields(*r, dict);
    // returnCode must be read before this line, because resultList checks it.
    if (const auto* list = resultList(r->returnCode, dict)) r->banners = decodeObjects(*list, Banner::bannerWithDict);
    return r;
}

namespace {
const ModelField<ADResult> kADResultFields[] = {
    {"RETURN_CODE", &ADResult::returnCode},
    {"RETURN_MSG", &ADResult::returnMsg},
};
}  // namespace

FieldTable<ADResult> ADResult::fields() {
    return kADResultFields;
}

std::shared_ptr<ADResult> ADResult::ADResultWithDict(const platform::Json& dict) {
    auto r = std::make_shared<ADResult>();
    readFields(*r, dict);
    if (const auto* list = resultList(r->returnCode, dict))
        r->ads = decodeObjects(*list, Advertising::advertisingWithDict);
    return r;
}
