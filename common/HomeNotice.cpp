/*
 * Decodes three notice records from JSON through tables: each record's static array pairs wire
 * keys with members, fields() exposes the array, and readFields fills a record from it. A
 * HomeNotice also measures its title and text against the current screen width right after
 * decoding. A HomeNoticeResult decodes its notices list only when its return code is "00".
 */
#include "common/HomeNotice.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"
#include "platform/Screen.h"
#include "platform/TextMetrics.h"

namespace {
// Each entry pairs a wire key with the member it fills.
const ModelField<HomeNotice> kHomeNoticeFields[] = {
    {"createTime", &HomeNotice::createTime}, {"noticeCode", &HomeNotice::noticeCode}, {"type", &HomeNotice::type},
    {"schCode", &HomeNotice::schCode},       {"isvalid", &HomeNotice::isvalid},       {"content", &HomeNotice::content},
    {"noticeId", &HomeNotice::noticeId},     {"title", &HomeNotice::title},           {"tchCode", &HomeNotice::tchCode},
    {"objCode", &HomeNotice::objCode},       {"classCode", &HomeNotice::classCode},   {"writer", &HomeNotice::writer},
    {"noticeType", &HomeNotice::noticeType},
};
}  // namespace

FieldTable<HomeNotice> HomeNotice::fields() {
    return kHomeNoticeFields;
}

std::shared_ptr<HomeNotice> HomeNotice::homeNoticeWithDict(const platform::Json& dict) {
    auto n = std::make_shared<HomeNotice>();
    readFields(*n, dict);
    n->computeSize();
    return n;
}

void HomeNotice::computeSize() {
    // The width is read when the notice is decoded, so the sizes follow the screen as it was then.
    // On a screen 375 points wide, the title wraps within 305 points and the text within 325.
    const double w = platform::Screen::bounds().width();
    titleSize =
        platform::measureText(title, platform::Font::system(15), {w - 70, 10000}, platform::LineBreakMode::CharWrap);
    contentSize =
        platform::measureText(content, platform::Font::system(14), {w - 50, 10000}, platform::LineBreakMode::CharWrap);
}

namespace {
const ModelField<StripNotice> kStripNoticeFields[] = {
    {"noticeCode", &StripNotice::noticeCode},
    {"content", &StripNotice::content},
    {"createTime", &StripNotice::createTime},
};
}  // namespace

FieldTable<StripNotice> StripNotice::fields() {
    return kStripNoticeFields;
}

// Returned by value and never measured, unlike a notice built by homeNoticeWithDict.
StripNotice StripNotice::stripNoticeWithDict(const platform::Json& dict) {
    StripNotice n;
    readFields(n, dict);
    return n;
}

namespace {
const ModelField<HomeNoticeResult> kHomeNoticeResultFields[] = {
    {"RETURN_CODE", &HomeNoticeResult::returnCode},
    {"RETURN_MSG", &HomeNoticeResult::returnMsg},
};
}  // namespace

FieldTable<HomeNoticeResult> HomeNoticeResult::fields() {
    return kHomeNoticeResultFields;
}

std::shared_ptr<HomeNoticeResult> HomeNoticeResult::homeNoticeResultWithDict(const platform::Json& dict) {
    auto r = std::make_shared<HomeNoticeResult>();
    readFields(*r, dict);
    // Only the exact text "00" counts. Any other code leaves notices as nullopt, which is distinct
    // from an empty list.
    if (r->returnCode == "00") {
        r->notices = decodeObjects(platform::jArray(dict, "RESULT"), HomeNotice::homeNoticeWithDict);
    }
    return r;
}
