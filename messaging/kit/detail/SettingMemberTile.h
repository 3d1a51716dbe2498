// A 75 by 90 tile of the chat settings' member grid: a portrait above a
// name, a hidden delete mark at its top left corner, or a button tile (add,
// delete) showing only its picture. A member tile fills its name and
// portrait by itself: from the application's user provider, else from the
// messaging service. A tap tells the delegate.
//
// Main thread only; the service's answer is moved to the main loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "messaging/lib/TKUserInfo.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class SettingMemberTile;

class SettingMemberTileDelegate {
public:
    virtual ~SettingMemberTileDelegate() = default;
    virtual void headIconClicked(SettingMemberTile& tile) = 0;
};

class SettingMemberTile : public platform::View {
public:
    // `userId` empty: a button tile.
    SettingMemberTile(platform::Rect frame, const std::string& name, const std::string& picture,
                      const std::string& userId);

    std::weak_ptr<SettingMemberTileDelegate> delegate;
    // 0 a member, 1 a button.
    std::int64_t type = 0;
    std::string userId;
    std::shared_ptr<TKUserInfo> userInfo;
    std::shared_ptr<platform::ImageView> portrait, deleteTip;
    std::shared_ptr<platform::Label> nameLabel;

    void setPortraitStyle(std::int64_t style);
    void changeDeleteTipVisiable();
    // Asks the provider, then the service, for the member's record.
    void lookUp();

private:
    void show(std::shared_ptr<TKUserInfo> user);
};
