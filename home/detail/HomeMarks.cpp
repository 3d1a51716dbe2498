/*
 * Decides which new-content marks the Home tab lights for a child. Each MarkPair indexes one row
 * of kPairs. A row gives the key prefix, how the key is suffixed, the Student field holding the
 * latest server time, and the button tag for a school and for a kindergarten, where −1 means no
 * button. computeMarks compares, pair by pair, the child's time with the time stored under that
 * pair's key. markShownOnButton and anyShownMark then map the lit pairs onto button tags.
 */
#include "home/detail/HomeMarks.h"

#include "common/Classes.h"
#include "common/CustomMethod.h"
#include "common/LogInResult.h"
#include "platform/UserDefaults.h"

namespace homedetail {

namespace {

struct PairInfo {
    const char* prefix;
    enum Code { School, SchoolClass, Child, Class } code;
    // This is a member pointer naming which of the child's strings holds the pair's latest time.
    std::string Student::*time;
    int schoolTag;
    int kinderTag;
};

// In the order of MarkPair.
const PairInfo kPairs[kMarkPairs] = {
    {"SchoolMienRefeshLastTime_", PairInfo::School, &Student::schoolMienTime, 2002, 2002},
    {"HomeWorkRefeshLastTime_", PairInfo::SchoolClass, &Student::noticeTime, 0, 0},
    {"PayProjectRefeshLastTime_", PairInfo::Child, &Student::payProjectTime, 1001, 1001},
    {"ClassFieldRefeshLastTime_", PairInfo::Class, &Student::classPostTime, 1000, 1000},
    {"HomeWorkRefeshLastTime_", PairInfo::Child, &Student::homeWorkTime, 2000, -1},
    {"ExamResultRefeshLastTime_", PairInfo::Child, &Student::examResultTime, 2001, -1},
    {"ClassLogRefeshLastTime_", PairInfo::Class, &Student::classLogTime, -1, 2001},
    {"HomeLandRefeshLastTime_", PairInfo::Class, &Student::homelandTime, -1, 2000},
    {"WeekPlanRefeshLastTime_", PairInfo::Class, &Student::teachPlanTime, -1, 1002},
    {"QuestionnaireRefeshLastTime_", PairInfo::Child, &Student::questNewTime, 3002, 3002},
};

const PairInfo& info(MarkPair pair) {
    // There is no range check, so the pair must be below kMarkPairs.
    return kPairs[static_cast<std::size_t>(pair)];
}

}  // namespace

std::string markKey(MarkPair pair, const Student& child) {
    const auto& p = info(pair);
    std::string school = child.school ? child.school->schCode : std::string();
    std::string cls = child.classes ? child.classes->classCode : std::string();
    // With school "S1" and class "C2", the notice pair gives "HomeWorkRefeshLastTime_S1_C2", the
    // key NoticeViewController writes. A Child pair appends the student code instead.
    switch (p.code) {
        case PairInfo::School:
            return p.prefix + school;
        case PairInfo::SchoolClass:
            return p.prefix + school + "_" + cls;
        case PairInfo::Child:
            return p.prefix + child.stuCode;
        case PairInfo::Class:
            return p.prefix + cls;
    }
    // This is reached only for a code outside the four cases, and returns the bare prefix.
    return p.prefix;
}

const std::string& markTime(MarkPair pair, const Student& child) {
    // The result refers into `child` and is valid only while `child` lives.
    return child.*(info(pair).time);
}

MarkFlags computeMarks(const Student& child, platform::UserDefaults& defaults) {
    MarkFlags lit{};
    auto& cm = CustomMethod::sharedMethod();
    for (std::size_t i = 0; i < kMarkPairs; ++i) {
        auto pair = static_cast<MarkPair>(i);
        lit[i] = cm.compareCurrentDate(markTime(pair, child), defaults.stringForKey(markKey(pair, child)));
    }
    return lit;
}

int markTag(MarkPair pair, bool kindergarten) {
    const auto& p = info(pair);
    return kindergarten ? p.kinderTag : p.schoolTag;
}

bool markShownOnButton(const MarkFlags& lit, int tag, bool kindergarten) {
    for (std::size_t i = 0; i < kMarkPairs; ++i)
        if (lit[i] && markTag(static_cast<MarkPair>(i), kindergarten) == tag) return true;
    return false;
}

bool anyShownMark(const MarkFlags& lit, bool kindergarten) {
    for (std::size_t i = 0; i < kMarkPairs; ++i)
        if (lit[i] && markTag(static_cast<MarkPair>(i), kindergarten) >= 0) return true;
    return false;
}

}  // namespace homedetail
