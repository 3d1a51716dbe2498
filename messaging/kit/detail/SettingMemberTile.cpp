/*
 * Builds a member tile's views and fills them from a user record. The constructor lays out the
 * portrait, a hidden delete mark and the name label, and sends taps to the delegate. lookUp asks
 * the application's provider first, then the messaging service, and both answers go through show.
 */
#include "messaging/kit/detail/SettingMemberTile.h"

#include "messaging/kit/TKKitDataCenter.h"
#include "messaging/kit/TKKitUtility.h"
#include "messaging/lib/TKIMClient.h"
#include "platform/RunLoop.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/ImageCache.h"

using namespace platform;

SettingMemberTile::SettingMemberTile(Rect frame, const std::string& name, const std::string& picture,
                                     const std::string& id)
    : View(frame), userId(id) {
    portrait = make<ImageView>(Rect(9, 9, 57, 57));
    portrait->image = TKKitUtility::imageNamed(picture);
    portrait->cornerRadius = 4;
    portrait->clipsToBounds = true;
    addSubview(portrait);
    // The mark sits at (-6, -6), so it reaches past the tile's top left corner; it stays hidden
    // until changeDeleteTipVisiable flips it.
    deleteTip = make<ImageView>(Rect(-6, -6, 20, 20));
    deleteTip->image = TKKitUtility::imageNamed("delete_member_tip");
    deleteTip->hidden = true;
    addSubview(deleteTip);
    nameLabel = make<Label>(Rect(10, 65, 57, 16));
    nameLabel->font = Font::system(12);
    nameLabel->textAlignment = TextAlignment::Center;
    nameLabel->backgroundColor = Color::clear();
    nameLabel->text = name;
    addSubview(nameLabel);
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addAction(
        [this](GestureRecognizer&) {
            // The delegate is weak, so a tap after the delegate is gone does nothing.
            if (auto d = delegate.lock()) d->headIconClicked(*this);
        },
        this);
    addGestureRecognizer(tap);
}

void SettingMemberTile::setPortraitStyle(std::int64_t style) {
    // Style 1 sets the radius to half the 57-point side, which makes the portrait a circle; any
    // other value keeps the 4-point rounding.
    portrait->cornerRadius = style == 1 ? 57.0 / 2 : 4;
}

void SettingMemberTile::changeDeleteTipVisiable() {
    deleteTip->hidden = !deleteTip->hidden;
}

void SettingMemberTile::lookUp() {
    // Button tiles have no id and never look anything up.
    if (userId.empty()) return;
    std::shared_ptr<TKUserInfo> found;
    // Only an answer delivered before this call returns is seen here; otherwise found stays empty
    // and the service is asked.
    TKKitDataCenter::getUserInfoFromProviderWithUserId(userId, [&found](std::shared_ptr<TKUserInfo> u) { found = u; });
    if (found) return show(found);
    // The tile must already be owned by a shared_ptr. The weak pointer lets a tile destroyed
    // before the answer arrives be skipped rather than kept alive.
    std::weak_ptr<SettingMemberTile> weak = std::static_pointer_cast<SettingMemberTile>(shared_from_this());
    TKIMClient::sharedTKIMClient().getUserInfo(
        userId,
        [weak](std::shared_ptr<TKUserInfo> user) {
            // The service answers on its own thread, so the views are touched only on the main
            // loop.
            postToMain([weak, user] {
                if (auto me = weak.lock()) me->show(user);
            });
        },
        [](std::int32_t) {});
}

void SettingMemberTile::show(std::shared_ptr<TKUserInfo> user) {
    // A null record leaves the tile unchanged.
    if (!user) return;
    userInfo = user;
    nameLabel->text = user->name();
    // With no portrait address, an empty address is passed along with the default portrait's name.
    ImageCache::shared().setImage(portrait, user->portraitUri.value_or(""), "default_portrait");
}
