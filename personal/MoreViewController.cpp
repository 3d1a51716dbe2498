/*
 * Implements the Personal tab. It shows a profile row (ParentInfoTableViewCell) with photo, name,
 * phone, points and the points button, four setting rows, and a footer with the logout button. The
 * profile comes from `loginResult`. A pull logs in again with the session's stored phone and
 * password and replaces it. kPassParInfo announcements patch the parent's fields in place. Rows
 * push routed screens or the second-level lists. Logout clears the messaging, push, stored and
 * session state, then makes the login screen the window's root.
 */
#include "personal/MoreViewController.h"

#include <any>
#include <map>

#include "common/CustomMethod.h"
#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/MessagingSession.h"
#include "common/ParentLogin.h"
#include "common/Router.h"
#include "common/ServerConfig.h"
#include "common/ShownNumber.h"
#include "common/SignedInSession.h"
#include "personal/AssistFunctionController.h"
#include "personal/DiscoverTableViewCell.h"
#include "personal/SystemSettingsController.h"
#include "personal/VersionInfoViewController.h"
#include "personal/detail/TabTable.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Screen.h"
#include "platform/Text.h"
#include "platform/UserDefaults.h"
#include "platform/services/PushClient.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "widgets/FunctionViewController.h"

using namespace platform;

namespace {
// The announcement carrying edited parent fields, read by reloadValue.
constexpr const char* kPassParInfo = "NotificationPassParInfo";
}  // namespace

// ---------------------------------------------------------------- profile row

ParentInfoTableViewCell::ParentInfoTableViewCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const Color grey = CustomMethod::sharedMethod().colorWithHexString("4c4c4c");
    imgView = std::make_shared<ImageView>(Rect(15, 10, 60, 60));
    imgView->cornerRadius = 5;
    imgView->clipsToBounds = true;
    addSubview(imgView);
    // Three stacked text lines at y 10, 32 and 53, all to the right of the 60-point photo.
    auto makeLabel = [&](double y) {
        auto label = std::make_shared<Label>(Rect(90, y, 200, 20));
        label->backgroundColor = Color::clear();
        label->textColor = grey;
        label->font = Font::system(15);
        addSubview(label);
        return label;
    };
    parentNameLabel = makeLabel(10);
    parentPhoneLabel = makeLabel(32);
    jifenLabel = makeLabel(53);

    // A full-height 80-point square at the right edge, holding an icon above a caption.
    jifenButton = std::make_shared<Button>(Rect(Screen::bounds().width() - 80, 0, 80, 80));
    jifenButton->backgroundColor = Color::clear();
    jifenButton->accessibilityLabel = "爱·礼物";
    auto icon = std::make_shared<ImageView>(Rect(25, 15, 30, 30));
    icon->image = Image::named("积分");
    jifenButton->addSubview(icon);
    auto caption = std::make_shared<Label>(Rect(5, 48, 70, 20));
    caption->text = "爱·礼物";
    caption->textAlignment = TextAlignment::Center;
    caption->font = Font::system(14);
    caption->textColor = Color::rgb(132, 134, 137);
    caption->backgroundColor = Color::clear();
    jifenButton->addSubview(caption);
    // The cell owns its button, so the button never outlives it.
    jifenButton->addAction([this](Control&) { jifen(); }, ControlEvent::TouchUpInside, this);
    addSubview(jifenButton);
}

void ParentInfoTableViewCell::jifen() {
    // Does nothing once the delegate is gone.
    if (auto d = delegate.lock()) d->pressJiFenBtn(*this);
}

// ---------------------------------------------------------------- screen

MoreViewController::~MoreViewController() {
    // Removes the observer that viewDidLoad registered with this object as its owner.
    NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<Parent> MoreViewController::parent() const {
    // Null when there is no login result or it has no result, so every user of this must handle no
    // parent.
    return loginResult && loginResult->result ? loginResult->result->parent : nullptr;
}

void MoreViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "个人";
    // Registered per load, with `this` as owner, so the destructor can remove it.
    NotificationCenter::defaultCenter().addObserver(
        kPassParInfo,
        guarded<MoreViewController>([](MoreViewController& me, const Notification& n) { me.reloadValue(n.userInfo); }),
        this);
    auto root = view();
    const Rect vf = root->frame();
    auto made = personaldetail::makeTabTable(*root, self<MoreViewController>());
    tableView = made.table;
    refreshHeader = made.header;

    // The button is inset 20 points on each side and sits in a 70-point footer.
    exitView = std::make_shared<Button>(Rect(20, 13, vf.width() - 40, 44));
    exitView->setBackgroundImage(Image::named("exit_bg"));
    exitView->setTitle("退出账户");
    exitView->addTarget(self<MoreViewController>(), &MoreViewController::exit, ControlEvent::TouchUpInside);
    footer_ = std::make_shared<View>(Rect(0, 0, vf.width(), 70));
    footer_->addSubview(exitView);

    makeHUD("", root);
}

std::shared_ptr<View> MoreViewController::viewForFooter(TableView&, int section) {
    // The logout footer appears only below section 1, the setting rows.
    return section == 1 ? footer_ : nullptr;
}

std::shared_ptr<TableViewCell> MoreViewController::cellForRow(TableView& table, IndexPath ip) {
    if (ip.section == 0) {
        auto cell = std::dynamic_pointer_cast<ParentInfoTableViewCell>(table.dequeueReusableCell("cell1"));
        if (!cell) cell = std::make_shared<ParentInfoTableViewCell>(CellStyle::Default, "cell1");
        cell->selectionStyle = CellSelectionStyle::None;
        auto p = parent();
        auto& cm = CustomMethod::sharedMethod();
        // With no parent, or no usable photo path, an empty URL is passed, along with "家长" as the
        // fallback.
        ImageCache::shared().setImage(cell->imgView, p ? cm.getUrlPathFromStr(p->headPhoto).value_or("") : "", "家长");
        cell->parentNameLabel->text = p ? p->parentName : "";
        cell->parentPhoneLabel->text = p ? p->mobilePhone : "";
        // A missing parent or missing points shows "0".
        cell->jifenLabel->text = "当前积分：" + shown::number(p ? p->penny : std::string(), shown::kPoints, "0");
        // The cell reports the points button through this controller's pressJiFenBtn.
        cell->delegate = self<MoreViewController>();
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<DiscoverTableViewCell>(table.dequeueReusableCell("cell2"));
    if (!cell) cell = std::make_shared<DiscoverTableViewCell>(CellStyle::Default, "cell2");
    cell->selectionStyle = CellSelectionStyle::None;
    if (ip.row >= 0 && static_cast<std::size_t>(ip.row) < titleList.size()) {
        cell->label->text = titleList[static_cast<std::size_t>(ip.row)];
        // The icon is named by row, e.g. row 2 uses "more_2". A row outside titleList keeps what
        // reuse left.
        cell->imgView->image = Image::named("more_" + std::to_string(ip.row));
    }
    cell->accessoryType = CellAccessory::DisclosureIndicator;
    return cell;
}

void MoreViewController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    auto nav = navigationController();
    if (!nav) return;
    RouteContext context;
    context.loginResult = loginResult;
    std::shared_ptr<ViewController> next;
    if (ip.section == 0) {
        // The photo currently displayed is passed to the editor. It is null when the row is not on
        // screen.
        auto cell = std::dynamic_pointer_cast<ParentInfoTableViewCell>(table.cellForRow(ip));
        context.image = cell ? cell->imgView->currentImage() : nullptr;
        next = Router::shared().screenFor(route::NewParentInfoViewController, context);
    } else if (ip.row == 0) {
        next = Router::shared().screenFor(route::ChangePasswordViewController, context);
    } else if (ip.row >= 1 && ip.row <= 3) {
        std::shared_ptr<MoreSecondViewController> list;
        if (ip.row == 1) {
            list = std::make_shared<SystemSettingsController>();
            list->setDataList({"即时消息", "推送通知", "音乐浮框", "播放音乐"});
        } else if (ip.row == 2) {
            list = std::make_shared<AssistFunctionController>();
            list->setDataList({"常见问题", "用户反馈", "清除缓存"});
        } else {
            list = std::make_shared<VersionInfoViewController>();
            list->setDataList({"客服电话", "关于Tesmira"});
        }
        list->title = titleList[static_cast<std::size_t>(ip.row)];
        list->setLoginResult(loginResult);
        next = list;
    }
    pushNext(next);
}

std::string MoreViewController::fanZhuan(const std::string& text) {
    // Reversed by whole characters, so a character outside the BMP stays whole.
    std::vector<std::string> characters;
    // Each character starts at `at` and runs over the UTF-8 continuation bytes (10xxxxxx) that
    // follow. For example, "aé" (61 C3 A9) splits into "a" and "é" and comes back as "éa".
    for (std::size_t at = 0; at < text.size();) {
        // Always advancing at least one byte means a stray continuation byte becomes its own piece
        // instead of stalling the loop.
        std::size_t next = at + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        characters.push_back(text.substr(at, next - at));
        at = next;
    }
    std::string reversed;
    for (auto it = characters.rbegin(); it != characters.rend(); ++it) reversed += *it;
    return reversed;
}

std::string MoreViewController::pointsPageAddress() const {
    auto p = parent();
    // Both query values are percent-encoded. With no parent, tfboy is empty.
    return serverBaseURL() + "client/parent_penny.jsp?tfboy=" + percentEncode(p ? p->parentCode : "") +
           "&zflh=" + percentEncode(fanZhuan(SignedInSession::shared()->passWord)) + "&objType=P";
}

void MoreViewController::pressJiFenBtn(ParentInfoTableViewCell&) {
    auto nav = navigationController();
    if (!nav) return;
    auto page = std::make_shared<FunctionViewController>();
    page->url = pointsPageAddress();
    page->title = "爱的礼物";
    pushNext(page);
}

void MoreViewController::reloadValue(const std::map<std::string, std::any>& userInfo) {
    auto p = parent();
    if (!p) return;
    // Maps announcement keys to parent fields. Note that "imagePath" fills headPhoto.
    const std::pair<const char*, std::string Parent::*> fields[] = {
        {"parentName", &Parent::parentName}, {"mobilePhone", &Parent::mobilePhone}, {"relation", &Parent::relation},
        {"imagePath", &Parent::headPhoto},   {"birthday", &Parent::birthday},       {"email", &Parent::email},
        {"address", &Parent::address},       {"idiograph", &Parent::idiograph},
    };
    // A value the announcement lacks keeps what the parent had.
    for (const auto& [key, member] : fields) {
        auto found = userInfo.find(key);
        if (found == userInfo.end()) continue;
        // A value that is not a std::string is skipped, like a missing key.
        if (const auto* text = std::any_cast<std::string>(&found->second)) (*p).*member = *text;
    }
    // The whole table is reloaded so the profile row shows the patched fields.
    tableView->reloadData();
}

void MoreViewController::reloadTableViewDataSource() {
    reloading = true;
    auto session = SignedInSession::shared();
    // Logs in again with the phone and password stored in the session. The reply decides whether
    // loginResult is replaced.
    sendParentLogin(session->tel, session->passWord,
                    guarded<MoreViewController>([](MoreViewController& me, const ServerReply& reply,
                                                   const std::shared_ptr<LogInResult>& login) {
                        // A network failure ends the loading and shows the message with no
                        // duration argument.
                        if (reply.networkFailure()) {
                            me.doneLoadingTableViewData();
                            me.showMessage(kNetworkFailure);
                            return;
                        }
                        // A refusal keeps the previous login result and shows the server's text.
                        if (reply.succeeded())
                            me.loginResult = login;
                        else
                            me.showMessage(reply.message, 0.5);
                        me.doneLoadingTableViewData();
                    }));
}

void MoreViewController::doneLoadingTableViewData() {
    reloading = false;
    refreshHeader->finishedLoading(*tableView);
    // Only the profile row is redrawn, because only it depends on loginResult.
    tableView->reloadRows({IndexPath{0, 0}}, RowAnimation::Automatic);
}

std::optional<double> MoreViewController::refreshHeaderLastUpdated(PullRefreshHeader&) {
    return platform::clock().now();
}

void MoreViewController::scrollViewDidScroll(ScrollView& sv) {
    if (&sv == tableView.get() && refreshHeader) refreshHeader->scrollViewDidScroll(sv);
}

void MoreViewController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (&sv == tableView.get() && refreshHeader) refreshHeader->scrollViewDidEndDragging(sv);
}

// ---------------------------------------------------------------- logout

void MoreViewController::exit() {
    auto alert = std::make_shared<AlertView>("", "是否退出登录？", self<MoreViewController>(), "取消",
                                             std::vector<std::string>{"确定"});
    // The tag lets alertViewClickedButton tell this alert from any other.
    alert->tag = kLogoutAlertTag;
    alert->show();
}

void MoreViewController::alertViewClickedButton(AlertView& alert, int index) {
    // Index 0 is "取消"; only index 1, "确定", logs out.
    if (alert.tag == kLogoutAlertTag && index == 1) logOut();
}

void MoreViewController::logOut() {
    // Messaging is signed out first. Then the push alias is cleared and every tag unsubscribed, so
    // this device stops receiving pushes for the account.
    MessagingSession::shared()->signOut();
    auto& push = PushClient::shared();
    push.setAlias("");
    for (const auto& tag : push.tags()) push.unsubscribeTag(tag);
    auto& defaults = UserDefaults::standard();
    // The stored password is removed, and the quit flag is set.
    defaults.removeObjectForKey("qdm_p_autouserPsw");
    defaults.setBool("qdm_p_isQuit", true);

    auto session = SignedInSession::shared();
    // The window is taken before the session's fields are cleared.
    auto window = session->window;
    session->parent = nullptr;
    session->passWord.clear();
    session->tel.clear();
    session->userType.clear();
    session->stuCode.clear();
    session->schCode.clear();
    session->classCode.clear();
    session->isTokaloConnect = false;
    session->allFriends.clear();

    auto login = Router::shared().screenFor(route::LoginViewController);
    // The login screen replaces the whole stack only when both the window and the screen exist.
    if (window && login) window->setRootViewController(login);
}
