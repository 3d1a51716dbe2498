// The application-server operations only the school-life screens send: the
// charity station (students in need, pairing, the help diary), activities
// with entries and votes, the school mien, the school square and the
// parenting garden. How an operation is declared and given its values:
// common/ServerOperations.h.
//
// Thread-safe: the declarations are constant.
#pragma once

#include <memory>
#include <vector>

#include "common/SchoolMien.h"
#include "common/SchoolPost.h"
#include "common/ServerOperations.h"
#include "platform/JsonFwd.h"
#include "schoollife/ActivityModels.h"
#include "schoollife/CharityModels.h"

// The replies read as a list, not a model of their own (SchoolLifeOperations.cpp).
namespace schoollifereply {

// One mien per object of "RESULT".
std::vector<std::shared_ptr<SchoolMien>> miens(const platform::Json& reply);
// One post per object of "RESULT".
std::vector<std::shared_ptr<SchoolPost>> posts(const platform::Json& reply);

}  // namespace schoollifereply

namespace op {

struct FINDLOVEASSISTS {
    static constexpr ServerOperation operation{"FINDLOVEASSISTS", SuccessRule::ReturnCode};
    static constexpr auto reply = &LoveAssistResult::loveAssistResultWithDict;
    PageNumber<"pageNumber"> pageNumber;
    Text<"parentCode"> parentCode;
};

struct FINDLOVEASSISTDETAIL {
    static constexpr ServerOperation operation{"FINDLOVEASSISTDETAIL", SuccessRule::ReturnCode};
    static constexpr auto reply = &LovePersonal::lovePersonalWithDict;
    Text<"assistCode"> assistCode;
    Text<"proposerCode"> proposerCode;
    Text<"parentCode"> parentCode;
};

// Sent with ServerRequests::sendEscapedTwice: its server decodes the packet
// once more than the others.
struct APPLYLOVEASSIST {
    static constexpr ServerOperation operation{"APPLYLOVEASSIST", SuccessRule::ReturnCode};
    Text<"assistCode"> assistCode;
    Text<"proposerCode"> proposerCode;
    Text<"proposerType"> proposerType;
    Text<"proposerName"> proposerName;
    Text<"proposerPhone"> proposerPhone;
    Text<"proposerAdress"> proposerAdress;
    Text<"proposerCondition"> proposerCondition;
    Text<"proposerIncome"> proposerIncome;
    Text<"parentCode"> parentCode;
};

struct FINDOWNLOVEASSISTS {
    static constexpr ServerOperation operation{"FINDOWNLOVEASSISTS", SuccessRule::ReturnCode};
    static constexpr auto reply = &LoveAssistResult::loveAssistResultWithDict;
    Text<"proposerCode"> proposerCode;
    Text<"proposerType"> proposerType;
    PageNumber<"pageNumber"> pageNumber;
    Text<"parentCode"> parentCode;
};

struct FINDLOVETRACKS {
    static constexpr ServerOperation operation{"FINDLOVETRACKS", SuccessRule::ReturnCode};
    static constexpr auto reply = &LoveTrackResult::loveTrackResultWithDict;
    Text<"assistCode"> assistCode;
    Text<"proposerCode"> proposerCode;
    Text<"proposerType"> proposerType;
    PageNumber<"pageNumber"> pageNumber;
    Text<"parentCode"> parentCode;
};

// A help-diary post with its pictures (an upload, judged on the message).
struct ADDLOVETRACK {
    static constexpr ServerOperation operation{"ADDLOVETRACK", SuccessRule::ReturnMessage};
    Text<"assistCode"> assistCode;
    Text<"proposerCode"> proposerCode;
    Text<"proposerType"> proposerType;
    Text<"trackNote"> trackNote;
};

struct GETSCHOOLMIENS {
    static constexpr ServerOperation operation{"GETSCHOOLMIENS", SuccessRule::ReturnCode};
    static constexpr auto reply = &schoollifereply::miens;
    Text<"schoolCode"> schoolCode;
    Text<"parentCode"> parentCode;
    Text<"lastTime"> lastTime;
};

// Its posts count only when the message is "操作成功" as well as the code "00".
struct FINDSCHOOLPOST {
    static constexpr ServerOperation operation{"FINDSCHOOLPOST", SuccessRule::ReturnCodeAndMessage};
    static constexpr auto reply = &schoollifereply::posts;
    Text<"schoolCode"> schoolCode;
    Text<"lastTime"> lastTime;
    Text<"studentCode"> studentCode;
    Text<"parentCode"> parentCode;
};

struct GETSPLENDORLIST {
    static constexpr ServerOperation operation{"GETSPLENDORLIST", SuccessRule::ReturnCode};
    static constexpr auto reply = &ActivityResult::activityResultWithDict;
    Text<"schCode"> schCode;
    Text<"createCode"> createCode;
    PageNumber<"pageNumber"> pageNumber;
    Text<"parentCode"> parentCode;
};

// An entry with its one picture ("headPhoto").
struct ENROLLSPLENDOR {
    static constexpr ServerOperation operation{"ENROLLSPLENDOR", SuccessRule::ReturnCode};
    Text<"enrollName"> enrollName;
    Text<"enrollDesc"> enrollDesc;
    Text<"splendorCode"> splendorCode;
    Text<"createCode"> createCode;
};

struct GETENROLLLIST {
    static constexpr ServerOperation operation{"GETENROLLLIST", SuccessRule::ReturnCode};
    static constexpr auto reply = &CheckEnrollResult::checkEnrollResultWithDict;
    Text<"userCode"> userCode;
    Text<"splendorCode"> splendorCode;
    PageNumber<"pageNumber"> pageNumber;
    Text<"parentCode"> parentCode;
};

struct VOTEENROLL {
    static constexpr ServerOperation operation{"VOTEENROLL", SuccessRule::ReturnCode};
    Text<"userCode"> userCode;
    Text<"splendorCode"> splendorCode;
    Text<"enrollCode"> enrollCode;
    Text<"parentCode"> parentCode;
};

// The parenting garden pages under "page".
struct FINDHOMELAND {
    static constexpr ServerOperation operation{"FINDHOMELAND", SuccessRule::ReturnCode};
    static constexpr auto reply = &Home_sch_inactiveResult::Home_sch_inactiveResultWithDict;
    Text<"schCode"> schCode;
    Text<"classCode"> classCode;
    Text<"year"> year;
    PageNumber<"page"> page;
    Text<"parentCode"> parentCode;
};

}  // namespace op
