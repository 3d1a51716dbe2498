// The login reply ("PARENTLOGIN") and its chain of records: LogInResult (the
// envelope), ResultContent ("RESULT": parent, account type, children),
// Parent, Student (one child, with its school, class, head teacher, the
// newest item time of each class feature, school notices and Home banner
// ads) and School.
//
// "RESULT" is decoded only when "RETURN_MSG" is exactly "操作成功", whatever
// "RETURN_CODE" says. Every text reads as "" when its key is missing, null
// or not a text (a number reads as its decimal text); a child's school,
// class or teacher is null when its key is missing, null, "" or not an
// object; lists skip entries that are not objects. Nothing is shared
// between two decoded replies.
//
// Thread contract: plain records, built and read on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/HomeNotice.h"
#include "common/ModelFields.h"
#include "platform/JsonFwd.h"

class Classes;
class Teacher;
class Advertising;

class Parent {
public:
    // parentId accepts a number or numeric text (0 otherwise); penny is the
    // decimal text of the number sent.
    static std::shared_ptr<Parent> parentWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<Parent> fields();

    std::int64_t parentId = 0;
    std::string createTime;
    std::string mobilePhone;
    std::string token;
    std::string relation;
    std::string headPhoto;
    std::string parentName;
    std::string geClientId;
    std::string parentCode;
    std::string email;
    std::string address;
    std::string birthday;
    std::string idiograph;
    std::string penny;
    std::string cityCode;
};

class School {
public:
    static std::shared_ptr<School> schoolWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<School> fields();

    std::string schCode;
    std::string schoolName;
    std::string createTime;
    std::string logo;
    std::string city;
    std::string county;
    std::string contacts;
    std::string contactsPhone;
    std::string address;
    std::string province;
    std::string orgCode;
    std::string schType;  // "K" for a kindergarten
    std::string parentCode;
    std::string cityCode;
};

class Student {
public:
    static std::shared_ptr<Student> studentWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<Student> fields();

    std::string stuCode;
    std::string stuName;
    std::string birthday;
    std::string createTime;
    std::string sex;  // "B" boy, "G" girl
    std::string classCode;
    std::string headImg;
    // Newest item of each feature on the server, "yyyy-MM-dd HH:mm:ss".
    std::string homeWorkTime;
    std::string schoolMienTime;
    std::string classPostTime;
    std::string noticeTime;
    std::string examResultTime;
    std::string payProjectTime;
    std::string classLogTime;
    std::string teachPlanTime;
    std::string homelandTime;
    std::string questNewTime;
    std::shared_ptr<School> school;
    std::shared_ptr<Classes> classes;
    std::shared_ptr<Teacher> teacher;               // wire key "teaher"
    std::vector<StripNotice> homeNotices;           // "notices": what Home's strip shows
    std::vector<std::shared_ptr<Advertising>> ads;  // "banners"
    // Set by the Home tab when the child has news; false after decoding.
    bool isMark = false;
};

class ResultContent {
public:
    // An absent "parent" still gives a Parent (all fields empty, parentId 0).
    static std::shared_ptr<ResultContent> ResultContentWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<ResultContent> fields();

    std::shared_ptr<Parent> parent;
    std::vector<std::shared_ptr<Student>> students;  // reply order; the first is shown after login
    std::string userType;
};

class LogInResult {
public:
    static std::shared_ptr<LogInResult> loginResultWithDict(const platform::Json& dict);
    // The fields read from the reply, each by its own key (common/ModelFields.h).
    static FieldTable<LogInResult> fields();
    // Everything loginResultWithDict and the login's judgement read of a
    // reply, made from the field tables of the records: the login reply is
    // parsed keeping only this.
    static const platform::JsonKeep& replyKept();

    std::string returnCode;
    std::string returnMsg;
    std::shared_ptr<ResultContent> result;  // null unless "RETURN_MSG" is "操作成功"
};
