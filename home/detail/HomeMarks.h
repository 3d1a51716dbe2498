// The Home tab's red marks: the ten pairs of a child's newest-item time and
// the last-refresh key that the feature's list writes, and which grid
// button (or the notice strip's dot) shows each pair for a school or a
// kindergarten child. Pure functions over the user defaults; main thread.
#pragma once

#include <array>
#include <cstddef>
#include <string>

class Student;
namespace platform {
class UserDefaults;
}

namespace homedetail {

enum class MarkPair : std::size_t {
    SchoolMien,
    SchoolNotices,
    FeeProjects,
    ClassCircle,
    Homework,
    TestScores,
    EducationalLog,
    ParentingGarden,
    WeeklyPlan,
    Questionnaires,
};
inline constexpr std::size_t kMarkPairs = 10;
using MarkFlags = std::array<bool, kMarkPairs>;

// The user-defaults key of `pair`, filled with the child's codes.
std::string markKey(MarkPair pair, const Student& child);
// The child's newest-item time of `pair`.
const std::string& markTime(MarkPair pair, const Student& child);
// Each pair: the newest item is later than the saved refresh time.
MarkFlags computeMarks(const Student& child, platform::UserDefaults& defaults);
// The grid button tag that shows `pair` for the school type; 0 for the
// notice strip's dot; -1 when the child's grid shows it nowhere.
int markTag(MarkPair pair, bool kindergarten);
bool markShownOnButton(const MarkFlags& lit, int tag, bool kindergarten);
// Any lit pair that the child's grid shows.
bool anyShownMark(const MarkFlags& lit, bool kindergarten);

}  // namespace homedetail
