#include "classlife/ClassLifeRequests.h"

#include "common/ZorvoAPIClient.h"

using platform::Json;
using platform::jString;

const ClassLifeRequests::Operation ClassLifeRequests::FINDCLASSPOST{"FINDCLASSPOST", "FINDCLASSPOST",
                                                                    Success::ReturnCode00};
const ClassLifeRequests::Operation ClassLifeRequests::FINDMYCLASSPOST{"FINDMYCLASSPOST", "FINDMYCLASSPOST",
                                                                      Success::ReturnCode00};
const ClassLifeRequests::Operation ClassLifeRequests::POSTCOMMENT{"POSTCOMMENT", "POSTCOMMENT",
                                                                  Success::ReturnMsgSucceeded};
const ClassLifeRequests::Operation ClassLifeRequests::ADDPRAISE{"ADDPRAISE", "ADDPRAISE", Success::ReturnCode00};
const ClassLifeRequests::Operation ClassLifeRequests::DELETECLASSPOST{"DELETECLASSPOST", "DELETECLASSPOST",
                                                                      Success::ReturnCode00};
const ClassLifeRequests::Operation ClassLifeRequests::HOMEWORKDAYO{"HOMEWORKDAYO", "HOMEWORKDAYO",
                                                                   Success::ReturnCode00};
// The homework of a day picked in the calendar is judged on the message.
const ClassLifeRequests::Operation ClassLifeRequests::HOMEWORKDAYO_OF_A_DAY{"HOMEWORKDAYO", "HOMEWORKDAYO",
                                                                            Success::ReturnMsgSucceeded};
const ClassLifeRequests::Operation ClassLifeRequests::ADDLEAVE{"ADDLEAVE", "ADDLEAVE", Success::ReturnCode00};
const ClassLifeRequests::Operation ClassLifeRequests::FINDLEAVELISTBYSTUDENT{
    "FINDLEAVELISTBYSTUDENT", "FINDLEAVELISTBYSTUDENT", Success::ReturnCode00};
const ClassLifeRequests::Operation ClassLifeRequests::FINDLEAVEDETAIL{"FINDLEAVEDETAIL", "FINDLEAVEDETAIL",
                                                                      Success::ReturnCode00};
const ClassLifeRequests::Operation ClassLifeRequests::FINDDAYMJK{"FINDDAYMJK", "FINDDAYMJK", Success::ReturnCode00};
// A new post travels under the key of its picture upload.
const ClassLifeRequests::Operation ClassLifeRequests::PUBLISHCLASSPOST{"PUBLISHCLASSPOST", "ADDCLASSPOSTPIC",
                                                                       Success::ReturnMsgSucceeded};
const ClassLifeRequests::Operation ClassLifeRequests::ADDCLASSPOSTPIC{"ADDCLASSPOSTPIC", ZorvoAPIClient::kImageFormat,
                                                                      Success::ReturnMsgSucceeded, true};

std::string ClassLifeRequests::text(const Json& request) {
    return platform::toJsonText(request);
}

void ClassLifeRequests::send(const Operation& op, const Json& request, Done done,
                             const std::vector<std::shared_ptr<platform::Image>>& pictures) {
    const Success rule = op.success;
    auto succeed = [done, rule](const Json& json) {
        Reply r;
        r.json = json;
        r.message = jString(json, "RETURN_MSG");
        const bool good =
            rule == Success::ReturnCode00 ? jString(json, "RETURN_CODE") == "00" : r.message == kSucceeded;
        r.outcome = good ? Reply::Outcome::Success : Reply::Outcome::Refused;
        if (done) done(r);
    };
    auto failed = [done](const std::shared_ptr<ZorvoAPIResult>&) {
        if (done) done(Reply{});
    };
    auto client = ZorvoAPIClient::sharedClient();
    if (op.upload)
        client->uploadImagesWithSucceedBlock(succeed, failed, text(request), pictures);
    else
        client->loginWithSucceedBlock(succeed, failed, op.key, text(request));
}

namespace {

Json request(const char* type) {
    Json r = Json::object();
    r["requestType"] = type;
    return r;
}

}  // namespace

Json ClassLifeRequests::findClassPost(const std::string& classCode, const std::string& parentCode,
                                      const Json& pageNumber) {
    Json r = request("FINDCLASSPOST");
    r["classCode"] = classCode;
    r["parentCode"] = parentCode;
    r["lastTime"] = "1970-01-01 00:00:00";
    r["pageNumber"] = pageNumber;
    return r;
}

Json ClassLifeRequests::findMyClassPost(const std::string& authorCode, const std::string& authorType,
                                        const Json& pageNumber, const std::string& parentCode) {
    Json r = request("FINDMYCLASSPOST");
    r["authorCode"] = authorCode;
    r["authorType"] = authorType;
    r["pageNumber"] = pageNumber;
    r["parentCode"] = parentCode;
    return r;
}

Json ClassLifeRequests::postComment(const std::string& postCode, const std::string& parentCode,
                                    const std::string& content, bool anonymous) {
    Json r = request("POSTCOMMENT");
    r["versionCode"] = "5";
    r["postCode"] = postCode;
    r["postType"] = "C";
    r["authorCode"] = parentCode;
    r["authorType"] = "P";
    r["content"] = content;
    r["isanon"] = anonymous ? "Y" : "N";
    r["parentCode"] = parentCode;
    return r;
}

Json ClassLifeRequests::addPraise(const std::string& classPostCode, const std::string& parentCode) {
    Json r = request("ADDPRAISE");
    r["classPostCode"] = classPostCode;
    r["praiseType"] = "P";
    r["praiserCode"] = parentCode;
    r["parentCode"] = parentCode;
    return r;
}

Json ClassLifeRequests::deleteClassPost(const std::string& postCode, const std::string& parentCode) {
    Json r = request("DELETECLASSPOST");
    r["postCode"] = postCode;
    r["authorCode"] = parentCode;
    r["authorType"] = "P";
    r["parentCode"] = parentCode;
    return r;
}

Json ClassLifeRequests::homeworkDay(const std::string& schoolCode, const std::string& classCode,
                                    const std::string& date, const std::string& parentCode) {
    Json r = request("HOMEWORKDAYO");
    r["schoolCode"] = schoolCode;
    r["classCode"] = classCode;
    r["date"] = date;
    r["parentCode"] = parentCode;
    return r;
}

Json ClassLifeRequests::addLeave(const std::string& stuCode, const std::string& startDate, const std::string& endDate,
                                 const std::string& parentCode, const std::string& classCode,
                                 const std::string& schCode, const std::string& note) {
    Json r = request("ADDLEAVE");
    r["stuCode"] = stuCode;
    r["startDate"] = startDate;
    r["endDate"] = endDate;
    r["parentCode"] = parentCode;
    r["classCode"] = classCode;
    r["schCode"] = schCode;
    r["note"] = note;
    return r;
}

Json ClassLifeRequests::findLeaveList(const std::string& stuCode, const std::string& startDate,
                                      const std::string& endDate, const Json& pageNumber) {
    Json r = request("FINDLEAVELISTBYSTUDENT");
    r["stuCode"] = stuCode;
    r["startDate"] = startDate;
    r["endDate"] = endDate;
    r["pageNumber"] = pageNumber;
    return r;
}

Json ClassLifeRequests::findLeaveDetail(const std::string& leaveCode) {
    Json r = request("FINDLEAVEDETAIL");
    r["leaveCode"] = leaveCode;
    return r;
}

Json ClassLifeRequests::findDayPunches(const std::string& stuCode, const std::string& date) {
    Json r = request("FINDDAYMJK");
    r["stuCode"] = stuCode;
    r["date"] = date;
    return r;
}

Json ClassLifeRequests::publishClassPost(const std::string& classCode, const std::string& authorCode,
                                         const std::string& content) {
    Json r = request("PUBLISHCLASSPOST");
    r["classCode"] = classCode;
    r["versionCode"] = "5";
    r["authorCode"] = authorCode;
    r["authorType"] = "P";
    r["content"] = content;
    r["parentCode"] = authorCode;
    return r;
}

Json ClassLifeRequests::addClassPostPictures(const std::string& postCode, const std::string& parentCode) {
    Json r = request("ADDCLASSPOSTPIC");
    r["postCode"] = postCode;
    r["versionCode"] = "5";
    r["parentCode"] = parentCode;
    return r;
}
