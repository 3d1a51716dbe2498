// The Home screen's hand-off of a tapped push notification.
#include "home/HomePushOpener.h"

#include <utility>
#include <variant>

#include "common/Classes.h"
#include "common/Destinations.h"
#include "common/Router.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "home/HomeOperations.h"
#include "platform/Log.h"

HomePushOpener::HomePushOpener(Show show) : show_(std::move(show)) {}

void HomePushOpener::open(SignedInSession& session, const std::vector<std::shared_ptr<Student>>& students) {
    auto show = [this](std::shared_ptr<platform::ViewController> screen) {
        if (screen && show_) show_(screen);
    };
    const handoff::Target target = session.notificationTarget;
    if (auto* post = std::get_if<handoff::ClassPost>(&target)) {
        show(Router::shared().screenFor(route::ClassFieldController, {}, {.classCode = post->classCode}));
    } else if (auto* fee = std::get_if<handoff::FeeProject>(&target)) {
        std::string proCode = fee->proCode;
        if (students.size() == 1) {
            openPaymentDetail(students[0] ? students[0]->stuCode : std::string(), proCode);
        } else if (students.size() >= 2) {
            std::string stuCodes;
            for (auto& s : students) stuCodes += (s ? s->stuCode : std::string()) + ",";
            stuCodes.pop_back();
            ServerRequests::send(op::FINDPAYPRJSTUCODE{.proCode = proCode, .stuCodes = stuCodes},
                                 [weak = weak_from_this(), proCode](const ResultOf<op::FINDPAYPRJSTUCODE>& reply) {
                                     auto me = weak.lock();
                                     if (!me) return;
                                     if (reply.succeeded())
                                         me->openPaymentDetail(reply.model(), proCode);
                                     else if (reply.refused())
                                         platform::log("FINDPAYPRJSTUCODE: " + reply.message);
                                 });
        }
    } else if (auto* leave = std::get_if<handoff::Leave>(&target)) {
        std::shared_ptr<Student> match;
        for (auto& s : students)
            if (s && s->stuCode == leave->stuCode) match = s;
        RouteContext context;
        context.child = match;
        show(Router::shared().screenFor(route::LeaveContentController, context, {.leaveCode = leave->leaveCode}));
    }
    session.isLaunchedByNotification = false;
}

void HomePushOpener::openPaymentDetail(const std::string& stuCode, const std::string& proCode) {
    if (auto screen = Router::shared().screenFor(route::PaymentDetailViewController, {},
                                                 {.stuCode = stuCode, .proCode = proCode}))
        if (show_) show_(screen);
}
