// The questionnaires of the current child's class ("问卷调查"), read from the
// signed-in state, a page at a time on the one paged list (no
// pull-to-refresh; the load-more footer above 9 rows). A good first page
// saves its time under "QuestionnaireRefeshLastTime_<child>" for the Home
// red marks; a refused or failed one never does. A row opens the
// questionnaire's detail, which remembers this screen to come back to.
//
// Opened through the route table (withRoute) or created with its default
// constructor. Main thread only.
#pragma once

#include <memory>

#include "classlife/Questionnaire.h"
#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/ui/PagedList.h"

// One row: the name in bold and the description below it.
class QuestionnaireCell : public platform::TableViewCell {
public:
    QuestionnaireCell(platform::CellStyle style, std::string reuseIdentifier);
    static double rowHeight() { return 65; }
    std::shared_ptr<platform::Label> titleLabel, introduceLabel;
};

class QuestionnaireViewController : public RootViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<QuestionnaireViewController> withRoute(const RouteContext& context);

    std::shared_ptr<platform::PagedList<Questionnaire>> list;
    std::shared_ptr<platform::TableView> myTableView;

    void viewDidLoad() override;

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return QuestionnaireCell::rowHeight(); }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
};
