/*
 * Decodes the week-plan reply and lays out its rows. Week_PlanResult reads the return code and, on
 * success, builds a TchPlan for the teaching plan and for the recipe plan when each is present;
 * each TchPlan fills its lists according to recType. recipeRowHeight and Recipe_Cell use the same
 * width split and day index, so a recipe row's height fits the meal labels drawn in it.
 */
#include "classlife/WeekPlan.h"

#include <algorithm>

#include "common/CustomMethod.h"
#include "common/ModelDecoding.h"
#include "platform/Json.h"
#include "platform/Screen.h"
#include "platform/TextMetrics.h"

using namespace platform;

namespace {
const ModelField<TchPlan> kTchPlanFields[] = {
    {"startDate", &TchPlan::startDate}, {"createTime", &TchPlan::createTime},   {"objType", &TchPlan::objType},
    {"planCode", &TchPlan::planCode},   {"teachPlanId", &TchPlan::teachPlanId}, {"objVal", &TchPlan::objVal},
    {"endDate", &TchPlan::endDate},     {"period", &TchPlan::period},           {"schCode", &TchPlan::schCode},
    {"isvalid", &TchPlan::isvalid},     {"recType", &TchPlan::recType},
};

const ModelField<Week_PlanResult> kWeekPlanResultFields[] = {
    {"RETURN_CODE", &Week_PlanResult::returnCode},
    {"RETURN_MSG", &Week_PlanResult::returnMsg},
};

// A key counts as present only in an object, with a value that is neither null nor an empty
// string; so "teachPlan": "" yields no plan.
bool present(const Json& dict, const char* key) {
    return dict.is_object() && dict.contains(key) && !dict[key].is_null() &&
           !(dict[key].is_string() && dict[key].get<std::string>().empty());
}
}  // namespace

// An index beyond a meal's list gives an empty text, so a day missing from one meal leaves that
// cell blank.
std::string dayText(const std::vector<std::string>& list, std::size_t index) {
    return index < list.size() ? list[index] : std::string();
}

Tch_program Tch_program::tch_programWithDict(const Json& dict) {
    return {jString(dict, "title"), jString(dict, "content")};
}

Tch_content Tch_content::tch_contentWithDict(const Json& dict) {
    Tch_content c;
    c.title = jString(dict, "title");
    // Non-string entries become empty texts rather than being dropped, so later entries keep their
    // positions.
    for (const Json& t : jArray(dict, "list")) c.list.push_back(t.is_string() ? t.get<std::string>() : std::string());
    return c;
}

FieldTable<TchPlan> TchPlan::fields() {
    return kTchPlanFields;
}

std::shared_ptr<TchPlan> TchPlan::tchPlanWithDict(const Json& dict) {
    auto p = std::make_shared<TchPlan>();
    readFields(*p, dict);
    // recType "C" carries content and program arrays, with non-object entries skipped. "P" carries
    // a picture text in "content". Any other type keeps only the plain fields.
    if (p->recType == "C") {
        for (const Json& c : jArray(dict, "content"))
            if (c.is_object()) p->contents.push_back(Tch_content::tch_contentWithDict(c));
        for (const Json& c : jArray(dict, "program"))
            if (c.is_object()) p->programs.push_back(Tch_program::tch_programWithDict(c));
    } else if (p->recType == "P") {
        p->pic = jString(dict, "content");
    }
    return p;
}

FieldTable<Week_PlanResult> Week_PlanResult::fields() {
    return kWeekPlanResultFields;
}

std::shared_ptr<Week_PlanResult> Week_PlanResult::tch_PlanResultWithDict(const Json& dict) {
    auto r = std::make_shared<Week_PlanResult>();
    readFields(*r, dict);
    // On a failed reply both plans stay unset.
    if (r->returnCode != "00") return r;
    const Json& result = jObject(dict, "RESULT");
    if (present(result, "teachPlan")) r->tch_Plan = TchPlan::tchPlanWithDict(result["teachPlan"]);
    if (present(result, "recipePlan")) r->recipe_Plan = TchPlan::tchPlanWithDict(result["recipePlan"]);
    return r;
}

// Sorts the vector in place and returns its largest value, or 0 for an empty vector.
float bubbleSort(std::vector<float>& values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values.back();
}

// Each meal gets an equal share of the width right of the 64-point title column, and the tallest
// measured day text decides the height. For example, on a 320-point screen with 2 meals each text
// is 128 wide; a tallest text of 72 gives 82, and anything up to 60 gives 60.
double recipeRowHeight(const std::vector<Recipe_content>& meals, std::size_t index) {
    if (meals.empty()) return 60;
    const double w = (Screen::bounds().width() - 64) / static_cast<double>(meals.size());
    std::vector<float> heights;
    for (const auto& m : meals)
        heights.push_back(static_cast<float>(
            measureText(dayText(m.list, index), Font::system(15), {w, 10000}, LineBreakMode::CharWrap).height));
    // The 60 floor is pushed in so the maximum is never below the base height.
    heights.push_back(60);
    const float h = bubbleSort(heights);
    return h > 60 ? h + 10 : 60;
}

Week_planCell::Week_planCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double SW = Screen::bounds().width();
    titleLabel = std::make_shared<Label>(Rect(10, 0, 64, 60));
    titleLabel->textColor = Color::rgb(50, 50, 50);
    contentLabel = std::make_shared<Label>(Rect(84, 0, SW - 89, 60));
    contentLabel->textColor = CustomMethod::sharedMethod().colorWithHexString("999999");
    // Both labels share background, wrapping and font; only their frames and colours differ.
    for (auto& l : {titleLabel, contentLabel}) {
        l->backgroundColor = Color::clear();
        l->numberOfLines = 0;
        l->font = Font::system(15);
        addSubview(l);
    }
    line = std::make_shared<ImageView>(Rect(0, 59, SW, 1));
    shuLine = std::make_shared<ImageView>(Rect(79, 0, 1, 60));
    for (auto& v : {line, shuLine}) {
        v->image = Image::named("mk_noticeshuxian.png");
        addSubview(v);
    }
}

Recipe_Cell::Recipe_Cell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double SW = Screen::bounds().width();
    titleLabel = std::make_shared<Label>(Rect(0, 0, 64, 60));
    titleLabel->backgroundColor = Color::clear();
    titleLabel->numberOfLines = 0;
    titleLabel->font = Font::system(15);
    titleLabel->textColor = Color::rgb(50, 50, 50);
    titleLabel->textAlignment = TextAlignment::Center;
    addSubview(titleLabel);
    shuLine = std::make_shared<ImageView>(Rect(64, 0, 1, 60));
    line = std::make_shared<ImageView>(Rect(0, 59, SW, 1));
    for (auto& v : {line, shuLine}) {
        v->image = Image::named("mk_noticeshuxian.png");
        addSubview(v);
    }
}

void Recipe_Cell::setList(std::vector<Recipe_content> meals) {
    list = std::move(meals);
    // A reused cell drops its previous meal view, found by kMealsTag, before a new one is built.
    if (auto old = viewWithTag(kMealsTag)) old->removeFromSuperview();
    const double SW = Screen::bounds().width();
    // indexrow must be set before setList; a negative value is read as day 0.
    const auto index = static_cast<std::size_t>(std::max<std::int64_t>(0, indexrow));
    const double h = recipeRowHeight(list, index);
    // The title, divider and bottom line are stretched to the height recipeRowHeight gives for
    // this day.
    titleLabel->setFrame(Rect(0, 0, 64, h));
    shuLine->setFrame(Rect(64, 0, 1, h));
    line->setFrame(Rect(0, h - 1, SW, 1));
    myview = std::make_shared<View>(Rect(64, 0, SW - 64, h));
    myview->tag = kMealsTag;
    addSubview(myview);
    // With no meals, only the empty meal view remains.
    if (list.empty()) return;
    const double w = (SW - 64) / static_cast<double>(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto meal = std::make_shared<Label>(Rect(static_cast<double>(i) * w, 0, w, h));
        meal->backgroundColor = Color::clear();
        meal->font = Font::system(15);
        meal->numberOfLines = 0;
        meal->textAlignment = TextAlignment::Center;
        meal->textColor = CustomMethod::sharedMethod().colorWithHexString("999999");
        meal->text = dayText(list[i].list, index);
        myview->addSubview(meal);
        // Separators go between meals only, with none after the last one.
        if (i + 1 < list.size()) {
            auto sep = std::make_shared<ImageView>(Rect(static_cast<double>(i + 1) * w, 0, 1, h));
            sep->image = Image::named("mk_noticeshuxian.png");
            myview->addSubview(sep);
        }
    }
}
