// The head of a week grid: a horizontal scroll view with one 74-point column
// per head text (the head 64 x 50, 15-point, dark grey), grey sample texts
// under the heads (one row of an activity for one line, else rows of 60
// points of a meal) and thin lines between the columns and the rows.
// Nothing in the app creates one.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

class TitleView : public platform::View {
public:
    static constexpr double kColumnWidth = 74, kHeadWidth = 64, kHeadHeight = 50, kRowHeight = 60;

    // initViewWithFrame:withTopContentArray:lineCount: — `lineCount` rows of
    // sample texts under the heads (none when it is not positive).
    TitleView(platform::Rect frame, const std::vector<std::string>& topContentArray, int lineCount);

    std::shared_ptr<platform::ScrollView> scrollView;
    std::vector<std::shared_ptr<platform::Label>> headLabels;
    // Row by row, a column's sample after another's.
    std::vector<std::shared_ptr<platform::Label>> sampleLabels;
    std::vector<std::shared_ptr<platform::ImageView>> lines;
};
