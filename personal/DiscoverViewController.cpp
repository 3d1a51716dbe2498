/*
 * Shows the Discover tab's three-section table: one scan row, three fixed feature rows, and the
 * web entries returned by "FINDEXPLORES". viewDidLoad copies the account codes from the session
 * once, then asks for the entries. Each pull on the header asks again, and the reply ends the
 * header's loading state. Tapping a row opens the QR reader, a routed screen, or a
 * FunctionViewController page. A scanned text goes through the same web-address check and openPage
 * path as a web entry. Every reply and delayed call reaches the screen through `guarded`.
 */
#include "personal/DiscoverViewController.h"

#include "common/CustomMethod.h"
#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/ServerConfig.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "personal/DiscoverTableViewCell.h"
#include "personal/PersonalOperations.h"
#include "personal/detail/TabTable.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/NavigationController.h"
#include "widgets/FunctionViewController.h"
#include "widgets/WebAddress.h"

using namespace platform;

namespace {
// One fixed feature row: its title and the name of its bundled image.
struct FixedEntry {
    const char* title;
    const char* image;
};
// The order is the row order of kFeatureSection. didSelectRow uses the same index to choose the
// route: row 0, row 1, and any other row.
const FixedEntry kFeatureEntries[] = {{"精彩秀", "n_xiu"}, {"爱心加油站", "n_love"}, {"教育服务", "n_service"}};

// A value inside the query of an entry's address.
std::string queryValue(const std::string& value) {
    // Percent-encoded, so a code containing '&', '=' or a space cannot split or add a query field.
    return percentEncode(value);
}
}  // namespace

void DiscoverViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "发现";
    auto root = view();
    // The shared tab table gives both the table and its pull header. Both are kept, because the
    // scroll callbacks and doneLoadingTableViewData use them.
    auto made = personaldetail::makeTabTable(*root, self<DiscoverViewController>());
    tableView = made.table;
    refreshHeader = made.header;
    // Registered before any load, so that dequeueReusableCell("Cell", ip) in cellForRow can
    // produce a cell of this class.
    tableView->registerClass<DiscoverTableViewCell>("Cell");

    // The codes are read once here. Later requests and addresses use these copies, except
    // parentCode, which is read from the session each time.
    auto session = SignedInSession::shared();
    stuCode = session->stuCode;
    schCode = session->schCode;
    classCode = session->classCode;
    userType = session->userType;
    parent = session->parent;
    // The first load passes refresh=false, so its reply reloads the table but does not touch the
    // pull header.
    initData();

    makeHUD("", root);
}

void DiscoverViewController::initData() {
    sendExplores(false);
}

void DiscoverViewController::reloadTableViewDataSource() {
    // Set before sending, so that refreshHeaderIsLoading reports true until
    // doneLoadingTableViewData clears it.
    reloading = true;
    sendExplores(true);
}

void DiscoverViewController::sendExplores(bool refresh) {
    // lastTime is always the epoch, so every reply is the full list rather than changes since a
    // time. cityCode is empty when the session has no parent.
    ServerRequests::send(
        op::FINDEXPLORES{.stuCode = stuCode,
                         .lastTime = "1970-01-01",
                         .parentCode = SignedInSession::shared()->parentCode(),
                         .cityCode = parent ? parent->cityCode : std::string()},
        guarded<DiscoverViewController>(
            [refresh](DiscoverViewController& me, const ResultOf<op::FINDEXPLORES>& r) { me.onExplores(refresh, r); }));
}

void DiscoverViewController::onExplores(bool refresh, const ResultOf<op::FINDEXPLORES>& reply) {
    if (reply.succeeded()) {
        // Each good reply gives the whole list: it replaces what was shown.
        entries = reply.model();
        // A successful but empty reply clears the entry section too.
        tableView->reloadData();
    } else {
        // On failure the entries shown before stay in place. The message names a network failure,
        // or else gives the server's own text.
        showMessage(reply.networkFailure() ? kNetworkFailure : reply.message, 0.5);
    }
    // Only a pull ends the header's loading. After the first load, `reloading` was never set.
    if (refresh) doneLoadingTableViewData();
}

void DiscoverViewController::doneLoadingTableViewData() {
    reloading = false;
    refreshHeader->finishedLoading(*tableView);
}

std::optional<double> DiscoverViewController::refreshHeaderLastUpdated(PullRefreshHeader&) {
    // The header is told the data was updated "now" whenever it asks, not when the last reply
    // arrived.
    return platform::clock().now();
}

std::optional<std::string> DiscoverViewController::entryAddress(const DiscoverEntry& entry) const {
    const std::string parentCode = SignedInSession::shared()->parentCode();
    // Built as base URL + encoded entry path + query. userCode repeats parentCode. For example,
    // schCode "S 1" becomes "schCode=S%201".
    std::string address = serverBaseURL() + CustomMethod::sharedMethod().encode(entry.url) +
                          "?schCode=" + queryValue(schCode) + "&parentCode=" + queryValue(parentCode) +
                          "&classCode=" + queryValue(classCode) + "&stuCode=" + queryValue(stuCode) +
                          "&userCode=" + queryValue(parentCode) + "&userType=" + queryValue(userType) +
                          "&cityCode=" + queryValue(parent ? parent->cityCode : std::string());
    // Any address isWebAddress rejects gives nothing, so didSelectRow shows kNotAWebAddress
    // instead of opening a page.
    if (!isWebAddress(address)) return std::nullopt;
    return address;
}

int DiscoverViewController::numberOfRows(TableView&, int section) {
    // Section 0 has one row and section 1 has three. Any other section, in practice kEntrySection,
    // has one row per server entry.
    if (section == kScanSection) return 1;
    if (section == kFeatureSection) return 3;
    return static_cast<int>(entries.size());
}

std::shared_ptr<TableViewCell> DiscoverViewController::cellForRow(TableView& table, IndexPath ip) {
    // If the dequeued cell is not a DiscoverTableViewCell, the cast is null and that null is
    // returned as is.
    auto cell = std::dynamic_pointer_cast<DiscoverTableViewCell>(table.dequeueReusableCell("Cell", ip));
    if (!cell) return cell;
    cell->accessoryType = CellAccessory::DisclosureIndicator;
    if (ip.section == kScanSection) {
        cell->label->text = "扫一扫";
        // A reused cell may have shown a server icon. Its URL is dropped before the bundled image
        // is set.
        cell->imgView->imageURL.clear();
        cell->imgView->image = Image::named("n_scan");
    } else if (ip.section == kFeatureSection && ip.row >= 0 && ip.row < 3) {
        cell->label->text = kFeatureEntries[ip.row].title;
        cell->imgView->imageURL.clear();
        cell->imgView->image = Image::named(kFeatureEntries[ip.row].image);
    } else if (ip.row >= 0 && static_cast<std::size_t>(ip.row) < entries.size()) {
        const auto& entry = *entries[static_cast<std::size_t>(ip.row)];
        cell->label->text = entry.name;
        // Loads the icon from the server base URL plus the entry's relative path. "暂无图片" is passed
        // as the fallback.
        ImageCache::shared().setImage(cell->imgView, serverBaseURL() + entry.icon, "暂无图片");
    }
    return cell;
}

void DiscoverViewController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    auto nav = navigationController();
    if (!nav) return;
    if (ip.section == kScanSection) {
        // Kept in a member so the reader stays alive while presented. It reports back through
        // readerDidScanResult or readerDidCancel.
        readerView = std::make_shared<QRReaderController>();
        readerView->delegate = self<DiscoverViewController>();
        presentViewController(readerView, true);
        return;
    }
    if (ip.section == kFeatureSection) {
        // Row 0 and row 1 have their own screens. Any other row in this section goes to the
        // service screen.
        const Destination<>& destination = ip.row == 0   ? route::ActivityViewController
                                           : ip.row == 1 ? route::SupportOfLoveController
                                                         : route::ServiceViewController;
        pushNext(Router::shared().screenFor(destination));
        return;
    }
    // Guards against a tap that arrives after a reload shortened the list.
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= entries.size()) return;
    const auto& entry = *entries[static_cast<std::size_t>(ip.row)];
    if (auto address = entryAddress(entry))
        openPage(*address, entry.name);
    else
        showMessage(kNotAWebAddress, 0.5);
}

void DiscoverViewController::openPage(const std::string& address, const std::string& pageTitle) {
    auto nav = navigationController();
    if (!nav) return;
    auto page = std::make_shared<FunctionViewController>();
    // The page is given the address and the title; pushNext shows it.
    page->url = address;
    page->title = pageTitle;
    pushNext(page);
}

void DiscoverViewController::readerDidScanResult(QRReaderController&, const std::string& result) {
    // The scanned text is checked only after the reader has finished dismissing, so the pushed
    // page or the message appears over this screen.
    dismissViewController(true, guarded<DiscoverViewController>([result](DiscoverViewController& me) {
                              if (isWebAddress(result))
                                  me.openPage(result, "");
                              else {
                                  // Only the fact is logged, never the scanned text itself.
                                  platform::log("Discover: a scanned text that is no web address was not opened");
                                  me.showMessage(kNotAWebAddress, 0.5);
                              }
                          }));
}

void DiscoverViewController::readerDidCancel(QRReaderController&) {
    // A cancel only closes the reader; nothing is opened or shown.
    dismissViewController(true);
}

void DiscoverViewController::scrollViewDidScroll(ScrollView& sv) {
    // Forwards only the table's own scroll events to the pull header, and only once the header
    // exists.
    if (&sv == tableView.get() && refreshHeader) refreshHeader->scrollViewDidScroll(sv);
}

void DiscoverViewController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (&sv == tableView.get() && refreshHeader) refreshHeader->scrollViewDidEndDragging(sv);
}
