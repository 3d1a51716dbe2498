#include "common/Banner.h"

#include "common/ModelDecoding.h"

using platform::jString;

std::shared_ptr<Banner> Banner::bannerWithDict(const platform::Json& dict) {
    auto b = std::make_shared<Banner>();
    b->imgUrl = jString(dict, "imgUrl");
    b->content = jString(dict, "content");
    b->createTime = jString(dict, "createTime");
    b->title = jString(dict, "title");
    b->sort = jString(dict, "sort");
    b->bannerUrl = jString(dict, "bannerUrl");
    b->bannerCode = jString(dict, "bannerCode");
    b->bannerId = jString(dict, "bannerId");
    b->bannerType = jString(dict, "bannerType");
    b->isvalid = jString(dict, "isvalid");
    return b;
}

std::shared_ptr<Advertising> Advertising::advertisingWithDict(const platform::Json& dict) {
    auto a = std::make_shared<Advertising>();
    a->imgUrl = jString(dict, "imgUrl");
    a->content = jString(dict, "content");
    a->createTime = jString(dict, "createTime");
    a->title = jString(dict, "title");
    a->adId = jString(dict, "adId");
    a->adCode = jString(dict, "adCode");
    a->type = jString(dict, "type");
    a->adUrl = jString(dict, "adUrl");
    a->isvalid = jString(dict, "isvalid");
    return a;
}

namespace {
// The list under "RESULT" of a "00" reply; nothing for any other reply.
const platform::Json* resultList(const std::string& returnCode, const platform::Json& dict) {
    if (returnCode != "00" || !dict.is_object()) return nullptr;
    auto it = dict.find("RESULT");
    return (it != dict.end() && it->is_array()) ? &*it : nullptr;
}
}  // namespace

std::shared_ptr<BannerResult> BannerResult::bannerResultWithDict(const platform::Json& dict) {
    auto r = std::make_shared<BannerResult>();
    r->returnCode = jString(dict, "RETURN_CODE");
    r->returnMsg = jString(dict, "RETURN_MSG");
    if (const auto* list = resultList(r->returnCode, dict)) r->banners = decodeObjects(*list, Banner::bannerWithDict);
    return r;
}

std::shared_ptr<ADResult> ADResult::ADResultWithDict(const platform::Json& dict) {
    auto r = std::make_shared<ADResult>();
    r->returnCode = jString(dict, "RETURN_CODE");
    r->returnMsg = jString(dict, "RETURN_MSG");
    if (const auto* list = resultList(r->returnCode, dict))
        r->ads = decodeObjects(*list, Advertising::advertisingWithDict);
    return r;
}
