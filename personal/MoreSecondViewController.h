// The Personal tab's second-level lists: MoreSecondViewController is a plain
// list of the titles the opener gives (`dataList`, rows 45 points high with
// a disclosure indicator, MoreTableViewCell); SystemSettingsController,
// AssistFunctionController and VersionInfoViewController build on it.
// MoreTableViewCell2 is the switch row of the system settings; its switch
// change goes to its delegate with the row it shows.
//
// Openers create a screen with its default constructor and set the title,
// `dataList` and `loginResult` before pushing it. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/RootViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/TableView.h"

class LogInResult;

class MoreTableViewCell : public platform::TableViewCell {
public:
    MoreTableViewCell(platform::CellStyle style, std::string reuseIdentifier);
    std::shared_ptr<platform::Label> label;
};

class MoreTableViewCell2;
class MoreTableViewCell2Delegate {
public:
    virtual ~MoreTableViewCell2Delegate() = default;
    virtual void changeSwitchValue(MoreTableViewCell2& cell, int indexRow) = 0;
};

class MoreTableViewCell2 : public platform::TableViewCell {
public:
    MoreTableViewCell2(platform::CellStyle style, std::string reuseIdentifier);
    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::Switch> mySwitch;
    int index_row = 0;
    std::weak_ptr<MoreTableViewCell2Delegate> delegate;

    void switchAction();
};

class MoreSecondViewController : public RootViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate {
public:
    std::shared_ptr<platform::TableView> myTableView;
    std::vector<std::string> dataList;
    std::shared_ptr<LogInResult> loginResult;

    void setDataList(std::vector<std::string> titles) { dataList = std::move(titles); }
    void setLoginResult(std::shared_ptr<LogInResult> result) { loginResult = std::move(result); }

    void viewDidLoad() override;

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(dataList.size()); }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return 45; }
};
