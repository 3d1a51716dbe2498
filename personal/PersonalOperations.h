// The application-server operations only the personal screens send. How an
// operation is declared and given its values: common/ServerOperations.h.
//
// Thread-safe: the declarations are constant.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/ServerOperations.h"
#include "personal/DiscoverEntry.h"
#include "platform/JsonFwd.h"

class UserFeedBack;

// The replies of the personal screens (PersonalOperations.cpp).
namespace personalreply {

// One person's profile: "RESULT" → "images" (the pictures' text), "relObj",
// and its "obj" → "idiograph" and "relation".
struct Profile {
    std::string images, relObj, idiograph, relation;
};
Profile profile(const platform::Json& reply);
// One entry per object of "RESULT".
std::vector<std::shared_ptr<DiscoverEntry>> explores(const platform::Json& reply);
// One feedback per object of "RESULT" → "feedbacks".
std::vector<std::shared_ptr<UserFeedBack>> feedbacks(const platform::Json& reply);

}  // namespace personalreply

namespace op {

// One person's profile. "objType" is "P" or "T"; a person code without
// either marker sends it empty.
struct FINDBODYINFO {
    static constexpr ServerOperation operation{"FINDBODYINFO", SuccessRule::ReturnCode};
    static constexpr auto reply = &personalreply::profile;
    Text<"objCode"> objCode;
    Text<"objType"> objType;
    Text<"parentCode"> parentCode;
};

// The Discover tab's web entries for the account. Sent under the shared
// key of the server client's fixed-key requests.
struct FINDEXPLORES {
    static constexpr ServerOperation operation{"FINDEXPLORES", SuccessRule::ReturnMessage, "httpLogInFormat"};
    static constexpr auto reply = &personalreply::explores;
    Text<"stuCode"> stuCode;
    Text<"lastTime"> lastTime;
    Text<"parentCode"> parentCode;
    Text<"cityCode"> cityCode;
};

// One page of the parent's feedback with the service's replies.
struct FINDFEEDBACKS {
    static constexpr ServerOperation operation{"FINDFEEDBACKS", SuccessRule::ReturnCode};
    static constexpr auto reply = &personalreply::feedbacks;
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
