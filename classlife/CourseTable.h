// The course tables' shared pieces: a lesson period of the timetable read
// from the reply's "curriculum" (JSON text inside the reply), the term line,
// CourseLabel (one grid cell of the school timetable) and
// KCourseTableViewCell (the two-column row: time, text) that the
// kindergarten table and the weekly plan use.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

struct CoursePeriod {
    std::string startTime, endTime;
    // Monday to Friday; a period with fewer lessons has empty texts for the rest.
    std::vector<std::string> list;
    // The lesson of day `index` (0 Monday), empty past the list.
    std::string lesson(std::size_t index) const { return index < list.size() ? list[index] : std::string(); }
};

// The periods of "curriculum": its JSON text read again; text that is no
// JSON array gives none, an element that is no object is skipped.
std::vector<CoursePeriod> parseCurriculum(const std::string& curriculum);
// "第一学期" for "1", "第二学期" for "2", else "第<term>学期".
std::string termName(const std::string& term);

class CourseLabel : public platform::Label {
public:
    explicit CourseLabel(platform::Rect frame);
};

class KCourseTableViewCell : public platform::TableViewCell {
public:
    KCourseTableViewCell(platform::CellStyle style, std::string reuseIdentifier);
    std::shared_ptr<platform::Label> timeLabel, detailLabel;
    std::shared_ptr<platform::ImageView> line, shuLine;
};
