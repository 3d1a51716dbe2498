// What the Home screen opens for a tapped push notification: a class post
// opens its class circle, a fee project its detail (for the only child, or
// for the child the server names among several), a leave its detail for
// its child. The signed-in state's target says which; handing it on ends
// the launch by notification.
//
// The Home screen owns it and gives it the way to show a screen (pushed on
// the Home stack). A reply that comes after the opener has gone opens
// nothing. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class SignedInSession;
class Student;

namespace platform {
class ViewController;
}

class HomePushOpener : public std::enable_shared_from_this<HomePushOpener> {
public:
    using Show = std::function<void(const std::shared_ptr<platform::ViewController>&)>;

    explicit HomePushOpener(Show show);

    // Opens what `session`'s notification target names, for the parent's
    // `students`, and clears `session.isLaunchedByNotification`.
    void open(SignedInSession& session, const std::vector<std::shared_ptr<Student>>& students);

private:
    void openPaymentDetail(const std::string& stuCode, const std::string& proCode);

    Show show_;
};
