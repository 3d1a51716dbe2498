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
#include <variant>
#include <vector>

namespace platform {
class Window;
}
class Parent;
class Banner;
class TKUserInfo;
class FloatView;

// What a pushed notification asks the Home tab to open, read from its
// payload (a value the payload lacks is the empty text); nothing for any
// other kind of notification.
namespace handoff {
// A class post: the circle of the class `classCode`.
struct ClassPost {
    std::string classCode;
    bool operator==(const ClassPost&) const = default;
};
// A fee project: its detail, for the child the server names when there are several.
struct FeeProject {
    std::string proCode;
    bool operator==(const FeeProject&) const = default;
};
// A leave: its detail, for the child `stuCode`.
struct Leave {
    std::string stuCode;
    std::string leaveCode;
    bool operator==(const Leave&) const = default;
};
using Target = std::variant<std::monostate, ClassPost, FeeProject, Leave>;
}  // namespace handoff

class SignedInSession {
public:
    // The one session, created on first use.
    static std::shared_ptr<SignedInSession> shared();
    // Replaces the one session with an empty one (tests start from nothing).
    static void resetShared();

    std::shared_ptr<platform::Window> window;
    // The signed-in parent, set at sign-in from the login reply: the one
    // source of the parent's code that requests carry. One writer: the
    // messaging session's start (common/MessagingSession.cpp), which the main
    // screen calls with the reply of every sign-in; the logout clears it.
    // Everything else reads it (scripts/check-includes.sh).
    std::shared_ptr<Parent> parent;
    // The signed-in parent's code; "" while nobody is signed in. Screens read
    // it when a request goes out and keep no copy of it.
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
    handoff::Target notificationTarget;
};
