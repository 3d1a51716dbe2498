// The application-server operations only the class-life screens send: the
// class circle, homework, leave and punches, questionnaires, test scores,
// the weekly plan, the course table and the educational log. How an operation is declared
// and given its values: common/ServerOperations.h.
//
// Thread-safe: the declarations are constant.
#pragma once

#include <memory>
#include <string>

#include "classlife/ClassNoticeInfo.h"
#include "classlife/EducationalLog.h"
#include "classlife/Exam.h"
#include "classlife/HomeWork.h"
#include "classlife/Leave.h"
#include "classlife/Questionnaire.h"
#include "classlife/TimeCardResult.h"
#include "classlife/WeekPlan.h"
#include "common/ServerOperations.h"
#include "platform/JsonFwd.h"

// Only declared here: the page decoder below returns it by shared_ptr, so only
// ClassLifeOperations.cpp needs the full class and includes ClassFieldInfo.h.
class ClassFieldInfo;

// The replies read as one value, not a model of their own, and the class
// circle's page, whose model holds JSON values (ClassLifeOperations.cpp).
namespace classlifereply {

// A page of the class circle (ClassFieldInfo::classFieldInfoWithDict).
std::shared_ptr<ClassFieldInfo> classFieldInfo(const platform::Json& reply);

// A new post's "postCode".
std::string postCode(const platform::Json& reply);
// The questionnaire under "RESULT".
std::shared_ptr<Questionnaire> questionnaire(const platform::Json& reply);
// The exam's detail under "RESULT".
ExamDetail examDetail(const platform::Json& reply);
// The term's course table: "RESULT" → "year", "term" and "curriculum" (its text).
struct Schedule {
    std::string year, term, curriculum;
};
// Fills year, term and curriculum, in that order, from the strings under "RESULT"; the brace list
// in ClassLifeOperations.cpp relies on this field order.
Schedule schedule(const platform::Json& reply);

}  // namespace classlifereply

namespace op {

// One class's feed, keyed by classCode. It is judged on RETURN_CODE, yet its decoder builds the
// posts only when RETURN_MSG is "操作成功", so a success by code with another message gives a null
// result.
struct FINDCLASSPOST {
    static constexpr ServerOperation operation{"FINDCLASSPOST", SuccessRule::ReturnCode};
    static constexpr auto reply = &classlifereply::classFieldInfo;
    Text<"classCode"> classCode;
    Text<"parentCode"> parentCode;
    Text<"lastTime"> lastTime;
    // A page-number field; ClassLifeRequests::page turns a list's page value into it: an integer
    // is sent as a number, a string as given, anything else as "1".
    PageNumber<"pageNumber"> pageNumber;
};

// One author's posts, keyed by authorCode and authorType. It shares FINDCLASSPOST's decoder, so
// both lists read into ClassFieldInfo under the same "操作成功" rule.
struct FINDMYCLASSPOST {
    static constexpr ServerOperation operation{"FINDMYCLASSPOST", SuccessRule::ReturnCode};
    static constexpr auto reply = &classlifereply::classFieldInfo;
    Text<"authorCode"> authorCode;
    Text<"authorType"> authorType;
    PageNumber<"pageNumber"> pageNumber;
    Text<"parentCode"> parentCode;
};

// Judged on RETURN_MSG, unlike praise and deletion, which are judged on RETURN_CODE; it declares
// no reply decoder.
struct POSTCOMMENT {
    static constexpr ServerOperation operation{"POSTCOMMENT", SuccessRule::ReturnMessage};
    Text<"versionCode"> versionCode;
    Text<"postCode"> postCode;
    Text<"postType"> postType;
    Text<"authorCode"> authorCode;
    Text<"authorType"> authorType;
    Text<"content"> content;
    Text<"isanon"> isanon;
    Text<"parentCode"> parentCode;
};

// Judged on RETURN_CODE, with no reply decoder. The post is named by classPostCode here, not by
// postCode as in comments and deletion.
struct ADDPRAISE {
    static constexpr ServerOperation operation{"ADDPRAISE", SuccessRule::ReturnCode};
    Text<"classPostCode"> classPostCode;
    Text<"praiseType"> praiseType;
    Text<"praiserCode"> praiserCode;
    Text<"parentCode"> parentCode;
};

// Removes the post named by postCode, sending its author's code and type as well; judged on
// RETURN_CODE, with no reply decoder.
struct DELETECLASSPOST {
    static constexpr ServerOperation operation{"DELETECLASSPOST", SuccessRule::ReturnCode};
    Text<"postCode"> postCode;
    Text<"authorCode"> authorCode;
    Text<"authorType"> authorType;
    Text<"parentCode"> parentCode;
};

// Judged on RETURN_MSG. Its decoder reads only the new post's "postCode", the value the picture
// upload below carries.
struct PUBLISHCLASSPOST {
    static constexpr ServerOperation operation{"PUBLISHCLASSPOST", SuccessRule::ReturnMessage};
    static constexpr auto reply = &classlifereply::postCode;
    Text<"classCode"> classCode;
    Text<"versionCode"> versionCode;
    Text<"authorCode"> authorCode;
    Text<"authorType"> authorType;
    Text<"content"> content;
    Text<"parentCode"> parentCode;
};

// The pictures of a post just published (an upload, judged on the message).
struct ADDCLASSPOSTPIC_OF_A_NEW_POST {
    // Its request type is plain "ADDCLASSPOSTPIC"; only the struct name ties it to a new post,
    // which it names by the postCode that PUBLISHCLASSPOST's reply yields.
    static constexpr ServerOperation operation{"ADDCLASSPOSTPIC", SuccessRule::ReturnMessage};
    Text<"postCode"> postCode;
    Text<"versionCode"> versionCode;
    Text<"parentCode"> parentCode;
};

struct HOMEWORKDAYO {
    // Judged on RETURN_CODE, and declares "40" as its emptyCode.
    static constexpr ServerOperation operation{
        .requestType = "HOMEWORKDAYO", .success = SuccessRule::ReturnCode, .emptyCode = "40"};
    static constexpr auto reply = &HomeWorkInfo::homeWorkInfoWithDict;
    Text<"schoolCode"> schoolCode;
    Text<"classCode"> classCode;
    Text<"date"> date;
    Text<"parentCode"> parentCode;
};

// The homework of a day picked in the calendar is judged on the message.
struct HOMEWORKDAYO_OF_A_DAY {
    // Same request type, keys, decoder and emptyCode as HOMEWORKDAYO; the success rule is the only
    // difference.
    static constexpr ServerOperation operation{
        .requestType = "HOMEWORKDAYO", .success = SuccessRule::ReturnMessage, .emptyCode = "40"};
    static constexpr auto reply = &HomeWorkInfo::homeWorkInfoWithDict;
    Text<"schoolCode"> schoolCode;
    Text<"classCode"> classCode;
    Text<"date"> date;
    Text<"parentCode"> parentCode;
};

// Sends the student, the date range, the note and the codes of parent, class and school; judged on
// RETURN_CODE, with no reply decoder.
struct ADDLEAVE {
    static constexpr ServerOperation operation{"ADDLEAVE", SuccessRule::ReturnCode};
    Text<"stuCode"> stuCode;
    Text<"startDate"> startDate;
    Text<"endDate"> endDate;
    Text<"parentCode"> parentCode;
    Text<"classCode"> classCode;
    Text<"schCode"> schCode;
    Text<"note"> note;
};

// One student's leaves between startDate and endDate, a page at a time through pageNumber.
struct FINDLEAVELISTBYSTUDENT {
    static constexpr ServerOperation operation{"FINDLEAVELISTBYSTUDENT", SuccessRule::ReturnCode};
    static constexpr auto reply = &LeaveResult::leaveResultWithDict;
    Text<"stuCode"> stuCode;
    Text<"startDate"> startDate;
    Text<"endDate"> endDate;
    PageNumber<"pageNumber"> pageNumber;
};

struct FINDLEAVEDETAIL {
    static constexpr ServerOperation operation{"FINDLEAVEDETAIL", SuccessRule::ReturnCode};
    static constexpr auto reply = &LeaveContentResult::leaveContentResultWithDict;
    Text<"leaveCode"> leaveCode;
};

// One student's punches on a single date, decoded by TimeCardResult.
struct FINDDAYMJK {
    static constexpr ServerOperation operation{"FINDDAYMJK", SuccessRule::ReturnCode};
    static constexpr auto reply = &TimeCardResult::timeCardResultWithDict;
    Text<"stuCode"> stuCode;
    Text<"date"> date;
};

// A page of one class's questionnaires in a school, for the answerer given by code and type.
struct FINDQUESTIONNAIRES {
    static constexpr ServerOperation operation{"FINDQUESTIONNAIRES", SuccessRule::ReturnCode};
    static constexpr auto reply = &QuestionnaireResult::questionnaireResultWithDict;
    Text<"schCode"> schCode;
    Text<"classCode"> classCode;
    Text<"answererCode"> answererCode;
    Text<"answererType"> answererType;
    PageNumber<"pageNumber"> pageNumber;
};

// One questionnaire for an answerer; its decoder reads the "RESULT" object into a Questionnaire.
struct FINDQUESTIONNAIRED {
    static constexpr ServerOperation operation{"FINDQUESTIONNAIRED", SuccessRule::ReturnCode};
    static constexpr auto reply = &classlifereply::questionnaire;
    Text<"qtnCode"> qtnCode;
    Text<"answererCode"> answererCode;
    Text<"answererType"> answererType;
};

struct FINDQUESTIONS {
    static constexpr ServerOperation operation{"FINDQUESTIONS", SuccessRule::ReturnCode};
    static constexpr auto reply = &QusetionResult::qusetionResultWithDict;
    Text<"qtnCode"> qtnCode;
    Text<"answererCode"> answererCode;
    Text<"answererType"> answererType;
};

// "answerResult" is the JSON text of the answers (a string in the request).
struct ADDANSWER {
    static constexpr ServerOperation operation{"ADDANSWER", SuccessRule::ReturnCode};
    Text<"qtnCode"> qtnCode;
    Text<"answererCode"> answererCode;
    Text<"answererType"> answererType;
    Text<"isAnonymity"> isAnonymity;
    Text<"answerResult"> answerResult;
};

// Judged on RETURN_CODE, with "01" declared as emptyCode; the reply goes through
// Exam::examsOfReply.
struct EXAMRESULES {
    static constexpr ServerOperation operation{
        .requestType = "EXAMRESULES", .success = SuccessRule::ReturnCode, .emptyCode = "01"};
    static constexpr auto reply = &Exam::examsOfReply;
    Text<"parentCode"> parentCode;
    Text<"stuCode"> stuCode;
    Text<"schType"> schType;
    Text<"lastTime"> lastTime;
};

// One exam's detail for a student, decoded from "RESULT" by ExamDetail::fromResult.
struct EXAMRESULE {
    static constexpr ServerOperation operation{"EXAMRESULE", SuccessRule::ReturnCode};
    static constexpr auto reply = &classlifereply::examDetail;
    Text<"stuCode"> stuCode;
    Text<"examCode"> examCode;
    Text<"schType"> schType;
    Text<"parentCode"> parentCode;
};

struct FINDSCHEDULE {
    // Declares "49" as emptyCode; the reply is read into a Schedule of three strings.
    static constexpr ServerOperation operation{
        .requestType = "FINDSCHEDULE", .success = SuccessRule::ReturnCode, .emptyCode = "49"};
    static constexpr auto reply = &classlifereply::schedule;
    Text<"classCode"> classCode;
    Text<"parentCode"> parentCode;
};

struct GETTEACHPLAN {
    static constexpr ServerOperation operation{"GETTEACHPLAN", SuccessRule::ReturnCode};
    static constexpr auto reply = &Week_PlanResult::tch_PlanResultWithDict;
    Text<"schCode"> schCode;
    Text<"classCode"> classCode;
    Text<"enrolYear"> enrolYear;
    Text<"parentCode"> parentCode;
};

// A page of one class's educational log, decoded by EducationalLogResult.
struct GETCLASSLOGS {
    static constexpr ServerOperation operation{"GETCLASSLOGS", SuccessRule::ReturnCode};
    static constexpr auto reply = &EducationalLogResult::EducationalLogResultWithDict;
    Text<"classCode"> classCode;
    PageNumber<"pageNumber"> pageNumber;
    Text<"parentCode"> parentCode;
};

// The class board's notices; the first page asks with "pageNumber" "1".
struct FINDCLASSNOTICE {
    // Judged on RETURN_MSG, which matches its decoder: ClassNoticeInfo builds its result only when
    // RETURN_MSG is "操作成功". No other operation here is given a third value such as
    // "httpLogInFormat".
    static constexpr ServerOperation operation{"FINDCLASSNOTICE", SuccessRule::ReturnMessage, "httpLogInFormat"};
    static constexpr auto reply = &ClassNoticeInfo::classNoticeInfoWithDict;
    Text<"classCode"> classCode;
    Text<"lastTime"> lastTime;
    PageNumber<"pageNumber"> pageNumber;
    Text<"parentCode"> parentCode;
};

}  // namespace op
