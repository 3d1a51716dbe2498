#include "common/ServerOperations.h"

#include <charconv>

#include "platform/Json.h"

using platform::Json;

namespace {

Json write(const OperationField& field, const FieldValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        if (field.kind == FieldKind::Text) return std::to_string(*number);
        if (field.kind == FieldKind::PageNumber && *number <= 1) return "1";
        return *number;
    }
    const std::string& text = std::get<std::string>(value);
    if (field.kind == FieldKind::Text) return text;
    std::int64_t number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return text;
    return write(field, FieldValue(number));
}

}  // namespace

ServerOperation::ServerOperation(const char* type, std::initializer_list<OperationField> list, SuccessRule rule)
    : requestType(type), fields(list), success(rule) {}

Json ServerOperation::request(std::initializer_list<FieldValue> values) const {
    Json out = Json::object();
    out["requestType"] = requestType;
    auto value = values.begin();
    for (const auto& field : fields) {
        out[field.name] = value != values.end() ? write(field, *value++) : Json(std::string());
    }
    return out;
}

std::string ServerOperation::packet(std::initializer_list<FieldValue> values) const {
    return platform::toJsonText(request(values));
}

bool ServerOperation::succeeded(const Json& reply) const {
    switch (success) {
        case SuccessRule::ReturnCode:
            return platform::jString(reply, "RETURN_CODE") == "00";
        case SuccessRule::ReturnMessage:
            return platform::jString(reply, "RETURN_MSG") == "操作成功";
        case SuccessRule::NotRead:
            return true;
    }
    return false;
}

namespace op {

const ServerOperation CHECKVERSION{"CHECKVERSION", {{"versionCode"}, {"clientType"}}, SuccessRule::ReturnCode};
const ServerOperation FINDMERCHANTBANNERS{"FINDMERCHANTBANNERS", {}, SuccessRule::ReturnCode};
// The automatic login at start-up asks, besides, for "RETURN_CODE" "00".
const ServerOperation PARENTLOGIN{
    "PARENTLOGIN", {{"mobilePhone"}, {"loginPwd"}, {"clientType"}, {"versionCode"}}, SuccessRule::ReturnMessage};
const ServerOperation GETTEACHERCONTACT{
    "GETTEACHERCONTACT", {{"classCode"}, {"parentCode"}}, SuccessRule::ReturnMessage};
// "objType" is "P" or "T"; a person code without either marker sends it empty.
const ServerOperation FINDBODYINFO{"FINDBODYINFO", {{"objCode"}, {"objType"}, {"parentCode"}}, SuccessRule::ReturnCode};
const ServerOperation UPDATECLIENT{"UPDATECLIENT", {{"parentCode"}, {"clientId"}, {"userType"}}, SuccessRule::NotRead};
const ServerOperation SENDSECURITYCODECHECK{"SENDSECURITYCODECHECK", {{"mobilePhone"}}, SuccessRule::ReturnCode};
const ServerOperation CHECKVERIFYCODE{
    "CHECKVERIFYCODE", {{"verifyCode"}, {"mobilePhone"}, {"sessionId"}}, SuccessRule::ReturnCode};
const ServerOperation MEMBERREGISTER{
    "MEMBERREGISTER", {{"memberName"}, {"mobilePhone"}, {"password"}, {"clientType"}}, SuccessRule::ReturnCode};
const ServerOperation SENDSECURITYCODE{"SENDSECURITYCODE", {{"mobilePhone"}, {"parentCode"}}, SuccessRule::ReturnCode};
const ServerOperation FINDPASSWORD{"FINDPASSWORD",
                                   {{"mobilePhone"}, {"newPassword"}, {"sessionId"}, {"verifyCode"}, {"parentCode"}},
                                   SuccessRule::ReturnCode};
const ServerOperation UPDATEPASSWORD{
    "UPDATEPASSWORD",
    {{"versionCode"}, {"mobilePhone"}, {"oldPassword"}, {"newPassword"}, {"parentCode"}},
    SuccessRule::ReturnMessage};
const ServerOperation MAINTAINPARENT{"MAINTAINPARENT",
                                     {{"parentCode"},
                                      {"mobilePhone"},
                                      {"relation"},
                                      {"parentName"},
                                      {"email"},
                                      {"address"},
                                      {"birthday"},
                                      {"idiograph"}},
                                     SuccessRule::ReturnCode};
const ServerOperation MAINTAINSTUDENT{
    "MAINTAINSTUDENT", {{"studentCode"}, {"studentSex"}, {"birthday"}}, SuccessRule::ReturnCode};
const ServerOperation BEATLIVENESSP{"BEATLIVENESSP", {{"cityCode"}, {"parentCode"}}, SuccessRule::NotRead};
const ServerOperation FINDPAYPRJSTUCODE{"FINDPAYPRJSTUCODE", {{"proCode"}, {"stuCodes"}}, SuccessRule::ReturnCode};
const ServerOperation GETNOTICES{
    "GETNOTICES", {{"schoolCode"}, {"parentCode"}, {"lastTime"}, {"classCode"}}, SuccessRule::ReturnCode};
const ServerOperation ADDCLASSPOSTPIC{"ADDCLASSPOSTPIC", {{"VERSIONCODE"}, {"postCode"}}, SuccessRule::ReturnCode};
const ServerOperation FINDCLASSPOST{
    "FINDCLASSPOST",
    {{"classCode"}, {"parentCode"}, {"lastTime"}, {"pageNumber", FieldKind::PageNumber}},
    SuccessRule::ReturnCode};
const ServerOperation FINDMYCLASSPOST{
    "FINDMYCLASSPOST",
    {{"authorCode"}, {"authorType"}, {"pageNumber", FieldKind::PageNumber}, {"parentCode"}},
    SuccessRule::ReturnCode};
const ServerOperation POSTCOMMENT{"POSTCOMMENT",
                                  {{"versionCode"},
                                   {"postCode"},
                                   {"postType"},
                                   {"authorCode"},
                                   {"authorType"},
                                   {"content"},
                                   {"isanon"},
                                   {"parentCode"}},
                                  SuccessRule::ReturnMessage};
const ServerOperation ADDPRAISE{
    "ADDPRAISE", {{"classPostCode"}, {"praiseType"}, {"praiserCode"}, {"parentCode"}}, SuccessRule::ReturnCode};
const ServerOperation DELETECLASSPOST{
    "DELETECLASSPOST", {{"postCode"}, {"authorCode"}, {"authorType"}, {"parentCode"}}, SuccessRule::ReturnCode};
const ServerOperation PUBLISHCLASSPOST{
    "PUBLISHCLASSPOST",
    {{"classCode"}, {"versionCode"}, {"authorCode"}, {"authorType"}, {"content"}, {"parentCode"}},
    SuccessRule::ReturnMessage};
// The pictures of a post just published (an upload, judged on the message).
const ServerOperation ADDCLASSPOSTPIC_OF_A_NEW_POST{
    "ADDCLASSPOSTPIC", {{"postCode"}, {"versionCode"}, {"parentCode"}}, SuccessRule::ReturnMessage};
const ServerOperation HOMEWORKDAYO{
    "HOMEWORKDAYO", {{"schoolCode"}, {"classCode"}, {"date"}, {"parentCode"}}, SuccessRule::ReturnCode};
// The homework of a day picked in the calendar is judged on the message.
const ServerOperation HOMEWORKDAYO_OF_A_DAY{
    "HOMEWORKDAYO", {{"schoolCode"}, {"classCode"}, {"date"}, {"parentCode"}}, SuccessRule::ReturnMessage};
const ServerOperation ADDLEAVE{
    "ADDLEAVE",
    {{"stuCode"}, {"startDate"}, {"endDate"}, {"parentCode"}, {"classCode"}, {"schCode"}, {"note"}},
    SuccessRule::ReturnCode};
const ServerOperation FINDLEAVELISTBYSTUDENT{
    "FINDLEAVELISTBYSTUDENT",
    {{"stuCode"}, {"startDate"}, {"endDate"}, {"pageNumber", FieldKind::PageNumber}},
    SuccessRule::ReturnCode};
const ServerOperation FINDLEAVEDETAIL{"FINDLEAVEDETAIL", {{"leaveCode"}}, SuccessRule::ReturnCode};
const ServerOperation FINDDAYMJK{"FINDDAYMJK", {{"stuCode"}, {"date"}}, SuccessRule::ReturnCode};

}  // namespace op
