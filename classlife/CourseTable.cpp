/*
 * Reads the timetable's "curriculum" text into lesson periods and names the term. It also sets up
 * the two views the course tables share: the grey, centred grid label and the two-column time and
 * text row with its rules.
 */
#include "classlife/CourseTable.h"

#include "common/CustomMethod.h"
#include "platform/Json.h"
#include "platform/Screen.h"

using namespace platform;

std::vector<CoursePeriod> parseCurriculum(const std::string& curriculum) {
    std::vector<CoursePeriod> out;
    auto parsed = parseJson(curriculum);
    if (!parsed || !parsed->is_array()) return out;
    for (const Json& p : *parsed) {
        if (!p.is_object()) continue;
        CoursePeriod period;
        period.startTime = jString(p, "startTime");
        period.endTime = jString(p, "endTime");
        for (const Json& l : jArray(p, "list"))
            period.list.push_back(l.is_string() ? l.get<std::string>() : std::string());
        out.push_back(std::move(period));
    }
    return out;
}

std::string termName(const std::string& term) {
    if (term == "1") return "第一学期";
    if (term == "2") return "第二学期";
    // An empty term gives "第学期".
    return "第" + term + "学期";
}

CourseLabel::CourseLabel(Rect frame) : Label(frame) {
    backgroundColor = Color::whiteColor();
    textAlignment = TextAlignment::Center;
    textColor = CustomMethod::sharedMethod().colorWithHexString("999999");
    font = Font::system(14);
    numberOfLines = 0;
}

KCourseTableViewCell::KCourseTableViewCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    // The text column starts at 84, right of the time column (10 to 74) and the vertical rule at
    // 79, and ends 5 points short of the screen edge. The bottom rule sits at y 59 of the 60-point
    // row.
    const double SW = Screen::bounds().width();
    timeLabel = std::make_shared<Label>(Rect(10, 0, 64, 60));
    timeLabel->numberOfLines = 0;
    timeLabel->font = Font::system(15);
    timeLabel->textColor = Color::rgb(50, 50, 50);
    detailLabel = std::make_shared<Label>(Rect(84, 0, SW - 89, 60));
    detailLabel->numberOfLines = 0;
    detailLabel->font = Font::system(15);
    detailLabel->textColor = CustomMethod::sharedMethod().colorWithHexString("999999");
    for (auto& l : {timeLabel, detailLabel}) {
        l->backgroundColor = Color::clear();
        addSubview(l);
    }
    line = std::make_shared<ImageView>(Rect(0, 59, SW, 1));
    line->image = Image::named("mk_noticeshuxian.png");
    addSubview(line);
    shuLine = std::make_shared<ImageView>(Rect(79, 0, 1, 60));
    shuLine->image = Image::named("mk_noticeshuxian.png");
    addSubview(shuLine);
}
