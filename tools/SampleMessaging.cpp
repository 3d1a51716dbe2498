#include "tools/SampleMessaging.h"

#include <ctime>

#include "platform/Json.h"
#include "protocol-stack/tksdk/proto/CSMsg.pb.h"

using platform::jArray;
using platform::jObject;
using platform::Json;
using platform::jString;
namespace sdk = com::tokalo::sdk;

namespace {

sdk::DownStreamMessage text(const std::string& from, const std::string& content) {
    sdk::DownStreamMessage m;
    m.set_fromuserid(from);
    m.set_type(sdk::ChannelType(1));
    m.set_objectname("TK:TxtMsg");
    m.set_content(platform::toJsonText(Json{{"content", content}}));
    m.set_sendtime(0);
    m.set_flags(0x31);
    return m;
}

}  // namespace

void SampleMessaging::configure(const Json& sample, const std::string& serverBase) {
    const Json& login = jObject(sample, "login");
    const Json& parent = jObject(login, "parent");
    parent_ = jString(parent, "parentCode");
    tokens_[jString(parent, "token")] = parent_;
    profiles_[parent_] = {jString(parent, "parentName"), serverBase + jString(parent, "headPhoto")};
    auto addTeacher = [&](const Json& t) {
        std::string code = jString(t, "tchCode");
        if (code.empty()) return;
        teachers_[code] = true;
        profiles_[code] = {jString(t, "tchName"), serverBase + jString(t, "headPhoto")};
        if (!jString(t, "token").empty()) tokens_[jString(t, "token")] = code;
    };
    for (const Json& student : jArray(login, "students")) {
        const Json& teacher = jObject(student, "teaher");
        if (classTeacher_.empty()) classTeacher_ = jString(teacher, "tchCode");
        addTeacher(teacher);
    }
    for (auto& [classCode, contacts] : jObject(sample, "contacts").items()) {
        for (const Json& t : jArray(contacts, "teachers")) addTeacher(t);
        for (const Json& p : jArray(contacts, "parents")) {
            std::string code = jString(p, "parentCode");
            if (!code.empty() && !profiles_.count(code))
                profiles_[code] = {jString(p, "parentName"), serverBase + jString(p, "headPhoto")};
        }
    }
    const Json& messaging = jObject(sample, "messaging");
    if (!jString(messaging, "welcome").empty()) welcome_ = jString(messaging, "welcome");
    if (!jString(messaging, "acknowledgement").empty()) acknowledgement_ = jString(messaging, "acknowledgement");
}

bool SampleMessaging::start(int naviPort) {
    tmtp_.serverTime = static_cast<std::uint32_t>(std::time(nullptr));
    tmtp_.onChatMessage = [this](const std::string& sender, const std::string& receiver,
                                 const sdk::UpStreamMessage& message) {
        acknowledge(sender, receiver, message.objectname());
    };
    if (!tmtp_.start() || !storage_.start() || !navi_.start(static_cast<std::uint16_t>(naviPort))) {
        stop();
        return false;
    }
    navi_.setServers("127.0.0.1:" + std::to_string(tmtp_.port()), "127.0.0.1:" + std::to_string(storage_.port()));
    tmtp_.serveMessages(true);
    for (auto& [token, user] : tokens_) tmtp_.setUserForToken(token, user);
    for (auto& [user, profile] : profiles_) tmtp_.social.setUserProfile(user, profile.first, profile.second);
    if (!parent_.empty() && !classTeacher_.empty()) tmtp_.addMessage(parent_, text(classTeacher_, welcome_));
    return true;
}

void SampleMessaging::stop() {
    tmtp_.stop();
    navi_.stop();
    storage_.stop();
}

std::string SampleMessaging::naviURL() const {
    return "http://127.0.0.1:" + std::to_string(navi_.port()) + "/navi.xml";
}

void SampleMessaging::acknowledge(const std::string& sender, const std::string& receiver,
                                  const std::string& objectName) {
    if (!teachers_.count(receiver) || objectName != "TK:TxtMsg") return;
    tmtp_.serverTime = static_cast<std::uint32_t>(std::time(nullptr));
    tmtp_.deliverTo(sender, text(receiver, acknowledgement_));
}
