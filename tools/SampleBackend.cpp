/*
 * Serves a sample school from JSON for local runs. load reads the main file, then merges each
 * "school-*.json" beside it. start turns the sample into canned replies, pages, lazily drawn
 * pictures, extra family accounts and feature installs on peer_, then binds the account handlers
 * and starts listening. accounts_ maps a phone number to an upper-case password hash, name, code
 * and optional login reply. Logins, password changes and registration read and write that map,
 * while maintain edits the sample's "login" object so later logins return the edits. mutex_ guards
 * the sample and the accounts, and every handler takes it. start reads sample_, so load must come
 * first.
 */
#include "tools/SampleBackend.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/Crypto.h"
#include "platform/Image.h"
#include "platform/Json.h"
#include "tools/SamplePictures.h"
#include "tools/SampleReplies.h"

using platform::jArray;
using platform::jObject;
using platform::Json;
using platform::jString;
using sample::answer;
using sample::field;
using sample::ok;
using testsupport::PeerReply;
using testsupport::PeerRequest;

namespace {

std::string upper(std::string s) {
    // Casting to unsigned char keeps toupper's argument in range for bytes above 127, which are
    // left as they are.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string SampleBackend::defaultSamplePath() {
    return ZORVO_SAMPLE_SCHOOL;
}

bool SampleBackend::load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The main file must be valid before any part is merged.
    if (!loadText(text.str(), error)) return false;
    // Each feature's sample lives in its own file beside the school
    // ("school-<feature>.json"), merged into the sample in name order.
    namespace fs = std::filesystem;
    std::vector<fs::path> parts;
    std::error_code ec;
    const fs::path folder = fs::path(path).parent_path();
    // A folder that cannot be listed sets ec and yields no parts. An empty parent means the
    // current directory.
    for (const auto& entry : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec)) {
        const std::string name = entry.path().filename().string();
        // rfind at position 0 is a prefix test, so "school-kindergarten.json" qualifies.
        if (name.rfind("school-", 0) == 0 && entry.path().extension() == ".json") parts.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes later names override earlier ones in a fixed
    // order.
    std::sort(parts.begin(), parts.end());
    for (const auto& part : parts) {
        std::ifstream partIn(part, std::ios::binary);
        std::stringstream partText;
        partText << partIn.rdbuf();
        if (!mergeText(partText.str(), error)) {
            // The part's path is put in front of the error from mergeText.
            if (error) *error = part.string() + ": " + *error;
            return false;
        }
    }
    return true;
}

bool SampleBackend::mergeText(const std::string& json, std::string* error) {
    auto parsed = platform::parseJson(json);
    if (!parsed || !parsed->is_object()) {
        if (error) *error = "a sample part is not a JSON object";
        return false;
    }
    std::lock_guard<std::mutex> g(mutex_);
    // The merge goes one level deep. If "replies" holds A and a part's "replies" holds B, both are
    // kept. Any other pairing, including deeper objects, is replaced whole.
    for (auto& [key, value] : parsed->items()) {
        Json& into = sample_[key];
        if (into.is_object() && value.is_object()) {
            for (auto& [inner, v] : value.items()) into[inner] = v;
        } else {
            into = value;
        }
    }
    return true;
}

bool SampleBackend::loadText(const std::string& json, std::string* error) {
    auto parsed = platform::parseJson(json);
    // The main sample needs "account.mobilePhone" and a non-empty "login" object.
    if (!parsed || !parsed->is_object() || !jObject(*parsed, "account").contains("mobilePhone") ||
        !jObject(*parsed, "login").is_object() || jObject(*parsed, "login").empty()) {
        if (error) *error = "the sample is not a JSON object with \"account\" and \"login\"";
        return false;
    }
    std::lock_guard<std::mutex> g(mutex_);
    sample_ = std::move(*parsed);
    const Json& account = jObject(sample_, "account");
    phone_ = jString(account, "mobilePhone");
    password_ = jString(account, "password");
    verifyCode_ = jString(account, "verifyCode");
    const Json& parent = jObject(jObject(sample_, "login"), "parent");
    // Reloading drops every account added since, leaving only the main one.
    accounts_.clear();
    accounts_[phone_] = {platform::md5Hex(password_, true), jString(parent, "parentName"),
                         jString(parent, "parentCode"), nullptr};
    return true;
}

bool SampleBackend::start(int port) {
    using namespace std::placeholders;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Each reply type gets a fixed JSON reply, and each page is served under /portalis/.
        for (auto& [type, reply] : jObject(sample_, "replies").items()) peer_.setReply(type, PeerReply::json(reply));
        for (auto& [path, page] : jObject(sample_, "pages").items())
            peer_.servePage("/portalis/" + path, platform::asString(page), "text/html; charset=utf-8");
        // Each picture is drawn when first asked for: a back end starts at once.
        for (auto& [path, colour] : jObject(sample_, "pictures").items())
            peer_.servePageMadeWhenAsked(
                "/portalis/" + path,
                [path = std::string(path), colour = platform::asString(colour)] {
                    return samplePictureJpeg(path, colour);
                },
                "image/jpeg");
        // Further sample families, each with its own account and login reply
        // (the kindergarten family of school-kindergarten.json).
        for (const auto& family : jArray(sample_, "families")) {
            const Json& account = jObject(family, "account");
            const Json& login = jObject(family, "login");
            const Json& parent = jObject(login, "parent");
            // A family without a phone or a login is skipped. A family that reuses the main phone
            // replaces its hash, but login still returns the main sample for that phone.
            if (jString(account, "mobilePhone").empty() || login.empty()) continue;
            accounts_[jString(account, "mobilePhone")] = {platform::md5Hex(jString(account, "password"), true),
                                                          jString(parent, "parentName"), jString(parent, "parentCode"),
                                                          std::make_shared<const Json>(login)};
        }
        // These installs run under the same lock as the rest of the block.
        classLife_.install(peer_, sample_);
        personal_.install(peer_, sample_);
        shop_.install(peer_, sample_);
        schoolLife_.install(peer_, sample_);
    }
    // Request types with no handler get the "99" reply.
    peer_.setDefaultReply(answer("99", "不支持的请求"));
    const sample::Handlers<SampleBackend> on{peer_, this};
    on("PARENTLOGIN", &SampleBackend::login);
    on("UPDATEPASSWORD", &SampleBackend::updatePassword);
    on("SENDSECURITYCODE", &SampleBackend::sendCode);
    on("SENDSECURITYCODECHECK", &SampleBackend::sendCode);
    on("CHECKVERIFYCODE", &SampleBackend::checkCode);
    on("FINDPASSWORD", &SampleBackend::findPassword);
    on("MEMBERREGISTER", &SampleBackend::memberRegister);
    on("GETTEACHERCONTACT", &SampleBackend::teacherContact);
    peer_.setHandler("MAINTAINPARENT", [this](const PeerRequest& r) { return maintain(r, true); });
    peer_.setHandler("MAINTAINSTUDENT", [this](const PeerRequest& r) { return maintain(r, false); });
    return peer_.start(port);
}

bool SampleBackend::startMessaging(int naviPort) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        messaging_.configure(sample_, peer_.baseURL());
    }
    // calls_ starts first. If it fails, messaging_ is not started and the result is false.
    return calls_.start(messaging_) && messaging_.start(naviPort);
}

std::string SampleBackend::phone() const {
    // Each getter returns a copy taken under the lock.
    std::lock_guard<std::mutex> g(mutex_);
    return phone_;
}

std::string SampleBackend::password() const {
    std::lock_guard<std::mutex> g(mutex_);
    return password_;
}

std::string SampleBackend::verifyCode() const {
    std::lock_guard<std::mutex> g(mutex_);
    return verifyCode_;
}

PeerReply SampleBackend::login(const PeerRequest& r) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = accounts_.find(field(r, "mobilePhone"));
    // An unknown phone and a wrong hash give the same "01" reply. The request's hash is
    // upper-cased before the comparison.
    if (it == accounts_.end() || it->second.pwdMd5 != upper(field(r, "loginPwd")))
        return answer("01", "用户名或密码错误");
    // The main phone always gets the sample's current "login" object.
    if (it->first == phone_) return ok({{"RESULT", jObject(sample_, "login")}});
    if (it->second.login) return ok({{"RESULT", *it->second.login}});
    // A parent who registered here: an account without children.
    Json parent = {{"parentId", 0},
                   {"mobilePhone", it->first},
                   {"parentName", it->second.name},
                   {"parentCode", it->second.code},
                   {"cityCode", ""}};
    return ok({{"RESULT", {{"parent", parent}, {"userType", "P"}, {"students", Json::array()}}}});
}

PeerReply SampleBackend::updatePassword(const PeerRequest& r) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = accounts_.find(field(r, "mobilePhone"));
    // The old hash must match before the empty-new-password check runs, and the new value is
    // stored upper-cased.
    if (it == accounts_.end() || it->second.pwdMd5 != upper(field(r, "oldPassword"))) return answer("01", "原密码错误");
    if (field(r, "newPassword").empty()) return answer("01", "新密码不能为空");
    it->second.pwdMd5 = upper(field(r, "newPassword"));
    return ok();
}

PeerReply SampleBackend::sendCode(const PeerRequest& r) {
    std::lock_guard<std::mutex> g(mutex_);
    if (field(r, "mobilePhone").empty()) return answer("01", "手机号不能为空");
    // Every send returns a new session id from a running count: SESSION1, SESSION2, and so on.
    return ok({{"sessionId", "SESSION" + std::to_string(++sessions_)}});
}

PeerReply SampleBackend::checkCode(const PeerRequest& r) {
    std::lock_guard<std::mutex> g(mutex_);
    // Any non-empty session id is accepted; only the code is compared with verifyCode_.
    if (field(r, "sessionId").empty() || field(r, "verifyCode") != verifyCode_) return answer("01", "验证码错误");
    return ok();
}

PeerReply SampleBackend::findPassword(const PeerRequest& r) {
    std::lock_guard<std::mutex> g(mutex_);
    // The checks run in order: code first, then whether the phone is registered, then the new
    // password.
    if (field(r, "sessionId").empty() || field(r, "verifyCode") != verifyCode_) return answer("01", "验证码错误");
    auto it = accounts_.find(field(r, "mobilePhone"));
    if (it == accounts_.end()) return answer("01", "该手机号未注册");
    if (field(r, "newPassword").empty()) return answer("01", "新密码不能为空");
    it->second.pwdMd5 = upper(field(r, "newPassword"));
    return ok();
}

PeerReply SampleBackend::memberRegister(const PeerRequest& r) {
    std::lock_guard<std::mutex> g(mutex_);
    std::string phone = field(r, "mobilePhone");
    if (phone.empty() || field(r, "password").empty()) return answer("01", "手机号或密码不能为空");
    if (accounts_.count(phone)) return answer("01", "该手机号已注册");
    // The stored password is the upper-cased request field. The parent code is "P" followed by
    // 1000 plus the account count.
    accounts_[phone] = {upper(field(r, "password")), field(r, "memberName"),
                        "P" + std::to_string(1000 + accounts_.size()), nullptr};
    return ok();
}

PeerReply SampleBackend::teacherContact(const PeerRequest& r) {
    std::lock_guard<std::mutex> g(mutex_);
    // Contacts are looked up by the request's classCode; a missing or empty entry gives the "01"
    // reply.
    const Json& contacts = jObject(jObject(sample_, "contacts"), field(r, "classCode"));
    if (contacts.empty()) return answer("01", "暂无联系人");
    return ok({{"RESULT", contacts}});
}

std::string SampleBackend::storePhoto(const PeerRequest& r, const std::string& owner) {
    for (auto& f : r.files)
        if (f.name == "headPhoto" && !f.data.empty()) {
            std::string path = "upload/head/" + owner + "-" + std::to_string(++photos_) + ".jpg";
            peer_.servePage("/portalis/" + path, f.data, "image/jpeg");
            return path;
        }
    return {};
}

PeerReply SampleBackend::maintain(const PeerRequest& r, bool parent) {
    // A request without a JSON body is answered before the lock is taken.
    if (!r.json) return answer("01", "请求无效");
    std::lock_guard<std::mutex> g(mutex_);
    // These edits change the main account's login reply, not a family's.
    Json& login = sample_["login"];
    if (parent) {
        Json& p = login["parent"];
        if (field(r, "parentCode") != jString(p, "parentCode")) return answer("01", "家长不存在");
        // Changes what later logins return; "111" is how the client sends an empty optional value.
        for (const char* key : {"mobilePhone", "relation", "parentName", "email", "address", "birthday", "idiograph"})
            if (r.json->contains(key)) p[key] = field(r, key) == "111" ? "" : field(r, key);
        std::string photo = storePhoto(r, jString(p, "parentCode"));
        if (!photo.empty()) p["headPhoto"] = photo;
        // returnNotify carries the current headPhoto, which is the earlier one when no new photo
        // came.
        return ok({{"RESULT", {{"returnNotify", jString(p, "headPhoto")}}}});
    }
    // The student is matched on stuCode; studentSex is stored under "sex". Only the first match is
    // changed.
    for (Json& s : login["students"]) {
        if (jString(s, "stuCode") != field(r, "studentCode")) continue;
        if (r.json->contains("studentSex")) s["sex"] = field(r, "studentSex");
        if (r.json->contains("birthday")) s["birthday"] = field(r, "birthday");
        std::string photo = storePhoto(r, jString(s, "stuCode"));
        if (!photo.empty()) s["headImg"] = photo;
        return ok({{"RESULT", {{"returnNotify", jString(s, "headImg")}}}});
    }
    return answer("01", "学生不存在");
}
