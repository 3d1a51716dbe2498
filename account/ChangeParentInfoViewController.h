// A read-only view of the parent: photo, name, phone and relation, with
// "修改" opening the profile form (NewParentInfoViewController). It follows
// "NotificationPassParInfo" to show what a save changed. Nothing in the
// application opens it. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/UI.h"

class ChangeParentInfoViewController : public RootViewController,
                                       public platform::TableViewDataSource,
                                       public platform::TableViewDelegate {
public:
    ~ChangeParentInfoViewController() override;

    std::string parertName;
    std::string phoneNumber;
    std::string Relationship;
    std::shared_ptr<platform::Image> image;

    std::shared_ptr<platform::TableView> myTableView;

    void viewDidLoad() override;
    // "修改".
    void changeParentInfo();
    // "NotificationPassParInfo": name, phone, relation and photo.
    void reloadValue(const platform::Notification& notification);

    int numberOfRows(platform::TableView&, int) override { return 4; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, platform::IndexPath ip) override;
    double heightForRow(platform::TableView&, platform::IndexPath ip) override { return ip.row == 0 ? 80 : 44; }
    void didSelectRow(platform::TableView& table, platform::IndexPath ip) override { table.deselectRow(ip, true); }
};
