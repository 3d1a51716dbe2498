// SignedInSession: the signed-in state every screen reads. Who is signed in
// (the parent, whose code is `parentCode()`, the user type, the MD5 of the password and
// the phone), the current child's codes (written by the Home tab when it
// loads and on every change of child), the push registration id, the
// messaging users, the banners, the messaging-connected flag, the floating
// music button and a pushed notification waiting to be handled, and the
// window whose root the account screens replace.
//
// The state lives in memory for the whole process. Logout clears nothing:
// the next login and the next Home tab overwrite the values, and
// `allFriends` is only ever appended to.
//
// Reach it with SignedInSession::shared(). Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Json.h"

namespace platform {
class Window;
}
class Parent;
class Banner;
class TKUserInfo;
class FloatView;

class SignedInSession {
public:
    // The one session, created on first use.
    static std::shared_ptr<SignedInSession> shared();
    // Replaces the one session with an empty one (tests start from nothing).
    static void resetShared();

    std::shared_ptr<platform::Window> window;
    // The signed-in parent, set at sign-in from the login reply: the one
    // source of the parent's code that requests carry.
    std::shared_ptr<Parent> parent;
    // The signed-in parent's code; "" while nobody is signed in.
    std::string parentCode() const;
    std::string userType;
    std::string stuCode;
    std::string schCode;
    std::string classCode;
    std::string passWord;  // MD5 (upper-case hexadecimal) of the signed-in password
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
