/*
 * Shows one person's profile in a grouped table. Section 0 is a single header cell, built once and
 * kept, that holds the portrait, the name and the second line. Section 1 has the signature row and
 * the album row, and reused cells are cleaned of earlier picture views before being filled.
 * initData works out the person's kind from the code, sends FINDBODYINFO, and stores the pictures,
 * signature and second line before reloading the table. A tap on the album row pushes the posts
 * screen only when there are pictures, which is also when that row shows a disclosure indicator.
 */
#include "personal/UserInfoController.h"

#include "common/CustomMethod.h"
#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/ServerOperations.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "personal/PersonalOperations.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/NavigationController.h"
#include "widgets/ChangeParentInfoTableViewCell.h"
#include "widgets/UIBarButtonItemSA.h"

using namespace platform;

namespace {

// The head cell is never dequeued; it is only built and cached by headCell, and only kInfoCellId
// is registered.
constexpr const char* kHeadCellId = "cellid";
constexpr const char* kInfoCellId = "cellid1";
// No more than three picture views are placed on the album row.
constexpr std::size_t kAlbumPictures = 3;

// A plain substring test, case-sensitive.
bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The picture paths of the reply's comma-separated text; empty entries are no pictures.
std::vector<std::string> picturePaths(const std::string& text) {
    // For "a.jpg,,b.jpg," (size 13), the first pass takes "a.jpg" from 0 to 5. The next pass finds
    // the empty piece 6 to 6 and skips it, then "b.jpg" is taken from 7 to 12. At start 13 the
    // piece is empty, and start 14 ends the loop. An empty text gives no paths.
    std::vector<std::string> out;
    std::size_t start = 0;
    // `<=` lets the piece after the last comma be examined, including an empty one at the very
    // end.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

std::shared_ptr<UserInfoController> UserInfoController::withRoute(const RouteContext& context,
                                                                  const route::param::UserInfoController& parameters) {
    auto screen = std::make_shared<UserInfoController>();
    screen->userId = parameters.userId;
    screen->userName = parameters.userName;
    screen->userHeadPhoto = parameters.userHeadPhoto;
    // The parent is taken from the session, not from the route context.
    screen->parent = SignedInSession::shared()->parent;
    return screen;
}

void UserInfoController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    navigationItem().leftBarButtonItem = UIBarButtonItemSA::barButtonItemWithImageName(
        "mk_back.png", "", self<UserInfoController>(), &UserInfoController::back);
    title = "详细资料";

    myTableView = std::make_shared<TableView>(root->bounds(), TableViewStyle::Grouped);
    myTableView->backgroundColor = Color::rgb(240, 240, 240);
    myTableView->backgroundView = nullptr;
    // The factory builds the info cell whenever the table has none to reuse.
    myTableView->registerCell(
        kInfoCellId, [] { return std::make_shared<ChangeParentInfoTableViewCell>(CellStyle::Default, kInfoCellId); });
    myTableView->dataSource = self<UserInfoController>();
    myTableView->delegate = self<UserInfoController>();
    root->addSubview(myTableView);

    makeHUD("", root);
    // This comes after makeHUD, because initData shows progress on the HUD.
    initData();
}

void UserInfoController::back() {
    dismissViewController(true);
}

void UserInfoController::initData() {
    // Cleared first, so a code that matches neither pattern leaves the kind empty even on a second
    // call.
    type.clear();
    if (contains(userId, "PN")) type = "P";
    if (contains(userId, "TR") || contains(userId, "TC")) type = "T";

    // hideProgress is reached only on the success path; the failure paths call showMessage
    // instead.
    showProgress("努力获取数据...");
    ServerRequests::send(
        op::FINDBODYINFO{.objCode = userId, .objType = type, .parentCode = SignedInSession::shared()->parentCode()},
        guarded<UserInfoController>([](UserInfoController& me, const ResultOf<op::FINDBODYINFO>& reply) {
            if (reply.networkFailure()) return me.showMessage(kNetworkFailure);
            if (!reply.succeeded()) return me.showMessage(reply.message);
            const auto& profile = reply.model();
            me.images = picturePaths(profile.images);
            me.gexingqianming = profile.idiograph;
            // A teacher's line uses relObj alone; `relation` is read only for a parent.
            if (me.type == "P")
                me.detailText = profile.relObj + "的" + profile.relation;
            else
                me.detailText = profile.relObj + "老师";
            // Reloaded only after every field has been set, so the rows read a complete reply.
            me.myTableView->reloadData();
            me.hideProgress();
        }));
}

std::shared_ptr<TableViewCell> UserInfoController::headCell() {
    // Built once, so its subviews are added only once; myimgView and the two labels always point
    // into this single cell.
    if (headCell_) return headCell_;
    auto cell = std::make_shared<TableViewCell>(CellStyle::Default, kHeadCellId);
    cell->selectionStyle = CellSelectionStyle::None;
    myimgView = std::make_shared<ImageView>(Rect(15, 7, 55, 55));
    myimgView->cornerRadius = 5;
    myimgView->clipsToBounds = true;
    cell->addSubview(myimgView);
    const Color grey = CustomMethod::sharedMethod().colorWithHexString("999999");
    // Each label sits at x 85 and is 200 wide; y 10 and y 40 give the name line and the second
    // line.
    auto label = [&](double y) {
        auto l = std::make_shared<Label>(Rect(85, y, 200, 20));
        l->backgroundColor = Color::clear();
        l->textColor = grey;
        l->font = Font::system(15);
        cell->addSubview(l);
        return l;
    };
    myparentNameLabel = label(10);
    myparentPhoneLabel = label(40);
    headCell_ = cell;
    return cell;
}

std::shared_ptr<TableViewCell> UserInfoController::cellForRow(TableView& table, IndexPath ip) {
    if (ip.section == 0) {
        auto cell = headCell();
        // The head cell is refilled on every call, with "家长" as the placeholder while the portrait
        // loads.
        ImageCache::shared().setImage(myimgView, userHeadPhoto, "家长");
        myparentNameLabel->text = userName;
        myparentPhoneLabel->text = detailText;
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<ChangeParentInfoTableViewCell>(table.dequeueReusableCell(kInfoCellId, ip));
    if (!cell) return table.dequeueReusableCell(kInfoCellId, ip);
    // The two rows share one reuse identifier: a cell keeps nothing of the row it showed before.
    for (std::size_t i = 0; i < kAlbumPictures; ++i)
        if (auto old = cell->viewWithTag(kAlbumPictureTag + static_cast<int>(i))) old->removeFromSuperview();
    // W is the view's width; the detail text sits in a frame that starts 220 points from the right
    // edge.
    const double W = view()->bounds().width();
    cell->detailLabel->setFrame(Rect(W - 220, 5, 210, 44));
    if (ip.row == 0) {
        cell->selectionStyle = CellSelectionStyle::None;
        cell->accessoryType = CellAccessory::None;
        cell->titleLabel->setFrame(Rect(10, 5, 80, 44));
        cell->titleLabel->text = kSignatureTitle;
        cell->detailLabel->text = gexingqianming;
        return cell;
    }
    cell->selectionStyle = CellSelectionStyle::Blue;
    cell->titleLabel->text = kAlbumTitle;
    cell->detailLabel->text.clear();
    if (images.empty()) {
        cell->accessoryType = CellAccessory::None;
        cell->titleLabel->setFrame(Rect(10, 0, 80, 44));
        return cell;
    }
    cell->accessoryType = CellAccessory::DisclosureIndicator;
    // The title moves down 15 points so that it is centred in the 73-high row that has pictures.
    cell->titleLabel->setFrame(Rect(10, 15, 80, 44));
    for (std::size_t i = 0; i < images.size() && i < kAlbumPictures; ++i) {
        // Pictures are 60 wide with 5 points between them. For W 375 they start at 155, 220 and
        // 285, and the last ends at 345.
        auto picture = std::make_shared<ImageView>(Rect(W - 220 + 65 * static_cast<double>(i), 6, 60, 60));
        picture->tag = kAlbumPictureTag + static_cast<int>(i);
        cell->addSubview(picture);
        ImageCache::shared().setImage(
            picture, CustomMethod::sharedMethod().getUrlPathFromStr(images[i]).value_or(std::string()), "moren3.png");
    }
    return cell;
}

double UserInfoController::heightForRow(TableView&, IndexPath ip) {
    if (ip.section == 0) return 70;
    // 73 fits the 60-high pictures at y 6. The head row is 70 for its 55-high portrait, and every
    // other row is 54.
    if (ip.row == 1 && !images.empty()) return 73;
    return 54;
}

void UserInfoController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    // Only the album row with pictures navigates, which matches the rows that get a disclosure
    // indicator and a blue selection.
    if (ip.section != 1 || ip.row != 1 || images.empty()) return;
    // The person's code goes in as parentCode, together with the kind worked out in initData.
    auto posts = Router::shared().screenFor(route::UserInfoFieldController, {}, {.parentCode = userId, .type = type});
    pushNext(posts);
}
