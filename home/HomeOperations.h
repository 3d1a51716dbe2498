// The application-server operations only the Home tab sends. How an
// operation is declared and given its values: common/ServerOperations.h.
//
// Thread-safe: the declarations are constant.
#pragma once

#include "common/HomeNotice.h"
#include "common/ReplyReaders.h"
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
    static constexpr auto reply = &replyread::resultText;  // the child's code
    Text<"proCode"> proCode;
    Text<"stuCodes"> stuCodes;
};

struct GETNOTICES {
    static constexpr ServerOperation operation{"GETNOTICES", SuccessRule::ReturnCode};
    static constexpr auto reply = &HomeNoticeResult::homeNoticeResultWithDict;
    Text<"schoolCode"> schoolCode;
    Text<"parentCode"> parentCode;
    Text<"lastTime"> lastTime;
    Text<"classCode"> classCode;
};

}  // namespace op
