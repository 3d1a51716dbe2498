// The sample back end: the application-server peer seeded with a small
// sample school (one parent, two children in different classes, their
// teachers, banners, a notice) read from a JSON file (tools/sample/).
//
// It answers every request the application sends: the login checks the
// phone and the MD5 of the password; password changes, resets and
// registrations change what later logins accept; profile saves change what
// later logins return and store the uploaded photo, which it then serves;
// the SMS code is fixed by the sample file. The class features answer from
// the file's "classLife" (SampleClassLife). Other request types answer the
// file's fixed replies, unknown ones a refusal. Web pages and pictures named
// in the file are served on GET below "/portalis/".
//
// startMessaging() adds the messaging service (SampleMessaging.h) seeded
// with the same school, its navigation endpoint on its own port.
//
// Thread contract: load() and start() from one thread before use; the
// handlers run on the server's threads and share the sample under a lock.
// The accessors may be called from any thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/JsonFwd.h"
#include "support/AppServerPeer.h"
#include "tools/SampleCalls.h"
#include "tools/SampleClassLife.h"
#include "tools/SampleMessaging.h"
#include "tools/SamplePersonal.h"
#include "tools/SampleSchoolLife.h"
#include "tools/SampleShop.h"

class SampleBackend {
public:
    SampleBackend() = default;
    SampleBackend(const SampleBackend&) = delete;
    SampleBackend& operator=(const SampleBackend&) = delete;

    // The sample school kept in the source tree.
    static std::string defaultSamplePath();

    // Reads the sample school; false with `error` set when the file is
    // missing or is not a JSON object with an account and a login reply.
    bool load(const std::string& path, std::string* error = nullptr);
    bool loadText(const std::string& json, std::string* error = nullptr);
    // Merges one feature's part of the sample: each top-level object is
    // merged key by key into the sample's object of that name (a part adds
    // "replies", "pages", "pictures" and its own keys), anything else
    // replaces the value. load() merges the "school-*.json" files found
    // beside the school file, in name order.
    bool mergeText(const std::string& json, std::string* error = nullptr);

    // Serves on 127.0.0.1:`port` (0: any free port). False when the port cannot be had.
    bool start(int port = 0);
    void stop() {
        messaging_.stop();
        calls_.stop();
        peer_.stop();
    }
    // After start(): the messaging service, navigation on `naviPort` (0: any),
    // with the voice server and relay of calls (SampleCalls.h).
    bool startMessaging(int naviPort = 0);
    SampleMessaging& messaging() { return messaging_; }
    SampleCalls& calls() { return calls_; }

    testsupport::AppServerPeer& peer() { return peer_; }
    int port() const { return peer_.port(); }
    std::string baseURL() const { return peer_.baseURL(); }

    // The sample parent's phone, password (as typed) and SMS code.
    std::string phone() const;
    std::string password() const;
    std::string verifyCode() const;

private:
    struct Account {
        std::string pwdMd5;  // upper-case hexadecimal
        std::string name;
        std::string code;
        // The login reply of a further sample family ("families"), else null.
        std::shared_ptr<const platform::Json> login;
    };

    testsupport::PeerReply login(const testsupport::PeerRequest& r);
    testsupport::PeerReply updatePassword(const testsupport::PeerRequest& r);
    testsupport::PeerReply sendCode(const testsupport::PeerRequest& r);
    testsupport::PeerReply checkCode(const testsupport::PeerRequest& r);
    testsupport::PeerReply findPassword(const testsupport::PeerRequest& r);
    testsupport::PeerReply memberRegister(const testsupport::PeerRequest& r);
    testsupport::PeerReply maintain(const testsupport::PeerRequest& r, bool parent);
    testsupport::PeerReply teacherContact(const testsupport::PeerRequest& r);
    // Stores an uploaded photo, served from then on; its server path.
    std::string storePhoto(const testsupport::PeerRequest& r, const std::string& owner);

    testsupport::AppServerPeer peer_;
    SampleClassLife classLife_;
    SamplePersonal personal_;
    SampleShop shop_;
    SampleSchoolLife schoolLife_;
    SampleMessaging messaging_;
    SampleCalls calls_;
    mutable std::mutex mutex_;
    platform::Json sample_;
    std::string phone_, password_, verifyCode_;
    std::map<std::string, Account> accounts_;  // by phone
    int sessions_ = 0;
    int photos_ = 0;
};
