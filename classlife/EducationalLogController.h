// The educational log of a kindergarten class ("教育日志"): one card per
// entry (its time, text and author) in reply order, on the one paged list
// with pull-to-refresh and the load-more footer above 9 rows. A good first
// page saves "ClassLogRefeshLastTime_<class>" for the Home red mark; a
// refused or failed one never does, and a refused first page leaves the
// list refreshable.
//
// Opened through the route table (withRoute) or created with its default
// constructor with `student` set. Main thread only.
#pragma once

#include <memory>

#include "classlife/EducationalLog.h"
#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PagedList.h"

class Student;

class EducationalLogCell : public platform::TableViewCell {
public:
    EducationalLogCell(platform::CellStyle style, std::string reuseIdentifier);
    // The row's height for `log`: its text's height plus 97.
    static double rowHeight(const EducationalLog& log);
    void setLog(const EducationalLog& log);

    std::shared_ptr<platform::ImageView> card;
    std::shared_ptr<platform::Label> timeLabel, detailLabel, nameLabel;
};

class EducationalLogController : public RootViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<EducationalLogController> withRoute(const RouteContext& context);

    std::shared_ptr<Student> student;
    std::shared_ptr<platform::PagedList<EducationalLog>> list;
    std::shared_ptr<platform::TableView> myTableView;

    void viewDidLoad() override;

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
};
