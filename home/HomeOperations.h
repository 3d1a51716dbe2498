// The application-server operations only the Home tab sends. How an
// operation is declared and given its values: common/ServerOperations.h.
//
// Thread-safe: the declarations are constant.
#pragma once

#include "common/ServerOperations.h"

namespace op {

// The liveness beat; the reply is not read.
struct BEATLIVENESSP {
    static constexpr ServerOperation operation{"BEATLIVENESSP", SuccessRule::NotRead, "BEATLIVENESST"};
    Text<"cityCode"> cityCode;
    Text<"parentCode"> parentCode;
};

struct FINDPAYPRJSTUCODE {
    static constexpr ServerOperation operation{"FINDPAYPRJSTUCODE", SuccessRule::ReturnCode};
    Text<"proCode"> proCode;
    Text<"stuCodes"> stuCodes;
};

struct GETNOTICES {
    static constexpr ServerOperation operation{"GETNOTICES", SuccessRule::ReturnCode};
    Text<"schoolCode"> schoolCode;
    Text<"parentCode"> parentCode;
    Text<"lastTime"> lastTime;
    Text<"classCode"> classCode;
};

}  // namespace op
