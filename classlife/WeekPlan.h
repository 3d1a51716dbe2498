// The weekly plan's records and rows: TchPlan (the teaching plan) and
// recipePlan (the recipe), each either text tables (record type "C") or one
// picture ("P"); their items Tch_program (a fixed entry), Tch_content (a
// line with a text for each weekday) and Recipe_content (a meal with a text
// for each weekday); Week_PlanResult (the "GETTEACHPLAN" reply); and the
// rows Week_planCell (one teaching-plan line for the chosen day) and
// Recipe_Cell (one weekday of the recipe, a column per meal, as tall as its
// tallest text). A weekday past an item's list reads as the empty text.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ModelFields.h"
#include "platform/JsonFwd.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

// The text of `list` at `index`, empty past its end.
std::string dayText(const std::vector<std::string>& list, std::size_t index);

struct Tch_program {
    std::string title, content;
    static Tch_program tch_programWithDict(const platform::Json& dict);
};

struct Tch_content {
    std::string title;
    std::vector<std::string> list;
    static Tch_content tch_contentWithDict(const platform::Json& dict);
};

using Recipe_content = Tch_content;

class TchPlan {
public:
    static std::shared_ptr<TchPlan> tchPlanWithDict(const platform::Json& dict);
    static FieldTable<TchPlan> fields();

    std::string startDate, createTime, objType, planCode, teachPlanId, objVal, endDate, period, schCode, isvalid,
        recType;
    std::vector<Tch_content> contents;  // "C": the lines (Recipe_content for a recipe)
    std::vector<Tch_program> programs;  // "C", teaching plan only
    std::string pic;                    // "P": the picture's server path
};

using recipePlan = TchPlan;

class Week_PlanResult {
public:
    // The plans only for "00", each when present, not null and not "".
    static std::shared_ptr<Week_PlanResult> tch_PlanResultWithDict(const platform::Json& dict);
    static FieldTable<Week_PlanResult> fields();

    std::string returnCode, returnMsg;
    std::shared_ptr<TchPlan> tch_Plan;
    std::shared_ptr<recipePlan> recipe_Plan;
};

// The largest of `values` after sorting them ascending in place (0 for none).
float bubbleSort(std::vector<float>& values);
// The height of the recipe row for weekday `index`: the tallest meal text
// (system font 15 within one column), plus 10 when above 60, else 60.
double recipeRowHeight(const std::vector<Recipe_content>& meals, std::size_t index);

class Week_planCell : public platform::TableViewCell {
public:
    Week_planCell(platform::CellStyle style, std::string reuseIdentifier);
    std::shared_ptr<platform::Label> titleLabel, contentLabel;
    std::shared_ptr<platform::ImageView> line, shuLine;
};

class Recipe_Cell : public platform::TableViewCell {
public:
    static constexpr int kMealsTag = 1000;
    Recipe_Cell(platform::CellStyle style, std::string reuseIdentifier);
    // Lays the day's meals out (reads indexrow: set it first).
    void setList(std::vector<Recipe_content> meals);

    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::ImageView> line, shuLine;
    std::shared_ptr<platform::View> myview;
    std::vector<Recipe_content> list;
    std::int64_t indexrow = 0;
};
