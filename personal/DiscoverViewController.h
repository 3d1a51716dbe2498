// The Discover tab's screen ("发现"): one grouped table with the scan entry
// ("扫一扫", the QR reader), three fixed entries into other features ("精彩秀",
// "爱心加油站", "教育服务", opened through the route table) and the web
// entries the server lists for the account ("FINDEXPLORES", asked once when
// the screen loads and again on each pull). A web entry opens its page with
// the account's codes in the query; every value is escaped, and a page or a
// scanned text opens only when it is an http or https address.
//
// The codes (child, school, class, parent, user type, city) are taken from
// the signed-in session once, when the screen loads: a child chosen later on
// the Home tab does not change them.
//
// The main screen creates it with its default constructor as the root of
// the Discover stack. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ModelFields.h"
#include "common/RootViewController.h"
#include "common/ServerRequests.h"
#include "personal/DiscoverEntry.h"
#include "personal/PersonalOperations.h"
#include "platform/JsonFwd.h"
#include "platform/ui/RefreshViews.h"
#include "platform/ui/TableView.h"
#include "widgets/QRReaderController.h"

class Parent;

class DiscoverViewController : public RootViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate,
                               public platform::PullRefreshDelegate,
                               public QRReaderControllerDelegate {
public:
    static constexpr int kScanSection = 0, kFeatureSection = 1, kEntrySection = 2;
    static constexpr const char* kNotAWebAddress = "无法打开该内容";

    std::string stuCode, schCode, classCode, userType;
    std::shared_ptr<Parent> parent;
    // The server's entries, in reply order.
    std::vector<std::shared_ptr<DiscoverEntry>> entries;

    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<platform::PullRefreshHeader> refreshHeader;
    bool reloading = false;
    std::shared_ptr<QRReaderController> readerView;

    void viewDidLoad() override;
    // The first "FINDEXPLORES".
    void initData();
    // A pull: "FINDEXPLORES" again.
    void reloadTableViewDataSource();
    void doneLoadingTableViewData();

    // The address of web entry `entry` with the account's codes; nothing when
    // it would not be an http or https address.
    std::optional<std::string> entryAddress(const DiscoverEntry& entry) const;

    int numberOfSections(platform::TableView&) override { return 3; }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return 52; }
    double heightForHeader(platform::TableView&, int section) override { return section == 0 ? 0.01 : 10; }
    double heightForFooter(platform::TableView&, int) override { return 0.01; }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;

    void refreshHeaderDidTriggerRefresh(platform::PullRefreshHeader&) override { reloadTableViewDataSource(); }
    bool refreshHeaderIsLoading(platform::PullRefreshHeader&) override { return reloading; }
    std::optional<double> refreshHeaderLastUpdated(platform::PullRefreshHeader&) override;

    void readerDidScanResult(QRReaderController& reader, const std::string& result) override;
    void readerDidCancel(QRReaderController& reader) override;

private:
    void sendExplores(bool refresh);
    void onExplores(bool refresh, const ResultOf<op::FINDEXPLORES>& reply);
    void openPage(const std::string& address, const std::string& title);
};
