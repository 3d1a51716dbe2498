// Fuzzes the reply models of the application server: arbitrary text parsed
// by the platform's JSON parser and handed to every model's factory (login
// result and its parts, banners and advertising, notices, classes, school
// pages, teachers, version result).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/Banner.h"
#include "common/ClassNotice.h"
#include "common/Classes.h"
#include "common/HomeNotice.h"
#include "common/LogInResult.h"
#include "common/SchoolMien.h"
#include "common/SchoolPost.h"
#include "common/Teacher.h"
#include "common/VersionResult.h"
#include "platform/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto json = platform::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!json) return 0;
    const platform::Json& dict = *json;
    LogInResult::loginResultWithDict(dict);
    ResultContent::ResultContentWithDict(dict);
    Parent::parentWithDict(dict);
    School::schoolWithDict(dict);
    Student::studentWithDict(dict);
    Banner::bannerWithDict(dict);
    Advertising::advertisingWithDict(dict);
    BannerResult::bannerResultWithDict(dict);
    ADResult::ADResultWithDict(dict);
    ClassNotice::classNoticeWithDict(dict);
    Classes::classesWithDict(dict);
    HomeNotice::homeNoticeWithDict(dict);
    HomeNoticeResult::homeNoticeResultWithDict(dict);
    SchoolMien::schoolMienWithDict(dict);
    SchoolPost::schoolPostWithDict(dict);
    Teacher::teacherWithDict(dict);
    VersionResult::VersionResultWithDict(dict);
    return 0;
}
