// The sample back end's messaging service: the navigation endpoint
// ("navi.xml"), the TMTP server and the cloud storage of the tests' peers on
// 127.0.0.1, seeded from the sample school: the parent and the class
// teachers log in with their messaging tokens and carry their names and
// portraits. The parent's mailbox starts with a welcome text from the first
// child's class teacher (so the first connect brings it) and a notice in
// each child's class group (the group id is the class code). A teacher
// answers what a user sends: a text with a short acknowledgement, a
// picture with a picture (kept on the storage), a voice message with two
// seconds of voice, a location with the school's, so both directions can be
// seen.
//
// Thread contract: configure() and start() from one thread before use; the
// peers serve on their own threads.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/JsonFwd.h"
#include "support/messaging/NaviPeer.h"
#include "support/messaging/TmtpPeer.h"

class SampleMessaging {
public:
    // The welcome and the acknowledgement when the sample names none.
    static constexpr const char* kDefaultWelcome = "您好，欢迎使用家校通！有事请随时给我留言。";
    static constexpr const char* kDefaultAcknowledgement = "收到，谢谢！";
    // The class teacher's notice in each class group.
    static constexpr const char* kGroupNotice = "各位家长好，班级通知会发在这个群里。";
    // Where the teacher's location answer points.
    static constexpr double kSchoolLatitude = 30.274085, kSchoolLongitude = 120.155070;
    static constexpr const char* kSchoolPlace = "实验小学";

    // Reads the users from the sample school (its "login" reply and
    // "contacts"); `serverBase` prefixes the portrait paths.
    void configure(const platform::Json& sample, const std::string& serverBase);
    // Serves navigation on `naviPort` (0: any), the TMTP server and the
    // storage on free ports. False when a port cannot be had.
    bool start(int naviPort = 0);
    void stop();

    // Receives the call messages ("TK:Voip…") sent to a teacher, on the
    // serving thread: sender, teacher, object name, body. Set before start().
    using CallAnswerer = std::function<void(const std::string& sender, const std::string& teacher,
                                            const std::string& objectName, const std::string& body)>;
    void setCallAnswerer(CallAnswerer answerer) { callAnswerer_ = std::move(answerer); }
    // Delivers a private message from `from` to `to` (flags 0: neither
    // stored nor counted, as call messages are). On the serving thread.
    void deliverCallMessage(const std::string& from, const std::string& to, const std::string& objectName,
                            const std::string& body);

    // The voice server ("address:port") the navigation answer names; before
    // or after start().
    void setVoipServer(const std::string& address);

    int naviPort() const { return navi_.port(); }
    // The navigation address the application's transport setting names.
    std::string naviURL() const;
    testsupport::TmtpPeer& tmtp() { return tmtp_; }
    // An address on the storage.
    std::string storageURL(const std::string& path) const;

private:
    void answerNavigation();
    void acknowledge(const std::string& sender, const std::string& receiver, const std::string& objectName);

    testsupport::TmtpPeer tmtp_;
    testsupport::NaviPeer navi_;
    testsupport::StoragePeer storage_;
    std::map<std::string, std::string> tokens_;                            // token -> user id
    std::map<std::string, std::pair<std::string, std::string>> profiles_;  // user -> name, portrait
    std::map<std::string, bool> teachers_;
    std::string parent_, classTeacher_;
    std::vector<std::pair<std::string, std::string>> groups_;  // class code, class teacher
    std::string storagePicture_;
    std::string voipServer_ = "v:1";
    CallAnswerer callAnswerer_;
    std::string welcome_ = kDefaultWelcome;
    std::string acknowledgement_ = kDefaultAcknowledgement;
};
