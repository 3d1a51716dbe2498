#include "common/LogInResult.h"

#include "common/Banner.h"
#include "common/Classes.h"
#include "common/HomeNotice.h"
#include "common/ModelDecoding.h"
#include "common/Teacher.h"

using platform::jString;

namespace {

// The object under `key`, or nothing when the key is missing, null, the
// empty text or not an object.
const platform::Json* nestedObject(const platform::Json& dict, const char* key) {
    if (!dict.is_object()) return nullptr;
    auto it = dict.find(key);
    return (it != dict.end() && it->is_object()) ? &*it : nullptr;
}

}  // namespace

std::shared_ptr<Parent> Parent::parentWithDict(const platform::Json& dict) {
    auto p = std::make_shared<Parent>();
    p->parentId = platform::jInt(dict, "parentId");
    p->createTime = jString(dict, "createTime");
    p->mobilePhone = jString(dict, "mobilePhone");
    p->token = jString(dict, "token");
    p->relation = jString(dict, "relation");
    p->headPhoto = jString(dict, "headPhoto");
    p->parentName = jString(dict, "parentName");
    p->geClientId = jString(dict, "geClientId");
    p->parentCode = jString(dict, "parentCode");
    p->email = jString(dict, "email");
    p->address = jString(dict, "address");
    p->birthday = jString(dict, "birthday");
    p->idiograph = jString(dict, "idiograph");
    p->penny = jString(dict, "penny");
    p->cityCode = jString(dict, "cityCode");
    return p;
}

std::shared_ptr<School> School::schoolWithDict(const platform::Json& dict) {
    auto s = std::make_shared<School>();
    s->schCode = jString(dict, "schCode");
    s->schoolName = jString(dict, "schoolName");
    s->createTime = jString(dict, "createTime");
    s->logo = jString(dict, "logo");
    s->city = jString(dict, "city");
    s->county = jString(dict, "county");
    s->contacts = jString(dict, "contacts");
    s->contactsPhone = jString(dict, "contactsPhone");
    s->address = jString(dict, "address");
    s->province = jString(dict, "province");
    s->orgCode = jString(dict, "orgCode");
    s->schType = jString(dict, "schType");
    s->parentCode = jString(dict, "parentCode");
    s->cityCode = jString(dict, "cityCode");
    return s;
}

std::shared_ptr<Student> Student::studentWithDict(const platform::Json& dict) {
    auto s = std::make_shared<Student>();
    s->stuCode = jString(dict, "stuCode");
    s->stuName = jString(dict, "stuName");
    s->birthday = jString(dict, "birthday");
    s->createTime = jString(dict, "createTime");
    s->sex = jString(dict, "sex");
    s->classCode = jString(dict, "classCode");
    s->homeWorkTime = jString(dict, "homeWorkTime");
    s->schoolMienTime = jString(dict, "schoolMienTime");
    s->classPostTime = jString(dict, "classPostTime");
    s->noticeTime = jString(dict, "noticeTime");
    s->examResultTime = jString(dict, "examResultTime");
    s->payProjectTime = jString(dict, "payProjectTime");
    s->classLogTime = jString(dict, "classLogTime");
    s->teachPlanTime = jString(dict, "teachPlanTime");
    s->homelandTime = jString(dict, "homelandTime");
    s->headImg = jString(dict, "headImg");
    s->questNewTime = jString(dict, "questNewTime");

    if (const auto* v = nestedObject(dict, "school")) s->school = School::schoolWithDict(*v);
    if (const auto* v = nestedObject(dict, "classes")) s->classes = Classes::classesWithDict(*v);
    if (const auto* v = nestedObject(dict, "teaher")) s->teacher = Teacher::teacherWithDict(*v);

    s->homeNotices = decodeObjects(platform::jArray(dict, "notices"), HomeNotice::homeNoticeWithDict);
    s->ads = decodeObjects(platform::jArray(dict, "banners"), Advertising::advertisingWithDict);
    s->isMark = false;
    return s;
}

std::shared_ptr<ResultContent> ResultContent::ResultContentWithDict(const platform::Json& dict) {
    auto r = std::make_shared<ResultContent>();
    r->parent = Parent::parentWithDict(platform::jObject(dict, "parent"));
    r->userType = jString(dict, "userType");
    r->students = decodeObjects(platform::jArray(dict, "students"), Student::studentWithDict);
    return r;
}

std::shared_ptr<LogInResult> LogInResult::loginResultWithDict(const platform::Json& dict) {
    auto r = std::make_shared<LogInResult>();
    r->returnCode = jString(dict, "RETURN_CODE");
    r->returnMsg = jString(dict, "RETURN_MSG");
    if (r->returnMsg == "操作成功") r->result = ResultContent::ResultContentWithDict(platform::jObject(dict, "RESULT"));
    return r;
}
