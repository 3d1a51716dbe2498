// One declaration per application-server operation: its request type, its
// fields in the order they go out (each a text, a number, or a page number,
// which is the text "1" on the first page and a number on every further
// page), and the rule by which a reply counts as a success. Screens build
// every request from these and judge replies with `succeeded`; none writes
// request JSON itself.
//
// Thread-safe: the declarations are constant.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "platform/JsonFwd.h"

enum class FieldKind { Text, Number, PageNumber };

struct OperationField {
    const char* name;
    FieldKind kind = FieldKind::Text;
};

// How a reply of the operation is judged.
enum class SuccessRule {
    ReturnCode,     // "RETURN_CODE" is "00"
    ReturnMessage,  // "RETURN_MSG" is "操作成功"
    NotRead,        // the reply is not looked at
};

// A field's value as the caller has it; the declaration decides how it is written.
using FieldValue = std::variant<std::string, std::int64_t>;

class ServerOperation {
public:
    ServerOperation(const char* requestType, std::initializer_list<OperationField> fields, SuccessRule success);

    // The request's JSON text: "requestType", then one value per declared
    // field, in order. A text field writes a number as its decimal text; a
    // number field writes text that is not a whole number as it is. A value
    // the caller does not have is passed as the empty text; values missing
    // at the end go out as the empty text, extra values are ignored.
    std::string packet(std::initializer_list<FieldValue> values) const;
    // The same as a JSON value (for callers that add picture parts).
    platform::Json request(std::initializer_list<FieldValue> values) const;
    // Whether `reply` is a success by the declared rule (always true for NotRead).
    bool succeeded(const platform::Json& reply) const;

    const char* requestType;
    std::vector<OperationField> fields;
    SuccessRule success;
};

// The operations, named by their request types.
namespace op {
// Start-up and account
extern const ServerOperation CHECKVERSION;
extern const ServerOperation FINDMERCHANTBANNERS;
extern const ServerOperation PARENTLOGIN;
extern const ServerOperation UPDATECLIENT;
extern const ServerOperation SENDSECURITYCODECHECK;
extern const ServerOperation CHECKVERIFYCODE;
extern const ServerOperation MEMBERREGISTER;
extern const ServerOperation SENDSECURITYCODE;
extern const ServerOperation FINDPASSWORD;
extern const ServerOperation UPDATEPASSWORD;
extern const ServerOperation MAINTAINPARENT;
extern const ServerOperation MAINTAINSTUDENT;
// Messaging: the class contacts that become messaging users
extern const ServerOperation GETTEACHERCONTACT;
// Contacts: one person's profile
extern const ServerOperation FINDBODYINFO;
// Home tab
extern const ServerOperation BEATLIVENESSP;
extern const ServerOperation FINDPAYPRJSTUCODE;
extern const ServerOperation GETNOTICES;
// Class circle pictures
extern const ServerOperation ADDCLASSPOSTPIC;
// Class life: the class circle, homework, leave and punches
extern const ServerOperation FINDCLASSPOST;
extern const ServerOperation FINDMYCLASSPOST;
extern const ServerOperation POSTCOMMENT;
extern const ServerOperation ADDPRAISE;
extern const ServerOperation DELETECLASSPOST;
extern const ServerOperation PUBLISHCLASSPOST;
extern const ServerOperation ADDCLASSPOSTPIC_OF_A_NEW_POST;
extern const ServerOperation HOMEWORKDAYO;
extern const ServerOperation HOMEWORKDAYO_OF_A_DAY;
extern const ServerOperation ADDLEAVE;
extern const ServerOperation FINDLEAVELISTBYSTUDENT;
extern const ServerOperation FINDLEAVEDETAIL;
extern const ServerOperation FINDDAYMJK;
}  // namespace op
