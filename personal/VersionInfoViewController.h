// "版本信息": "客服电话" offers a call to the service's customer-service
// number (on a device that cannot call, the alert "该设备没有电话功能"), and
// "关于Tesmira" opens the about page (AboutSchoolViewController: the logo, the
// application's version and what the service is).
//
// Main thread only.
#pragma once

#include "personal/MoreSecondViewController.h"

class VersionInfoViewController : public MoreSecondViewController {
public:
    // The customer-service telephone number of this deployment.
    static constexpr const char* kServiceTelephone = "4008001234";

    void didSelectRow(platform::TableView&, platform::IndexPath) override;
};

class AboutSchoolViewController : public RootViewController {
public:
    std::shared_ptr<platform::ImageView> imgView;
    std::shared_ptr<platform::Label> versionsLabel, detailLabel;

    void viewDidLoad() override;
};
