/*
 * Builds and runs the sample messaging service. configure() collects users, tokens, portraits and
 * class groups from the sample JSON. start() then brings up the TMTP, storage and navigation
 * peers, registers those users, seeds the parent's mailbox and publishes the upload answers. Chat
 * messages arrive on the TMTP thread: call messages to a teacher go to the call answerer, and any
 * other message goes to acknowledge(). configure() must come first, since start() only registers
 * what it collected.
 */
#include "tools/SampleMessaging.h"

#include <cmath>
#include <ctime>

#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKLocationMessage.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "platform/Image.h"
#include "platform/Json.h"
#include "protocol-stack/tksdk/proto/CSMsg.pb.h"

using platform::jArray;
using platform::jObject;
using platform::Json;
using platform::jString;
namespace sdk = com::tokalo::sdk;

namespace {

// Wraps a JSON body as a message from `from`. Without a group it uses one channel type and sets no
// group id; with a group it uses the other type and sets the group id. The send time is left 0,
// and deliverCallMessage overrides these flags.
sdk::DownStreamMessage content(const std::string& from, const std::string& objectName, const std::string& body,
                               const std::string& group = "") {
    sdk::DownStreamMessage m;
    m.set_fromuserid(from);
    m.set_type(sdk::ChannelType(group.empty() ? 1 : 3));
    if (!group.empty()) m.set_groupid(group);
    m.set_objectname(objectName);
    m.set_content(body);
    m.set_sendtime(0);
    m.set_flags(0x31);
    return m;
}

sdk::DownStreamMessage text(const std::string& from, const std::string& words, const std::string& group = "") {
    return content(from, "TK:TxtMsg", platform::toJsonText(Json{{"content", words}}), group);
}

// A picture of the school's colours: a sky over a green field.
std::shared_ptr<platform::Image> samplePicture(int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto at = (static_cast<std::size_t>(y) * width + x) * 3;
            // Rows above three fifths of the height are sky and the rest is field. For 640×480,
            // rows 0–287 are sky, and integer division makes their red climb from 120 at the top
            // to 179 at row 287. The field's green runs from 160 at the left edge to 199 at the
            // right.
            bool sky = y < height * 3 / 5;
            rgb[at] = static_cast<std::uint8_t>(sky ? 120 + 100 * y / height : 70);
            rgb[at + 1] = static_cast<std::uint8_t>(sky ? 180 + 60 * y / height : 160 + 40 * x / width);
            rgb[at + 2] = static_cast<std::uint8_t>(sky ? 240 : 80);
        }
    return platform::Image::fromRgb(width, height, std::move(rgb));
}

// Two seconds of a 440 Hz tone as bare 8 kHz 16-bit samples.
std::string sampleVoice() {
    std::string pcm;
    // 16000 samples at 8000 per second make the two seconds. Each sample, of amplitude up to 8000,
    // is appended low byte first, giving 32000 bytes.
    for (int i = 0; i < 2 * 8000; ++i) {
        auto v = static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265358979 * 440 * i / 8000.0));
        pcm += static_cast<char>(v & 0xff);
        pcm += static_cast<char>((v >> 8) & 0xff);
    }
    return pcm;
}

}  // namespace

void SampleMessaging::configure(const Json& sample, const std::string& serverBase) {
    const Json& login = jObject(sample, "login");
    const Json& parent = jObject(login, "parent");
    parent_ = jString(parent, "parentCode");
    tokens_[jString(parent, "token")] = parent_;
    profiles_[parent_] = {jString(parent, "parentName"), serverBase + jString(parent, "headPhoto")};
    // A teacher without a code is skipped. A teacher met twice, as a child's teacher and again in
    // contacts, is overwritten by the later entry. Only a non-empty token is registered for login.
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
            // A contact parent never replaces an existing profile, so the logged-in parent's own
            // entry wins.
            if (!code.empty() && !profiles_.count(code))
                profiles_[code] = {jString(p, "parentName"), serverBase + jString(p, "headPhoto")};
        }
    }
    const Json& messaging = jObject(sample, "messaging");
    if (!jString(messaging, "welcome").empty()) welcome_ = jString(messaging, "welcome");
    if (!jString(messaging, "acknowledgement").empty()) acknowledgement_ = jString(messaging, "acknowledgement");
    // Each child's class group, with a notice from its class teacher.
    for (const Json& student : jArray(login, "students")) {
        std::string classCode = jString(student, "classCode");
        std::string teacher = jString(jObject(student, "teaher"), "tchCode");
        if (classCode.empty() || teacher.empty()) continue;
        // Groups are unique by class code. Two children in one class yield one group, kept with
        // the teacher of the first of them.
        bool known = false;
        for (auto& g : groups_) known = known || g.first == classCode;
        if (!known) groups_.emplace_back(classCode, teacher);
    }
}

bool SampleMessaging::start(int naviPort) {
    tmtp_.serverTime = static_cast<std::uint32_t>(std::time(nullptr));
    tmtp_.onChatMessage = [this](const std::string& sender, const std::string& receiver,
                                 const sdk::UpStreamMessage& message) {
        // rfind at position 0 tests that the name starts with "TK:Voip". Such a message to a
        // teacher goes to the answerer and gets no acknowledgement. With no answerer set, it falls
        // to acknowledge(), which gives no reply for that name.
        if (callAnswerer_ && teachers_.count(receiver) && message.objectname().rfind("TK:Voip", 0) == 0) {
            callAnswerer_(sender, receiver, message.objectname(), message.content());
            return;
        }
        acknowledge(sender, receiver, message.objectname());
    };
    // The handler is set before the TMTP peer starts, so no early message misses it. If any peer
    // cannot start, all three are stopped and start() reports false.
    if (!tmtp_.start() || !storage_.start() || !navi_.start(static_cast<std::uint16_t>(naviPort))) {
        stop();
        return false;
    }
    answerNavigation();
    tmtp_.serveMessages(true);
    for (auto& [token, user] : tokens_) tmtp_.setUserForToken(token, user);
    for (auto& [user, profile] : profiles_) tmtp_.social.setUserProfile(user, profile.first, profile.second);
    // These are queued before any client connects, so the parent's first connect brings the
    // welcome. It also brings one notice per class group, sent from that class's teacher with the
    // class code as the group id.
    if (!parent_.empty() && !classTeacher_.empty()) tmtp_.addMessage(parent_, text(classTeacher_, welcome_));
    if (!parent_.empty())
        for (auto& [classCode, teacher] : groups_) tmtp_.addMessage(parent_, text(teacher, kGroupNotice, classCode));
    // A picture a user sends is uploaded to the storage and kept there (the
    // last one at one address), so the other side can download it.
    sdk::GetQNupTokenOutput token;
    // Both topic answers lead to /sample/upload.jpg, the path where the storage keeps uploads.
    // Each upload therefore replaces the previous one, and the URL the client asks for next
    // fetches it.
    token.set_stamp(1);
    token.set_token("sample-upload");
    tmtp_.setTopicAnswer("qnTkn", token.SerializeAsString());
    sdk::GetQNdownloadUrlOutput uploaded;
    uploaded.set_downloadurl(storageURL("/sample/upload.jpg"));
    tmtp_.setTopicAnswer("qnUrl", uploaded.SerializeAsString());
    storage_.setUploadPath("/sample/upload.jpg");
    // The teacher's own picture.
    storagePicture_ = storageURL("/sample/picture.jpg");
    storage_.putObject("/sample/picture.jpg", samplePicture(640, 480)->jpegData(0.8));
    return true;
}

void SampleMessaging::deliverCallMessage(const std::string& from, const std::string& to, const std::string& objectName,
                                         const std::string& body) {
    auto message = content(from, objectName, body);
    message.set_flags(0);
    tmtp_.serverTime = static_cast<std::uint32_t>(std::time(nullptr));
    tmtp_.deliverTo(to, message);
}

void SampleMessaging::setVoipServer(const std::string& address) {
    voipServer_ = address;
    // A non-zero TMTP port means start() has run. Before that, start() writes the navigation
    // answer itself and reads voipServer_ at that moment.
    if (tmtp_.port() != 0) answerNavigation();
}

void SampleMessaging::answerNavigation() {
    navi_.setServers("127.0.0.1:" + std::to_string(tmtp_.port()), "127.0.0.1:" + std::to_string(storage_.port()),
                     voipServer_);
}

void SampleMessaging::stop() {
    tmtp_.stop();
    navi_.stop();
    storage_.stop();
}

std::string SampleMessaging::storageURL(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(storage_.port()) + path;
}

std::string SampleMessaging::naviURL() const {
    return "http://127.0.0.1:" + std::to_string(navi_.port()) + "/navi.xml";
}

void SampleMessaging::acknowledge(const std::string& sender, const std::string& receiver,
                                  const std::string& objectName) {
    // Only a message to a teacher gets an answer. The answer is sent from that teacher back to the
    // sender, with the same object name.
    if (!teachers_.count(receiver)) return;
    std::optional<sdk::DownStreamMessage> answer;
    if (objectName == "TK:TxtMsg") {
        answer = text(receiver, acknowledgement_);
    } else if (objectName == "TK:ImgMsg") {
        auto picture = TKImageMessage::messageWithImage(samplePicture(640, 480));
        picture->imageUrl = storagePicture_;
        // The reply picture is drawn afresh, but its URL points at the teacher's picture stored by
        // start(). A failed encode sends "{}" as the body.
        answer = content(receiver, objectName, picture->encode().value_or("{}"));
    } else if (objectName == "TK:VcMsg") {
        auto voice = TKVoiceMessage::messageWithAudio(sampleVoice(), 2);
        answer = content(receiver, objectName, voice->encode().value_or("{}"));
    } else if (objectName == "TK:LBSMsg") {
        auto place = TKLocationMessage::messageWithLocationImage(
            samplePicture(360, 270), {kSchoolLatitude, kSchoolLongitude}, std::string(kSchoolPlace));
        answer = content(receiver, objectName, place->encode().value_or("{}"));
    }
    // Any other object name, such as a call message with no answerer, leaves `answer` empty and
    // nothing is sent.
    if (!answer) return;
    tmtp_.serverTime = static_cast<std::uint32_t>(std::time(nullptr));
    tmtp_.deliverTo(sender, *answer);
}
