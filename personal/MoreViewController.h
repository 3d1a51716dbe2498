// The Personal tab's screen ("个人"): the signed-in parent's profile row
// (photo, name, mobile number, points and the points button "爱·礼物"), the
// four setting rows ("修改密码", "系统设置", "辅助功能", "版本信息") and the
// logout button ("退出账户"). A pull logs the parent in again to bring the
// row up to date (only this tab's login reply changes). The points button
// opens the points page, whose address carries the password digest reversed
// ("zflh"); the address is never logged. A saved profile
// ("NotificationPassParInfo") is copied into the tab's parent: a value the
// announcement lacks keeps its field.
//
// Logout ("是否退出登录？", "确定"): the messaging connection is closed, the
// saved password, the push alias and tags and the signed-in state are
// cleared, the next start shows the login screen ("qdm_p_isQuit"), and the
// login screen replaces the main screen.
//
// The main screen creates it with its default constructor, hands it the
// login reply (setLoginResult) and makes it the root of the Personal stack.
// Main thread only.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/RootViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshViews.h"
#include "platform/ui/TableView.h"

class LogInResult;
class Parent;
class ParentInfoTableViewCell;

class ParentInfoTableViewCellDelegate {
public:
    virtual ~ParentInfoTableViewCellDelegate() = default;
    virtual void pressJiFenBtn(ParentInfoTableViewCell& cell) = 0;
};

// The profile row: photo, name, number, points, and the points button.
class ParentInfoTableViewCell : public platform::TableViewCell {
public:
    ParentInfoTableViewCell(platform::CellStyle style, std::string reuseIdentifier);

    std::shared_ptr<platform::ImageView> imgView;
    std::shared_ptr<platform::Label> parentNameLabel, parentPhoneLabel, jifenLabel;
    std::shared_ptr<platform::Button> jifenButton;
    std::weak_ptr<ParentInfoTableViewCellDelegate> delegate;

    void jifen();
};

class MoreViewController : public RootViewController,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate,
                           public platform::PullRefreshDelegate,
                           public platform::AlertViewDelegate,
                           public ParentInfoTableViewCellDelegate {
public:
    static constexpr int kLogoutAlertTag = 10002;

    ~MoreViewController() override;

    std::shared_ptr<LogInResult> loginResult;
    void setLoginResult(std::shared_ptr<LogInResult> result) { loginResult = std::move(result); }

    const std::vector<std::string> titleList{"修改密码", "系统设置", "辅助功能", "版本信息"};
    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<platform::Button> exitView;
    std::shared_ptr<platform::PullRefreshHeader> refreshHeader;
    bool reloading = false;

    void viewDidLoad() override;
    // The logout button: asks first.
    void exit();
    // The points page.
    void pressJiFenBtn(ParentInfoTableViewCell& cell) override;
    // `text` with its characters in reverse order.
    static std::string fanZhuan(const std::string& text);
    // The points page's address for the tab's parent.
    std::string pointsPageAddress() const;
    // "NotificationPassParInfo".
    void reloadValue(const std::map<std::string, std::any>& userInfo);
    void reloadTableViewDataSource();
    void doneLoadingTableViewData();

    int numberOfSections(platform::TableView&) override { return 2; }
    int numberOfRows(platform::TableView&, int section) override { return section == 0 ? 1 : 4; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath ip) override { return ip.section == 0 ? 80 : 52; }
    double heightForHeader(platform::TableView&, int section) override { return section == 0 ? 0.01 : 10; }
    double heightForFooter(platform::TableView&, int section) override { return section == 0 ? 0.01 : 70; }
    std::shared_ptr<platform::View> viewForFooter(platform::TableView&, int section) override;
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;

    void refreshHeaderDidTriggerRefresh(platform::PullRefreshHeader&) override { reloadTableViewDataSource(); }
    bool refreshHeaderIsLoading(platform::PullRefreshHeader&) override { return reloading; }
    std::optional<double> refreshHeaderLastUpdated(platform::PullRefreshHeader&) override;

    void alertViewClickedButton(platform::AlertView& alert, int index) override;

private:
    std::shared_ptr<Parent> parent() const;
    void logOut();
    std::shared_ptr<platform::View> footer_;
};
