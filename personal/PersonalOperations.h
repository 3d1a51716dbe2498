// The application-server operations only the personal screens send. How an
// operation is declared and given its values: common/ServerOperations.h.
//
// Thread-safe: the declarations are constant.
#pragma once

#include "common/ServerOperations.h"

namespace op {

// One person's profile. "objType" is "P" or "T"; a person code without
// either marker sends it empty.
struct FINDBODYINFO {
    static constexpr ServerOperation operation{"FINDBODYINFO", SuccessRule::ReturnCode};
    Text<"objCode"> objCode;
    Text<"objType"> objType;
    Text<"parentCode"> parentCode;
};

// The Discover tab's web entries for the account. Sent under the shared
// key of the server client's fixed-key requests.
struct FINDEXPLORES {
    static constexpr ServerOperation operation{"FINDEXPLORES", SuccessRule::ReturnMessage, "httpLogInFormat"};
    Text<"stuCode"> stuCode;
    Text<"lastTime"> lastTime;
    Text<"parentCode"> parentCode;
    Text<"cityCode"> cityCode;
};

// One page of the parent's feedback with the service's replies.
struct FINDFEEDBACKS {
    static constexpr ServerOperation operation{"FINDFEEDBACKS", SuccessRule::ReturnCode};
    Text<"userCode"> userCode;
    PageNumber<"pageNumber"> pageNumber;
    Text<"parentCode"> parentCode;
};

// A feedback of the parent ("objType" "P", "appType" "I"). Sent under the
// shared key of the server client's fixed-key requests.
struct FEEDBACK {
    static constexpr ServerOperation operation{"FEEDBACK", SuccessRule::ReturnMessage, "httpLogInFormat"};
    Text<"objectCode"> objectCode;
    Text<"content"> content;
    Text<"objType"> objType;
    Text<"parentCode"> parentCode;
    Text<"appType"> appType;
};

}  // namespace op
