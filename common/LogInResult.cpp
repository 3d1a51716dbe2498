/*
 * Decodes the login reply into a chain of records and builds, from the same field tables, the
 * keep-list that tells the parser which parts of the reply to retain. LogInResult reads its
 * envelope, then ResultContent when the message text matches. ResultContent builds the Parent and
 * the Students, and each Student adds its school, class, teacher, strip notices and banners. The
 * keep-list is assembled from the tables, so a key added to a table is kept by the parser with no
 * second edit; a nested key needs an entry in keptReply too.
 */
#include "common/LogInResult.h"

#include "common/Banner.h"
#include "common/Classes.h"
#include "common/HomeNotice.h"
#include "common/ModelDecoding.h"
#include "common/Teacher.h"
#include "platform/Json.h"

namespace {

// The object under `key`, or nothing when the key is missing, null, the
// empty text or not an object.
const platform::Json* nestedObject(const platform::Json& dict, const char* key) {
    if (!dict.is_object()) return nullptr;
    auto it = dict.find(key);
    return (it != dict.end() && it->is_object()) ? &*it : nullptr;
}

}  // namespace

namespace {
// parentId fills an int64 member while the other entries fill texts, so one table drives both
// kinds of target.
const ModelField<Parent> kParentFields[] = {
    {"parentId", &Parent::parentId},     {"createTime", &Parent::createTime}, {"mobilePhone", &Parent::mobilePhone},
    {"token", &Parent::token},           {"relation", &Parent::relation},     {"headPhoto", &Parent::headPhoto},
    {"parentName", &Parent::parentName}, {"geClientId", &Parent::geClientId}, {"parentCode", &Parent::parentCode},
    {"email", &Parent::email},           {"address", &Parent::address},       {"birthday", &Parent::birthday},
    {"idiograph", &Parent::idiograph},   {"penny", &Parent::penny},           {"cityCode", &Parent::cityCode},
};
}  // namespace

FieldTable<Parent> Parent::fields() {
    return kParentFields;
}

std::shared_ptr<Parent> Parent::parentWithDict(const platform::Json& dict) {
    auto p = std::make_shared<Parent>();
    readFields(*p, dict);
    return p;
}

namespace {
const ModelField<School> kSchoolFields[] = {
    {"schCode", &School::schCode},
    {"schoolName", &School::schoolName},
    {"createTime", &School::createTime},
    {"logo", &School::logo},
    {"city", &School::city},
    {"county", &School::county},
    {"contacts", &School::contacts},
    {"contactsPhone", &School::contactsPhone},
    {"address", &School::address},
    {"province", &School::province},
    {"orgCode", &School::orgCode},
    {"schType", &School::schType},
    {"parentCode", &School::parentCode},
    {"cityCode", &School::cityCode},
};
}  // namespace

FieldTable<School> School::fields() {
    return kSchoolFields;
}

std::shared_ptr<School> School::schoolWithDict(const platform::Json& dict) {
    auto s = std::make_shared<School>();
    readFields(*s, dict);
    return s;
}

namespace {
const ModelField<Student> kStudentFields[] = {
    {"stuCode", &Student::stuCode},
    {"stuName", &Student::stuName},
    {"birthday", &Student::birthday},
    {"createTime", &Student::createTime},
    {"sex", &Student::sex},
    {"classCode", &Student::classCode},
    {"homeWorkTime", &Student::homeWorkTime},
    {"schoolMienTime", &Student::schoolMienTime},
    {"classPostTime", &Student::classPostTime},
    {"noticeTime", &Student::noticeTime},
    {"examResultTime", &Student::examResultTime},
    {"payProjectTime", &Student::payProjectTime},
    {"classLogTime", &Student::classLogTime},
    {"teachPlanTime", &Student::teachPlanTime},
    {"homelandTime", &Student::homelandTime},
    {"headImg", &Student::headImg},
    {"questNewTime", &Student::questNewTime},
};
}  // namespace

FieldTable<Student> Student::fields() {
    return kStudentFields;
}

std::shared_ptr<Student> Student::studentWithDict(const platform::Json& dict) {
    auto s = std::make_shared<Student>();
    readFields(*s, dict);

    if (const auto* v = nestedObject(dict, "school")) s->school = School::schoolWithDict(*v);
    if (const auto* v = nestedObject(dict, "classes")) s->classes = Classes::classesWithDict(*v);
    // The key is "teaher" as sent; keptReply names the same key, so the parser retains it.
    if (const auto* v = nestedObject(dict, "teaher")) s->teacher = Teacher::teacherWithDict(*v);

    s->homeNotices = decodeObjects(platform::jArray(dict, "notices"), StripNotice::stripNoticeWithDict);
    s->ads = decodeObjects(platform::jArray(dict, "banners"), Advertising::advertisingWithDict);
    s->isMark = false;
    return s;
}

namespace {
const ModelField<ResultContent> kResultContentFields[] = {
    {"userType", &ResultContent::userType},
};
}  // namespace

FieldTable<ResultContent> ResultContent::fields() {
    return kResultContentFields;
}

std::shared_ptr<ResultContent> ResultContent::ResultContentWithDict(const platform::Json& dict) {
    auto r = std::make_shared<ResultContent>();
    // parentWithDict always allocates, so result->parent is non-null after this call even when
    // "parent" is absent.
    r->parent = Parent::parentWithDict(platform::jObject(dict, "parent"));
    readFields(*r, dict);
    // Students keep reply order, so the first decoded child is the first entry.
    r->students = decodeObjects(platform::jArray(dict, "students"), Student::studentWithDict);
    return r;
}

namespace {
const ModelField<LogInResult> kLogInResultFields[] = {
    {"RETURN_CODE", &LogInResult::returnCode},
    {"RETURN_MSG", &LogInResult::returnMsg},
};
}  // namespace

FieldTable<LogInResult> LogInResult::fields() {
    return kLogInResultFields;
}

namespace {
// The fields of `table`, each kept whole.
template <class M>
platform::JsonKeep keptFields(FieldTable<M> table) {
    platform::JsonKeep keep;
    // The name is copied into a std::string, so the keep-list owns its keys rather than pointing
    // into a static table.
    for (const ModelField<M>& field : table) keep.members.push_back({std::string(field.name), {}});
    return keep;
}

platform::JsonKeep keptReply() {
    // The nesting mirrors the reply: RESULT holds parent and students, and each student holds its
    // school, class, teacher, notices and banners. A key that a decoder reads but that appears in
    // neither a table nor this tree is dropped before decoding.
    platform::JsonKeep student = keptFields(Student::fields());
    student.members.push_back({"school", keptFields(School::fields())});
    student.members.push_back({"classes", keptFields(Classes::fields())});
    student.members.push_back({"teaher", keptFields(Teacher::fields())});
    student.members.push_back({"notices", keptFields(StripNotice::fields())});
    student.members.push_back({"banners", keptFields(Advertising::fields())});
    platform::JsonKeep result = keptFields(ResultContent::fields());
    result.members.push_back({"parent", keptFields(Parent::fields())});
    result.members.push_back({"students", std::move(student)});
    platform::JsonKeep reply = keptFields(LogInResult::fields());
    reply.members.push_back({"RESULT", std::move(result)});
    return reply;
}
}  // namespace

const platform::JsonKeep& LogInResult::replyKept() {
    // Built once on first use; C++ makes a function-local static's initialisation thread-safe, and
    // every later call returns the same tree.
    static const platform::JsonKeep kept = keptReply();
    return kept;
}

std::shared_ptr<LogInResult> LogInResult::loginResultWithDict(const platform::Json& dict) {
    auto r = std::make_shared<LogInResult>();
    readFields(*r, dict);
    // The exact message text is compared, so a reply with a success RETURN_CODE but any other
    // message leaves result null.
    if (r->returnMsg == "操作成功") r->result = ResultContent::ResultContentWithDict(platform::jObject(dict, "RESULT"));
    return r;
}
