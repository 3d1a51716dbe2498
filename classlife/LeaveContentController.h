// The detail of one leave request: five labelled lines (state, days,
// reason, the teacher who decides, the teacher's comment) under the child
// header, loaded once with "FINDLEAVEDETAIL". A value the reply lacks shows
// as an empty line; no child (a notification naming a child not in the
// login) shows an empty header.
//
// Created with its default constructor; the opener sets student (may be
// null) and leaveCode and pushes it. A plain screen: it reports no page
// views. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classlife/Leave.h"
#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"

class Student;

class LeaveContentCell : public platform::TableViewCell {
public:
    LeaveContentCell(platform::CellStyle style, std::string reuseIdentifier);
    static double rowHeight() { return 50; }
    std::shared_ptr<platform::Label> titleLabel, contentLabel;
};

namespace route::param {
struct LeaveContentController;
}  // namespace route::param

class LeaveContentController : public RootViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<LeaveContentController> withRoute(const RouteContext& context,
                                                             const route::param::LeaveContentController& parameters);

    std::shared_ptr<Student> student;
    std::string leaveCode;

    std::shared_ptr<LeaveContentResult> result;
    std::vector<std::string> titleArray, contentArray;
    std::shared_ptr<platform::TableView> myTableView;

    void viewDidLoad() override;
    void initData();

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return LeaveContentCell::rowHeight(); }
};
