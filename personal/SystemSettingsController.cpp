/*
 * Runs the four switch rows of the system settings screen. Each cell reports a switch change
 * through changeSwitchValue, which acts on the messaging session, the floating music button or the
 * sound player. cellForRow sets every switch except row 1 from switchShows. The music row reads
 * the sound player until the floating button posts its first "FloatViewClickNotification", and
 * after that shows the announced state.
 */
#include "personal/SystemSettingsController.h"

#include "common/MessagingSession.h"
#include "common/SignedInSession.h"
#include "messaging/kit/TKIM.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/services/SoundPlayer.h"
#include "platform/ui/AlertView.h"
#include "widgets/FloatView.h"

using namespace platform;

SystemSettingsController::~SystemSettingsController() {
    // Drops the observation that viewDidLoad registered under this object.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void SystemSettingsController::viewDidLoad() {
    MoreSecondViewController::viewDidLoad();
    NotificationCenter::defaultCenter().addObserver(
        "FloatViewClickNotification",
        guarded<SystemSettingsController>([](SystemSettingsController& me, const Notification& n) {
            // A missing or non-bool notification object counts as not playing.
            const bool* playing = std::any_cast<bool>(&n.object);
            me.displaySwitch4IsOnOrOff(playing && *playing);
        }),
        this);
    my_tagSound = 1;
}

void SystemSettingsController::displaySwitch4IsOnOrOff(bool playing) {
    // From here on row 3 shows isOn instead of the player, for as long as this screen lives.
    my_tagSound = 0;
    isOn = playing;
    myTableView->reloadData();
}

bool SystemSettingsController::switchShows(int row) const {
    auto session = SignedInSession::shared();
    switch (row) {
        case 0:
            return session->isTokaloConnect;
        case 2:
            // Shows on when there is no floating view or when it is not hidden.
            return !(session->floatView && session->floatView->isHiden);
        case 3:
            // Before any announcement the live player state for FloatView::kSoundKey decides;
            // after one, the last announced value does.
            return my_tagSound == 1 ? SoundPlayer::shared().isPlaying(FloatView::kSoundKey) : isOn;
        default:
            return true;
    }
}

std::shared_ptr<TableViewCell> SystemSettingsController::cellForRow(TableView& table, IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<MoreTableViewCell2>(table.dequeueReusableCell("cell"));
    if (!cell) cell = std::make_shared<MoreTableViewCell2>(CellStyle::Default, "cell");
    // A row past dataList keeps whatever label text the reused cell had.
    if (ip.row >= 0 && static_cast<std::size_t>(ip.row) < dataList.size())
        cell->label->text = dataList[static_cast<std::size_t>(ip.row)];
    // index_row tells changeSwitchValue which setting this cell's switch belongs to.
    cell->index_row = ip.row;
    cell->delegate = self<SystemSettingsController>();
    cell->selectionStyle = CellSelectionStyle::None;
    cell->accessoryType = CellAccessory::None;
    // "推送通知" keeps whatever its switch shows.
    if (ip.row != 1) cell->mySwitch->setOn(switchShows(ip.row));
    return cell;
}

void SystemSettingsController::changeSwitchValue(MoreTableViewCell2& cell, int indexRow) {
    // The switch has already moved, so its position is the state being asked for.
    const bool on = cell.mySwitch->isOn();
    auto session = SignedInSession::shared();
    if (indexRow == 0) {
        if (on) {
            MessagingSession::shared()->connect(
                guarded<SystemSettingsController>([](SystemSettingsController& me, bool connected) {
                    // On success an announcement goes out only when something is unread; with 3
                    // unread, "NotificationNewmsg" is posted once.
                    if (connected) {
                        if (TKIM::sharedTKIM()->getTotalUnreadCount() > 0)
                            NotificationCenter::defaultCenter().post("NotificationNewmsg");
                        return;
                    }
                    platform::log("SystemSettings: the messaging connect failed");
                    // The kit stops trying, and the switch shows what is.
                    MessagingSession::shared()->disconnect();
                    me.myTableView->reloadData();
                    me.showMessage(kConnectFailed);
                }));
        } else {
            MessagingSession::shared()->disconnect();
            auto alert = std::make_shared<AlertView>("提示", "关闭该功能消息将不可用",
                                                     std::weak_ptr<AlertViewDelegate>(), "确定");
            alert->show();
        }
    } else if (indexRow == 2) {
        // The flag means hide, so turning the switch on passes false.
        if (session->floatView) session->floatView->hideFloatViewWithFlag(!on);
    } else if (indexRow == 3) {
        auto& player = SoundPlayer::shared();
        if (on)
            player.play(FloatView::kSoundKey, FloatView::kFadeInterval);
        else
            player.pause(FloatView::kSoundKey, FloatView::kFadeInterval);
        // Posted in both directions, with the new state as the object.
        NotificationCenter::defaultCenter().post("MusicSwitchClickNotification", on);
    }
}
