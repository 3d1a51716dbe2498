/*
 * Turns the server's JSON replies for school activities, their entries and the parenting-garden
 * articles into shared records. Each item type hands readFields its table of reply keys and
 * members. Each reply type does the same for "RETURN_CODE" and "RETURN_MSG" and, only when the
 * code is "00", decodes the array nested under "RESULT" into a vector of item records, each
 * through the item's own WithDict function. Any other code returns the reply with its list left
 * empty.
 */
#include "schoollife/ActivityModels.h"

#include "common/ModelDecoding.h"
#include "platform/Json.h"

using platform::Json;

namespace {
// Pairs each reply key with the member it feeds. haEnroll is an integer member while the rest are
// strings, so the table mixes member types. Spellings such as "creater" and "haEnroll" are the
// keys looked for and must match the reply exactly.
const ModelField<Activity> kActivityFields[] = {
    {"counts", &Activity::counts},
    {"createTime", &Activity::createTime},
    {"isEnd", &Activity::isEnd},
    {"splendorTitle", &Activity::splendorTitle},
    {"isStart", &Activity::isStart},
    {"haEnroll", &Activity::haEnroll},
    {"creater", &Activity::creater},
    {"type", &Activity::type},
    {"endTime", &Activity::endTime},
    {"schCode", &Activity::schCode},
    {"isEnroll", &Activity::isEnroll},
    {"isvalid", &Activity::isvalid},
    {"splendorDesc", &Activity::splendorDesc},
    {"startTime", &Activity::startTime},
    {"splendorCode", &Activity::splendorCode},
    {"splendorId", &Activity::splendorId},
    {"splendorImg", &Activity::splendorImg},
};
// Only the code and message of the reply envelope come from this table; the list under "RESULT" is
// decoded by hand in activityResultWithDict.
const ModelField<ActivityResult> kActivityResultFields[] = {
    {"RETURN_CODE", &ActivityResult::returnCode},
    {"RETURN_MSG", &ActivityResult::returnMsg},
};
// Here counts is the integer member, unlike Activity, where counts is text.
const ModelField<CheckEnroll> kCheckEnrollFields[] = {
    {"createTime", &CheckEnroll::createTime},
    {"enrollName", &CheckEnroll::enrollName},
    {"enrollImg", &CheckEnroll::enrollImg},
    {"splEnrollId", &CheckEnroll::splEnrollId},
    {"splendorCode", &CheckEnroll::splendorCode},
    {"enrollDesc", &CheckEnroll::enrollDesc},
    {"enrollCode", &CheckEnroll::enrollCode},
    {"creater", &CheckEnroll::creater},
    {"createrType", &CheckEnroll::createrType},
    {"isvalid", &CheckEnroll::isvalid},
    {"counts", &CheckEnroll::counts},
};
const ModelField<CheckEnrollResult> kCheckEnrollResultFields[] = {
    {"RETURN_CODE", &CheckEnrollResult::returnCode},
    {"RETURN_MSG", &CheckEnrollResult::returnMsg},
};
const ModelField<Home_sch_inactive> kHomeSchFields[] = {
    {"createTime", &Home_sch_inactive::createTime},
    {"homelandTitle", &Home_sch_inactive::homelandTitle},
    {"homelandContent", &Home_sch_inactive::homelandContent},
    {"createName", &Home_sch_inactive::createName},
};
const ModelField<Home_sch_inactiveResult> kHomeSchResultFields[] = {
    {"RETURN_CODE", &Home_sch_inactiveResult::returnCode},
    {"RETURN_MSG", &Home_sch_inactiveResult::returnMsg},
};
}  // namespace

FieldTable<Activity> Activity::fields() {
    return kActivityFields;
}
// A fresh record is returned even when dict carries none of the keys, so the pointer handed to
// decodeObjects is always non-null.
std::shared_ptr<Activity> Activity::activityWithDict(const Json& dict) {
    auto a = std::make_shared<Activity>();
    readFields(*a, dict);
    return a;
}

FieldTable<ActivityResult> ActivityResult::fields() {
    return kActivityResultFields;
}
std::shared_ptr<ActivityResult> ActivityResult::activityResultWithDict(const Json& dict) {
    auto r = std::make_shared<ActivityResult>();
    readFields(*r, dict);
    // The comparison is exact text, so a code of "0" or "01" leaves activities as the empty vector
    // the record was built with.
    if (r->returnCode == "00")
        r->activities =
            decodeObjects(platform::jArray(platform::jObject(dict, "RESULT"), "splendors"), Activity::activityWithDict);
    return r;
}

FieldTable<CheckEnroll> CheckEnroll::fields() {
    return kCheckEnrollFields;
}
std::shared_ptr<CheckEnroll> CheckEnroll::checkEnrollWithDict(const Json& dict) {
    auto e = std::make_shared<CheckEnroll>();
    readFields(*e, dict);
    return e;
}

FieldTable<CheckEnrollResult> CheckEnrollResult::fields() {
    return kCheckEnrollResultFields;
}
std::shared_ptr<CheckEnrollResult> CheckEnrollResult::checkEnrollResultWithDict(const Json& dict) {
    auto r = std::make_shared<CheckEnrollResult>();
    readFields(*r, dict);
    // Returning early leaves isVote and voteCode as empty strings, not "false", so a failed reply
    // reads as no vote to anyone testing isVote against "true".
    if (r->returnCode != "00") return r;
    // "RESULT" is read once here, and the vote fields and the "enrolls" array all come from it.
    const Json& result = platform::jObject(dict, "RESULT");
    r->isVote = platform::jString(result, "isVote");
    r->voteCode = platform::jString(result, "voteCode");
    r->checkEnrolls = decodeObjects(platform::jArray(result, "enrolls"), CheckEnroll::checkEnrollWithDict);
    return r;
}

FieldTable<Home_sch_inactive> Home_sch_inactive::fields() {
    return kHomeSchFields;
}
std::shared_ptr<Home_sch_inactive> Home_sch_inactive::Home_sch_inactiveWithDict(const Json& dict) {
    auto h = std::make_shared<Home_sch_inactive>();
    readFields(*h, dict);
    return h;
}

FieldTable<Home_sch_inactiveResult> Home_sch_inactiveResult::fields() {
    return kHomeSchResultFields;
}
std::shared_ptr<Home_sch_inactiveResult> Home_sch_inactiveResult::Home_sch_inactiveResultWithDict(const Json& dict) {
    auto r = std::make_shared<Home_sch_inactiveResult>();
    readFields(*r, dict);
    // The articles sit under "RESULT" → "pg", and the same "00" rule as the other replies applies.
    if (r->returnCode == "00")
        r->home_schs = decodeObjects(platform::jArray(platform::jObject(dict, "RESULT"), "pg"),
                                     Home_sch_inactive::Home_sch_inactiveWithDict);
    return r;
}
