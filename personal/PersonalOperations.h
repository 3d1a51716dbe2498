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

}  // namespace op
