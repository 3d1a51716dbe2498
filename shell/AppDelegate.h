// The application delegate: the one object that answers the system's
// application events and holds the signed-in state every screen reads
// (who is signed in, the current child's codes, the push registration id,
// the messaging users, the banners, a pushed notification waiting to be
// handled). The state lives in memory for the whole process.
//
// Reach it with AppDelegate::shared(). Main thread only, except `regid`,
// which the push client's callback writes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/ui/Window.h"

class Parent;
class Banner;
class TKUserInfo;
class FloatView;

class AppDelegate : public platform::ApplicationDelegate {
public:
    // The one delegate, created on first use.
    static std::shared_ptr<AppDelegate> shared();
    // Replaces the one delegate with a fresh one (tests start from an empty state).
    static void resetShared();

    // The signed-in state.
    std::shared_ptr<platform::Window> window;
    std::string app_parentCode;
    std::shared_ptr<Parent> parent;
    std::string userType;
    std::string stuCode;
    std::string schCode;
    std::string classCode;
    std::string passWord;
    std::string tel;
    std::string regid;
    bool isTokaloConnect = false;
    std::vector<std::shared_ptr<TKUserInfo>> allFriends;
    std::vector<std::shared_ptr<Banner>> all_Banners;
    std::shared_ptr<FloatView> floatView;
    bool isLaunchedByNotification = false;
    std::string notificationRequestType;
    platform::Json notificationParameter = platform::Json::object();
};
