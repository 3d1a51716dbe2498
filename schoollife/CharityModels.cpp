/*
 * Turns server JSON into shared records. Each record type lists key-to-member pairs that
 * readFields copies, and each reply type reads its code and message the same way. A reply goes on
 * into "RESULT" only when the code is "00", and it decodes lists item by item with the item type's
 * own builder. Details and diary entries measure their display texts once, at the screen width
 * less 30, so rows can be sized from stored values. Two free functions turn a pairing state into
 * its caption and its badge name.
 */
#include "schoollife/CharityModels.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"
#include "platform/Screen.h"
#include "platform/TextMetrics.h"

using platform::Json;

namespace {
// Each entry pairs a JSON key with the member that readFields fills from it.
const ModelField<LoveAssist> kLoveAssistFields[] = {
    {"assistImg", &LoveAssist::assistImg},
    {"createTime", &LoveAssist::createTime},
    {"birthday", &LoveAssist::birthday},
    {"contactPhone", &LoveAssist::contactPhone},
    {"sex", &LoveAssist::sex},
    {"schoolName", &LoveAssist::schoolName},
    {"studentName", &LoveAssist::studentName},
    {"pairingState", &LoveAssist::pairingState},
    {"className", &LoveAssist::className},
    {"assistCode", &LoveAssist::assistCode},
    {"nation", &LoveAssist::nation},
};
// Reply tables hold only the code and the message; everything under "RESULT" is read by hand in
// the builder.
const ModelField<LoveAssistResult> kLoveAssistResultFields[] = {
    {"RETURN_CODE", &LoveAssistResult::returnCode},
    {"RETURN_MSG", &LoveAssistResult::returnMsg},
};
const ModelField<FamilyMember> kFamilyMemberFields[] = {
    {"relation", &FamilyMember::relation},
    {"name", &FamilyMember::name},
    {"vocation", &FamilyMember::vocation},
};
using LPR = LovePersonalResult;
const ModelField<LPR> kLovePersonalResultFields[] = {
    {"createTime", &LPR::createTime},
    {"birthday", &LPR::birthday},
    {"assistImg", &LPR::assistImg},
    {"sex", &LPR::sex},
    {"proposerCondition", &LPR::proposerCondition},
    {"pairingTime", &LPR::pairingTime},
    {"schoolAdvice", &LPR::schoolAdvice},
    {"pairingState", &LPR::pairingState},
    {"proposerCode", &LPR::proposerCode},
    {"assistId", &LPR::assistId},
    {"assistCode", &LPR::assistCode},
    {"nation", &LPR::nation},
    {"isvalid", &LPR::isvalid},
    {"proposerAdress", &LPR::proposerAdress},
    {"proposerType", &LPR::proposerType},
    {"proposerName", &LPR::proposerName},
    {"proposerIncome", &LPR::proposerIncome},
    {"studentName", &LPR::studentName},
    {"proposerPhone", &LPR::proposerPhone},
    {"familyConditions", &LPR::familyConditions},
    {"isShow", &LPR::isShow},
    {"schoolName", &LPR::schoolName},
    {"familyAddress", &LPR::familyAddress},
    {"className", &LPR::className},
    {"idNo", &LPR::idNo},
    {"contactPhone", &LPR::contactPhone},
    {"transferWay", &LPR::transferWay},
};
const ModelField<LovePersonal> kLovePersonalFields[] = {
    {"RETURN_CODE", &LovePersonal::returnCode},
    {"RETURN_MSG", &LovePersonal::returnMsg},
};
const ModelField<LoveTrack> kLoveTrackFields[] = {
    {"createTime", &LoveTrack::createTime},     {"trackId", &LoveTrack::trackId},
    {"proposerType", &LoveTrack::proposerType}, {"trackNote", &LoveTrack::trackNote},
    {"trackCode", &LoveTrack::trackCode},       {"assistCode", &LoveTrack::assistCode},
    {"proposerCode", &LoveTrack::proposerCode}, {"isvalid", &LoveTrack::isvalid},
};
const ModelField<LoveTrackResult> kLoveTrackResultFields[] = {
    {"RETURN_CODE", &LoveTrackResult::returnCode},
    {"RETURN_MSG", &LoveTrackResult::returnMsg},
};

// The width is fixed and the height bound is 10000, so the returned height is what the text takes
// when broken at any character rather than at word boundaries.
platform::Size measured(const std::string& text, double size, double width) {
    return platform::measureText(text, platform::Font::system(size), {width, 10000}, platform::LineBreakMode::CharWrap);
}
}  // namespace

FieldTable<LoveAssist> LoveAssist::fields() {
    return kLoveAssistFields;
}
std::shared_ptr<LoveAssist> LoveAssist::loveAssistWithDict(const Json& dict) {
    auto a = std::make_shared<LoveAssist>();
    readFields(*a, dict);
    return a;
}

FieldTable<LoveAssistResult> LoveAssistResult::fields() {
    return kLoveAssistResultFields;
}
std::shared_ptr<LoveAssistResult> LoveAssistResult::loveAssistResultWithDict(const Json& dict) {
    auto r = std::make_shared<LoveAssistResult>();
    readFields(*r, dict);
    // On any other code the counts stay unset and the student list stays empty.
    if (r->returnCode != "00") return r;
    const Json& result = platform::jObject(dict, "RESULT");
    r->countN = platform::jOptString(result, "countN");
    r->countY = platform::jOptString(result, "countY");
    r->loveAssists = decodeObjects(platform::jArray(result, "loveAssists"), LoveAssist::loveAssistWithDict);
    return r;
}

FieldTable<FamilyMember> FamilyMember::fields() {
    return kFamilyMemberFields;
}
std::shared_ptr<FamilyMember> FamilyMember::familyMemberWithDict(const Json& dict) {
    auto m = std::make_shared<FamilyMember>();
    readFields(*m, dict);
    return m;
}

FieldTable<LovePersonalResult> LovePersonalResult::fields() {
    return kLovePersonalResultFields;
}
std::shared_ptr<LovePersonalResult> LovePersonalResult::lovePersonalResultWithDict(const Json& dict) {
    auto r = std::make_shared<LovePersonalResult>();
    readFields(*r, dict);
    // "familyMember" wins when it holds members; "familyMembers" counts only
    // as a list of objects, so no other value can reach the members block.
    auto members = decodeObjects(platform::jArray(dict, "familyMember"), FamilyMember::familyMemberWithDict);
    if (members.empty())
        members = decodeObjects(platform::jArray(dict, "familyMembers"), FamilyMember::familyMemberWithDict);
    r->familyMembers = std::move(members);
    // All five must be present, transferWay included; otherwise schSize, addressSize and IDSize
    // keep their default values.
    if (r->schoolName && r->className && r->familyAddress && r->idNo && r->transferWay) r->computeSize();
    return r;
}
void LovePersonalResult::computeSize() {
    // Each label is measured as drawn, prefix included. On a 375-point-wide screen the width is
    // 345, and school and class are joined with no space between them.
    const double w = platform::Screen::bounds().width() - 30;
    schSize = measured("学校年级：" + schoolName.value_or("") + className.value_or(""), 14, w);
    addressSize = measured("家庭住址：" + familyAddress.value_or(""), 14, w);
    IDSize = measured("身份证号：" + idNo.value_or(""), 14, w);
}

FieldTable<LovePersonal> LovePersonal::fields() {
    return kLovePersonalFields;
}
std::shared_ptr<LovePersonal> LovePersonal::lovePersonalWithDict(const Json& dict) {
    auto r = std::make_shared<LovePersonal>();
    readFields(*r, dict);
    if (r->returnCode != "00") return r;
    // The lookup runs only on an object, and result is filled only when "RESULT" is itself an
    // object, so any other shape leaves result null.
    auto result = dict.is_object() ? dict.find("RESULT") : dict.end();
    if (dict.is_object() && result != dict.end() && result->is_object())
        r->result = LovePersonalResult::lovePersonalResultWithDict(*result);
    return r;
}

FieldTable<LoveTrack> LoveTrack::fields() {
    return kLoveTrackFields;
}
std::shared_ptr<LoveTrack> LoveTrack::loveTrackWithDict(const Json& dict) {
    auto t = std::make_shared<LoveTrack>();
    readFields(*t, dict);
    const std::string images = platform::jString(dict, "showImgs");
    // "a.png,b.png" gives two images; an empty text skips the split and leaves showImages empty.
    if (!images.empty()) t->showImages = componentsSeparatedByString(images, ",");
    t->computeSize();
    return t;
}
void LoveTrack::computeSize() {
    // Measured in the font the row draws it in.
    contentSize = measured(trackNote, 16, platform::Screen::bounds().width() - 30);
}

FieldTable<LoveTrackResult> LoveTrackResult::fields() {
    return kLoveTrackResultFields;
}
std::shared_ptr<LoveTrackResult> LoveTrackResult::loveTrackResultWithDict(const Json& dict) {
    auto r = std::make_shared<LoveTrackResult>();
    readFields(*r, dict);
    // A refused reply returns with no tracks read.
    if (r->returnCode != "00") return r;
    r->tracks =
        decodeObjects(platform::jArray(platform::jObject(dict, "RESULT"), "loveTracks"), LoveTrack::loveTrackWithDict);
    return r;
}

// Only the exact "N" and "Y" get their own text; "I", an empty state and any other value all read
// 申请中.
std::string pairingStateText(const std::string& state) {
    if (state == "N") return "未结对";
    if (state == "Y") return "已结对";
    return "申请中";
}

// Uses the same three-way split as pairingStateText, so caption and badge agree for every state.
std::string pairingBadge(const std::string& state) {
    if (state == "N") return "爱的帮扶_N";
    if (state == "Y") return "爱的帮扶_Y";
    return "爱的帮扶_I";
}
