// The application-server operations only the account screens send
// (registration, password, the parent's and a child's details). How an
// operation is declared and given its values: common/ServerOperations.h.
//
// Thread-safe: the declarations are constant.
#pragma once

#include "common/ServerOperations.h"

namespace op {

// Sent under the shared key of the logins.
struct SENDSECURITYCODECHECK {
    static constexpr ServerOperation operation{"SENDSECURITYCODECHECK", SuccessRule::ReturnCode, "httpLogInFormat"};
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
    Text<"studentCode"> studentCode;
    Text<"studentSex"> studentSex;
    Text<"birthday"> birthday;
};

}  // namespace op
