/*
 * Serves the school-life request types from in-memory state that install() loads: student rows,
 * diary tracks per student, pairing applications, and activities with their entries. install()
 * copies the sample data under mutex_, turns day offsets into time text and registers one handler
 * per request type. Every handler then takes the same lock, reads or changes the shared containers
 * and answers through the sample reply helpers. A student's pairing state is worked out per parent
 * by stateFor(), so the list and detail replies agree. Entry and vote keys join codes with "|", so
 * a parent enters an activity once and a user votes once per formatted day.
 */
#include "tools/SampleSchoolLife.h"

#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Text.h"
#include "tools/SampleReplies.h"

using platform::asInt;
using platform::jArray;
using platform::jObject;
using platform::Json;
using platform::jString;
using sample::answer;
using sample::field;
using sample::ok;
using sample::page;
using sample::pageNumber;
using sample::timeText;
using testsupport::PeerReply;
using testsupport::PeerRequest;

void SampleSchoolLife::install(testsupport::AppServerPeer& peer, const Json& sample) {
    // Kept for addTrack and enroll, which publish uploaded pictures through servePage.
    peer_ = &peer;
    const Json& life = jObject(sample, "schoolLife");
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (const Json& s : jArray(life, "students")) {
            students_.push_back(s);
            // A sample student with "pairedBy" starts with an application from that parent, so
            // stateFor and apply treat it as already applied for.
            if (s.contains("pairedBy")) applications_[jString(s, "assistCode")] = jString(s, "pairedBy");
        }
        for (auto& [code, list] : jObject(life, "tracks").items()) {
            for (const Json& t : list) {
                Json track = t;
                // daysAgo is negated before timeText, so a sample value of 3 is passed as -3.0.
                // The raw field is then dropped, and each track is tagged with its student's code,
                // which is the key of the "tracks" object.
                track["createTime"] = timeText(-static_cast<double>(asInt(t["daysAgo"])));
                track.erase("daysAgo");
                track["assistCode"] = code;
                tracks_[code].push_back(track);
            }
        }
        for (const Json& a : jArray(life, "activities")) {
            Json activity = a;
            // fromDays and toDays go to timeText without the negation that tracks get, and the raw
            // fields are removed so replies carry only the formatted times.
            activity["startTime"] = timeText(static_cast<double>(asInt(a["fromDays"])));
            activity["endTime"] = timeText(static_cast<double>(asInt(a["toDays"])));
            activity.erase("fromDays");
            activity.erase("toDays");
            activities_.push_back(activity);
        }
    }
    // The two list types are set with lambdas rather than through on(...), because students()
    // takes the extra own flag.
    const sample::Handlers<SampleSchoolLife> on{peer, this};
    peer.setHandler("FINDLOVEASSISTS", [this](const PeerRequest& r) { return students(r, false); });
    peer.setHandler("FINDOWNLOVEASSISTS", [this](const PeerRequest& r) { return students(r, true); });
    on("FINDLOVEASSISTDETAIL", &SampleSchoolLife::detail);
    on("FINDLOVETRACKS", &SampleSchoolLife::tracks);
    on("ADDLOVETRACK", &SampleSchoolLife::addTrack);
    on("GETSPLENDORLIST", &SampleSchoolLife::activities);
    on("ENROLLSPLENDOR", &SampleSchoolLife::enroll);
    on("GETENROLLLIST", &SampleSchoolLife::entries);
    on("VOTEENROLL", &SampleSchoolLife::vote);
    // Its packet is escaped twice, so the peer finds no request type in it
    // (the type ""): decoded once more, it is the application.
    peer.setHandler("", [this](const PeerRequest& r) {
        // If percent-decoding or parsing fails, json stays empty. The request then falls through
        // to the "99" answer, as does any doubly escaped request of another type.
        auto decoded = platform::percentDecode(r.packet);
        auto json = decoded ? platform::parseJson(*decoded) : std::nullopt;
        if (json && jString(*json, "requestType") == "APPLYLOVEASSIST") {
            // The copy keeps everything else from r and replaces only json with the decoded
            // application.
            PeerRequest again = r;
            again.json = *json;
            return apply(again);
        }
        return answer("99", "不支持的请求");
    });
}

// With no application, the stored pairingState is returned. A stored "Y" wins over any
// application. Otherwise the applying parent sees "I" and everyone else sees the stored state.
// Example: stored "N" with an application by P1 gives "I" to P1 and "N" to P2. Callers hold
// mutex_.
std::string SampleSchoolLife::stateFor(const Json& student, const std::string& parent) const {
    auto it = applications_.find(jString(student, "assistCode"));
    if (it == applications_.end()) return jString(student, "pairingState");
    if (jString(student, "pairingState") == "Y") return "Y";
    return it->second == parent ? "I" : jString(student, "pairingState");
}

// Linear search by assistCode. It returns a pointer into students_, which is only appended to in
// install(), so the pointer stays valid while the caller holds the lock.
Json* SampleSchoolLife::findStudent(const std::string& code) {
    for (Json& s : students_)
        if (jString(s, "assistCode") == code) return &s;
    return nullptr;
}

Json* SampleSchoolLife::findActivity(const std::string& code) {
    for (Json& a : activities_)
        if (jString(a, "splendorCode") == code) return &a;
    return nullptr;
}

// own picks both the request field (proposerCode or parentCode) and the filter: the own list keeps
// only students this parent applied for. paired is counted before the filter, so countY and
// countN, sent only for the full list, cover every student. Example: 5 students, 2 stored "Y",
// gives countY "2" and countN "3".
PeerReply SampleSchoolLife::students(const PeerRequest& r, bool own) {
    std::lock_guard<std::mutex> g(mutex_);
    const std::string parent = field(r, own ? "proposerCode" : "parentCode");
    std::vector<Json> rows;
    int paired = 0;
    for (const Json& s : students_) {
        Json row = s;
        // List rows leave out the nested detail object and the applicant's code.
        row.erase("detail");
        row.erase("pairedBy");
        row["pairingState"] = stateFor(s, parent);
        if (row["pairingState"] == "Y") ++paired;
        auto it = applications_.find(jString(s, "assistCode"));
        // A student with no application, or one by another parent, is skipped only in the own
        // list.
        if (own && (it == applications_.end() || it->second != parent)) continue;
        rows.push_back(row);
    }
    Json result = {{"loveAssists", page(rows, pageNumber(r))}};
    if (!own) {
        result["countY"] = std::to_string(paired);
        result["countN"] = std::to_string(static_cast<int>(students_.size()) - paired);
    }
    return ok({{"RESULT", result}});
}

// The student's "detail" object is merged into the top level, overwriting same-named keys. isShow
// is "Y" only when this parent's application exists and the state is "Y". Only then is a fixed
// proposer name added.
PeerReply SampleSchoolLife::detail(const PeerRequest& r) {
    std::lock_guard<std::mutex> g(mutex_);
    Json* s = findStudent(field(r, "assistCode"));
    if (!s) return answer("01", "没有找到该学生");
    const std::string parent = field(r, "parentCode");
    Json result = *s;
    result.erase("detail");
    result.erase("pairedBy");
    for (auto& [k, v] : jObject(*s, "detail").items()) result[k] = v;
    result["pairingState"] = stateFor(*s, parent);
    auto it = applications_.find(jString(*s, "assistCode"));
    const bool mine = it != applications_.end() && it->second == parent && result["pairingState"] == "Y";
    result["isShow"] = mine ? "Y" : "N";
    if (mine) result["proposerName"] = "李建国";
    return ok({{"RESULT", result}});
}

// A student already applied for, or whose stored state is not "N", is refused. Applicant name and
// phone must be non-empty. The proposerCode is recorded as the applicant, so later lists show "I"
// to that parent.
PeerReply SampleSchoolLife::apply(const PeerRequest& r) {
    std::lock_guard<std::mutex> g(mutex_);
    Json* s = findStudent(field(r, "assistCode"));
    if (!s) return answer("01", "没有找到该学生");
    const std::string code = jString(*s, "assistCode");
    if (applications_.count(code) || jString(*s, "pairingState") != "N")
        return answer("01", "该学生已结对或正在申请中");
    if (field(r, "proposerName").empty() || field(r, "proposerPhone").empty()) return answer("01", "请填写申请人信息");
    applications_[code] = field(r, "proposerCode");
    return ok();
}

// operator[] creates an empty list for an unknown code, so an unknown student gets an empty page
// rather than an error.
PeerReply SampleSchoolLife::tracks(const PeerRequest& r) {
    std::lock_guard<std::mutex> g(mutex_);
    const auto& all = tracks_[field(r, "assistCode")];
    return ok({{"RESULT", {{"loveTracks", page(all, pageNumber(r))}}}});
}

// Each uploaded file gets a path numbered by the shared pictures_ counter and is served under
// /portalis/. The paths are joined with commas into showImgs. Example: two files with pictures_ at
// 4 give "upload/love/new-5.jpg,upload/love/new-6.jpg".
PeerReply SampleSchoolLife::addTrack(const PeerRequest& r) {
    std::lock_guard<std::mutex> g(mutex_);
    const std::string code = field(r, "assistCode");
    if (!findStudent(code)) return answer("01", "没有找到该学生");
    if (field(r, "trackNote").empty()) return answer("01", "内容不能为空");
    std::string images;
    for (const auto& file : r.files) {
        const std::string path = "upload/love/new-" + std::to_string(++pictures_) + ".jpg";
        peer_->servePage("/portalis/" + path, file.data, "image/jpeg");
        images += (images.empty() ? "" : ",") + path;
    }
    Json track = {{"trackCode", "TN" + std::to_string(++nextTrack_)},
                  {"trackNote", field(r, "trackNote")},
                  {"showImgs", images},
                  {"assistCode", code},
                  {"proposerCode", field(r, "proposerCode")},
                  {"proposerType", "P"},
                  {"createTime", timeText(0)}};
    auto& list = tracks_[code];
    // Inserting at the front keeps each track list newest first, matching the sample order.
    list.insert(list.begin(), track);
    return ok();
}

// haEnroll is 0 once this parent has entered the activity and 1 otherwise. The enrolls array is
// left out of the list rows.
PeerReply SampleSchoolLife::activities(const PeerRequest& r) {
    std::lock_guard<std::mutex> g(mutex_);
    const std::string parent = field(r, "parentCode");
    std::vector<Json> rows;
    for (const Json& a : activities_) {
        Json row = a;
        row.erase("enrolls");
        row["haEnroll"] = entered_.count(jString(a, "splendorCode") + "|" + parent) ? 0 : 1;
        rows.push_back(row);
    }
    return ok({{"RESULT", {{"splendors", page(rows, pageNumber(r))}}}});
}

// The entrant is read from createCode, and a second entry by the same parent is refused. Every
// uploaded file is served, but enrollImg keeps only the last path.
PeerReply SampleSchoolLife::enroll(const PeerRequest& r) {
    std::lock_guard<std::mutex> g(mutex_);
    Json* a = findActivity(field(r, "splendorCode"));
    if (!a) return answer("01", "活动不存在");
    const std::string parent = field(r, "createCode");
    if (entered_.count(jString(*a, "splendorCode") + "|" + parent)) return answer("01", "您已经报过名了");
    std::string image;
    for (const auto& file : r.files) {
        image = "upload/splendor/new-" + std::to_string(++pictures_) + ".jpg";
        peer_->servePage("/portalis/" + image, file.data, "image/jpeg");
    }
    Json entry = {{"enrollCode", "EN" + std::to_string(++nextEntry_)},
                  {"enrollName", field(r, "enrollName")},
                  {"enrollDesc", field(r, "enrollDesc")},
                  {"enrollImg", image},
                  {"creater", parent},
                  {"createrType", "P"},
                  {"counts", 0},
                  {"createTime", timeText(0)}};
    (*a)["enrolls"].push_back(entry);
    // activities() reads this same "<activity>|<parent>" key form.
    entered_.insert(jString(*a, "splendorCode") + "|" + parent);
    return ok();
}

// The key includes userCode and today's date from the platform clock. isVote is the text "true"
// while no vote is recorded for today and "false" after. When a vote exists, voteCode names the
// chosen entry.
PeerReply SampleSchoolLife::entries(const PeerRequest& r) {
    std::lock_guard<std::mutex> g(mutex_);
    Json* a = findActivity(field(r, "splendorCode"));
    if (!a) return answer("01", "活动不存在");
    const std::string key = jString(*a, "splendorCode") + "|" + field(r, "userCode") + "|" +
                            platform::formatDate(platform::clock().now(), "yyyy-MM-dd");
    auto voted = votes_.find(key);
    // The entries are copied into a vector for page(), keeping the order in which they were
    // entered.
    std::vector<Json> rows(jArray(*a, "enrolls").begin(), jArray(*a, "enrolls").end());
    return ok({{"RESULT",
                {{"isVote", voted == votes_.end() ? "true" : "false"},
                 {"voteCode", voted == votes_.end() ? "" : voted->second},
                 {"enrolls", page(rows, pageNumber(r))}}}});
}

// An ended activity (isEnd "1") and a second vote on the same day are refused. The count rises and
// the key is recorded only when the entry is found, so an unknown enrollCode leaves the day's vote
// unused.
PeerReply SampleSchoolLife::vote(const PeerRequest& r) {
    std::lock_guard<std::mutex> g(mutex_);
    Json* a = findActivity(field(r, "splendorCode"));
    if (!a) return answer("01", "活动不存在");
    if (jString(*a, "isEnd") == "1") return answer("01", "活动已结束");
    const std::string key = jString(*a, "splendorCode") + "|" + field(r, "userCode") + "|" +
                            platform::formatDate(platform::clock().now(), "yyyy-MM-dd");
    if (votes_.count(key)) return answer("01", "一天只能投一次票，你今天已经投过了哦");
    for (Json& e : (*a)["enrolls"]) {
        if (jString(e, "enrollCode") == field(r, "enrollCode")) {
            e["counts"] = asInt(e["counts"]) + 1;
            votes_[key] = jString(e, "enrollCode");
            return ok();
        }
    }
    return answer("01", "作品不存在");
}
