// The application-server operations only the account screens send
// (registration, password, the parent's and a child's details). How an
// operation is declared and given its values: common/ServerOperations.h.
//
// Thread-safe: the declarations are constant.
#pragma once

#include <optional>
#include <string>

#include "common/ServerOperations.h"
#include "platform/JsonFwd.h"

// The values the account replies carry (AccountOperations.cpp).
namespace accountreply {

// "sessionId" when it is text or a number.
std::optional<std::string> sessionIdText(const platform::Json& reply);
// "sessionId" as text when present and not null.
std::optional<std::string> sessionIdPresent(const platform::Json& reply);
// The saved photo's path, "RESULT" → "returnNotify", when it is text or a number.
std::optional<std::string> photoPathText(const platform::Json& reply);
// The same as text ("" when absent).
std::string photoPath(const platform::Json& reply);

}  // namespace accountreply

namespace op {

// Sent under the shared key of the logins.
struct SENDSECURITYCODECHECK {
    static constexpr ServerOperation operation{"SENDSECURITYCODECHECK", SuccessRule::ReturnCode, "httpLogInFormat"};
    static constexpr auto reply = &accountreply::sessionIdText;
    Text<"mobilePhone"> mobilePhone;
};

struct CHECKVERIFYCODE {
    static constexpr ServerOperation operation{"CHECKVERIFYCODE", SuccessRule::ReturnCode};
    Text<"verifyCode"> verifyCode;
    Text<"mobilePhone"> mobilePhone;
    Text<"sessionId"> sessionId;
};

struct MEMBERREGISTER {
    static constexpr ServerOperation operation{"MEMBERREGISTER", SuccessRule::ReturnCode};
    Text<"memberName"> memberName;
    Text<"mobilePhone"> mobilePhone;
    Text<"password"> password;
    Text<"clientType"> clientType;
};

// Sent under the shared key of the logins.
struct SENDSECURITYCODE {
    static constexpr ServerOperation operation{"SENDSECURITYCODE", SuccessRule::ReturnCode, "httpLogInFormat"};
    static constexpr auto reply = &accountreply::sessionIdPresent;
    Text<"mobilePhone"> mobilePhone;
    Text<"parentCode"> parentCode;
};

// Sent under the shared key of the logins.
struct FINDPASSWORD {
    static constexpr ServerOperation operation{"FINDPASSWORD", SuccessRule::ReturnCode, "httpLogInFormat"};
    Text<"mobilePhone"> mobilePhone;
    Text<"newPassword"> newPassword;
    Text<"sessionId"> sessionId;
    Text<"verifyCode"> verifyCode;
    Text<"parentCode"> parentCode;
};

struct UPDATEPASSWORD {
    static constexpr ServerOperation operation{"UPDATEPASSWORD", SuccessRule::ReturnMessage};
    Text<"versionCode"> versionCode;
    Text<"mobilePhone"> mobilePhone;
    Text<"oldPassword"> oldPassword;
    Text<"newPassword"> newPassword;
    Text<"parentCode"> parentCode;
};

// Sent with the head photo (ServerRequests::uploadHeadPhoto).
struct MAINTAINPARENT {
    static constexpr ServerOperation operation{"MAINTAINPARENT", SuccessRule::ReturnCode};
    static constexpr auto reply = &accountreply::photoPathText;
    Text<"parentCode"> parentCode;
    Text<"mobilePhone"> mobilePhone;
    Text<"relation"> relation;
    Text<"parentName"> parentName;
    Text<"email"> email;
    Text<"address"> address;
    Text<"birthday"> birthday;
    Text<"idiograph"> idiograph;
};

// Sent with the child's photo (ServerRequests::uploadHeadPhoto).
struct MAINTAINSTUDENT {
    static constexpr ServerOperation operation{"MAINTAINSTUDENT", SuccessRule::ReturnCode};
    static constexpr auto reply = &accountreply::photoPath;
    Text<"studentCode"> studentCode;
    Text<"studentSex"> studentSex;
    Text<"birthday"> birthday;
};

}  // namespace op
