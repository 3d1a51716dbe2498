/*
 * Keeps the class features of the sample in memory and answers their requests: posts with
 * comments, praise and pictures, homework, leaves, door punches, profiles and questionnaires.
 * install() copies the file's "classLife" object into per-class and per-student maps, turns
 * relative times into dates against the clock, and builds a name table from the login reply. It
 * then registers one handler per request type on the peer. Every handler takes mutex_, and the
 * changes made by publishing, commenting, leaves and answers are seen by later requests until the
 * process ends.
 */
#include "tools/SampleClassLife.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Json.h"
#include "tools/SampleReplies.h"

using platform::asInt;
using platform::asString;
using platform::jArray;
using platform::jObject;
using platform::Json;
using platform::jString;
using sample::answer;
using sample::field;
using sample::kPageSize;
using sample::ok;
using sample::page;
using sample::pageNumber;
using testsupport::PeerReply;
using testsupport::PeerRequest;

namespace {

constexpr double kDay = 24 * 3600;

std::string dayFromToday(std::int64_t days) {
    // Turns a day offset into a "yyyy-MM-dd" text relative to the clock; for example, -1 is
    // yesterday and 0 is today.
    return platform::formatDate(platform::clock().now() + static_cast<double>(days) * kDay, "yyyy-MM-dd");
}

}  // namespace

void SampleClassLife::install(testsupport::AppServerPeer& peer, const Json& sample) {
    peer_ = &peer;
    const Json& life = jObject(sample, "classLife");
    {
        // The maps are filled under the lock before any handler is registered, so no request sees
        // them half built.
        std::lock_guard<std::mutex> g(mutex_);
        const double start = platform::clock().now();
        for (auto& [classCode, list] : jObject(life, "posts").items()) {
            for (const Json& p : list) {
                Json post = p;
                if (post.contains("minutesAgo")) {
                    // A post with "minutesAgo" 90 gets a createTime 5400 seconds before install
                    // started; every post uses the same start time.
                    double when = start - static_cast<double>(asInt(post["minutesAgo"])) * 60;
                    post["createTime"] = platform::formatDate(when, "yyyy-MM-dd HH:mm:ss");
                    post.erase("minutesAgo");
                }
                // Each post is stamped with the class it was listed under, whatever the file said.
                post["classCode"] = classCode;
                posts_[classCode].push_back(post);
                // nextPost_ counts the seeded posts, so a sample with three posts gives its first
                // published post the code "CP0004".
                ++nextPost_;
            }
        }
        for (auto& [classCode, text] : jObject(life, "homework").items()) homework_[classCode] = asString(text);
        for (auto& [stuCode, list] : jObject(life, "leaves").items()) {
            for (const Json& l : list) {
                Json leave = l;
                // "from" and "to" are day offsets from today; for example, -2 and 1 give a leave
                // from two days ago until tomorrow.
                leave["startDate"] = dayFromToday(asInt(l["from"]));
                leave["endDate"] = dayFromToday(asInt(l["to"]));
                leave.erase("from");
                leave.erase("to");
                leaves_[stuCode].push_back(leave);
                ++nextLeave_;
            }
        }
        for (auto& [stuCode, list] : jObject(life, "punches").items())
            for (const Json& t : list) punches_[stuCode].push_back(asString(t));
        for (auto& [code, person] : jObject(life, "people").items()) people_[code] = person;
        for (const Json& q : jArray(life, "questionnaires")) questionnaires_.push_back(q);

        const Json& login = jObject(sample, "login");
        // The parent and each student's teacher are named for nameOf(); each class's teacher name
        // is kept for new leaves.
        names_[jString(jObject(login, "parent"), "parentCode")] = jString(jObject(login, "parent"), "parentName");
        for (const Json& s : jArray(login, "students")) {
            const Json& teacher = jObject(s, "teaher");
            names_[jString(teacher, "tchCode")] = jString(teacher, "tchName");
            classTeachers_[jString(jObject(s, "classes"), "classCode")] = jString(teacher, "tchName");
        }
    }
    const sample::Handlers<SampleClassLife> on{peer, this};
    // The two feeds share findClassPost and differ only by a flag, so they are registered as
    // lambdas; the other request types bind a member through `on`.
    peer.setHandler("FINDCLASSPOST", [this](const Request& r) { return findClassPost(r, false); });
    peer.setHandler("FINDMYCLASSPOST", [this](const Request& r) { return findClassPost(r, true); });
    on("POSTCOMMENT", &SampleClassLife::postComment);
    on("ADDPRAISE", &SampleClassLife::addPraise);
    on("DELETECLASSPOST", &SampleClassLife::deletePost);
    on("PUBLISHCLASSPOST", &SampleClassLife::publishPost);
    on("ADDCLASSPOSTPIC", &SampleClassLife::addPostPictures);
    on("HOMEWORKDAYO", &SampleClassLife::homework);
    on("FINDLEAVELISTBYSTUDENT", &SampleClassLife::leaveList);
    on("FINDLEAVEDETAIL", &SampleClassLife::leaveDetail);
    on("ADDLEAVE", &SampleClassLife::addLeave);
    on("FINDDAYMJK", &SampleClassLife::punches);
    on("FINDBODYINFO", &SampleClassLife::bodyInfo);
    on("FINDQUESTIONNAIRES", &SampleClassLife::questionnaires);
    on("FINDQUESTIONNAIRED", &SampleClassLife::questionnaire);
    on("FINDQUESTIONS", &SampleClassLife::questions);
    on("ADDANSWER", &SampleClassLife::addAnswer);
}

Json* SampleClassLife::findPost(const std::string& code) {
    for (auto& [classCode, list] : posts_)
        for (Json& p : list)
            if (jString(p, "classPostCode") == code) return &p;
    return nullptr;
}

std::string SampleClassLife::nameOf(const std::string& code) const {
    auto it = names_.find(code);
    // An unknown code gets a fixed fallback name instead of an empty one.
    return it == names_.end() ? "家长" : it->second;
}

PeerReply SampleClassLife::findClassPost(const Request& r, bool mine) {
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<Json> all;
    // "Mine" means every post by authorCode in any class; otherwise it means the posts of one
    // class, and an unknown class gives an empty page.
    if (mine) {
        const std::string author = field(r, "authorCode");
        for (auto& [classCode, list] : posts_)
            for (const Json& p : list)
                if (jString(p, "authorCode") == author) all.push_back(p);
    } else {
        auto it = posts_.find(field(r, "classCode"));
        if (it != posts_.end()) all = it->second;
    }
    std::size_t number = pageNumber(r);
    Json result = {{"pageSize", kPageSize},
                   {"pageNumber", number},
                   {"totalRow", all.size()},
                   {"totalPage", (all.size() + kPageSize - 1) / kPageSize},
                   {"classPost", page(all, number)}};
    return ok({{"RESULT", result}});
}

PeerReply SampleClassLife::postComment(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    Json* post = findPost(field(r, "postCode"));
    if (!post) return answer("01", "动态不存在");
    const std::string content = field(r, "content");
    if (content.empty()) return answer("01", "评论内容不能为空");
    const std::string author = field(r, "authorCode");
    // The fields are author code, name, an empty field, content, time and the anonymity flag,
    // joined by "-+-". Any isanon other than "Y" is stored as "N".
    std::string piece = author + "-+-" + nameOf(author) + "-+--+-" + content + "-+-" + sample::timeText() + "-+-" +
                        (field(r, "isanon") == "Y" ? "Y" : "N");
    // Newest first, as the feed shows a comment just sent.
    std::string packed = jString(*post, "postComment");
    (*post)["postComment"] = packed.empty() ? piece : piece + "|=|" + packed;
    return ok();
}

PeerReply SampleClassLife::addPraise(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    Json* post = findPost(field(r, "classPostCode"));
    if (!post) return answer("01", "动态不存在");
    (*post)["zan"] = platform::jInt(*post, "zan") + 1;
    return ok();
}

PeerReply SampleClassLife::deletePost(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    const std::string code = field(r, "postCode");
    for (auto& [classCode, list] : posts_) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (jString(*it, "classPostCode") != code) continue;
            // A post found under another author is refused without searching further.
            if (jString(*it, "authorCode") != field(r, "authorCode")) return answer("01", "只能删除自己的动态");
            // Returning right after the erase means the invalidated iterator is never used again.
            list.erase(it);
            return ok();
        }
    }
    return answer("01", "动态不存在");
}

PeerReply SampleClassLife::publishPost(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    const std::string classCode = field(r, "classCode");
    // A request without a class or without content is refused and uses no post number.
    if (classCode.empty() || field(r, "content").empty()) return answer("01", "内容不能为空");
    ++nextPost_;
    char code[16];
    std::snprintf(code, sizeof code, "CP%04d", nextPost_);
    const std::string author = field(r, "authorCode");
    Json post = {{"classPostId", nextPost_},
                 {"classPostCode", code},
                 {"classCode", classCode},
                 {"authorCode", author},
                 {"authorType", field(r, "authorType")},
                 {"authorName", nameOf(author)},
                 {"headPhoto", "upload/head/" + author + ".jpg"},
                 {"content", field(r, "content")},
                 {"createTime", sample::timeText()},
                 {"zan", 0},
                 {"showImages", ""},
                 {"postComment", ""},
                 {"isvalid", "Y"}};
    // New posts go to the front of their class list, so the feed shows them first.
    posts_[classCode].insert(posts_[classCode].begin(), post);
    return ok({{"postCode", code}});
}

PeerReply SampleClassLife::addPostPictures(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    Json* post = findPost(field(r, "postCode"));
    if (!post) return answer("01", "动态不存在");
    std::string paths = jString(*post, "showImages");
    for (const auto& f : r.files) {
        if (f.data.empty()) continue;
        // The picture counter is shared by all posts, so picture paths never repeat even when the
        // same post gets pictures twice.
        std::string path = "upload/post/" + field(r, "postCode") + "-" + std::to_string(++pictures_) + ".jpg";
        // Each picture is served from then on under "/portalis/" plus its path, while the post
        // keeps only the relative path.
        peer_->servePage("/portalis/" + path, f.data, "image/jpeg");
        // New paths are appended to the post's comma-separated list; empty uploads are skipped and
        // do not use a number.
        paths += (paths.empty() ? "" : ",") + path;
    }
    (*post)["showImages"] = paths;
    return ok();
}

PeerReply SampleClassLife::homework(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = homework_.find(field(r, "classCode"));
    // Code "40" answers both a class with no homework entry and an entry with empty text; the
    // reply echoes the requested date.
    if (it == homework_.end() || it->second.empty()) return answer("40", "今天没有布置家庭作业");
    return ok({{"RESULT", {{"content", it->second}, {"date", field(r, "date")}}}});
}

PeerReply SampleClassLife::leaveList(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    const std::string from = field(r, "startDate"), to = field(r, "endDate");
    std::vector<Json> hits;
    for (const Json& l : leaves_[field(r, "stuCode")]) {
        // "yyyy-MM-dd" texts compare as days: the leave overlaps the range.
        if (jString(l, "startDate") <= to && jString(l, "endDate") >= from)
            hits.push_back({{"startDate", l["startDate"]},
                            {"endDate", l["endDate"]},
                            {"state", l["state"]},
                            {"leaveCode", l["leaveCode"]}});
    }
    return ok({{"RESULT", {{"list", page(hits, pageNumber(r))}}}});
}

PeerReply SampleClassLife::leaveDetail(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    const std::string code = field(r, "leaveCode");
    for (auto& [stuCode, list] : leaves_)
        for (const Json& l : list)
            if (jString(l, "leaveCode") == code) return ok({{"RESULT", l}});
    return answer("01", "请假记录不存在");
}

PeerReply SampleClassLife::addLeave(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    const std::string start = field(r, "startDate"), end = field(r, "endDate");
    // The note is checked before the dates, so a request missing both gets the note refusal.
    if (field(r, "note").empty()) return answer("01", "请填写请假理由");
    // Dates compare as "yyyy-MM-dd" texts; an end before the start, or either date empty, is
    // refused.
    if (start.empty() || end.empty() || end < start) return answer("01", "结束时间不能早于开始时间");
    char code[16];
    std::snprintf(code, sizeof code, "L%04d", ++nextLeave_);
    Json leave = {{"leaveCode", code}, {"startDate", start},
                  {"endDate", end},    {"note", field(r, "note")},
                  {"state", "I"},      {"tchName", classTeachers_[field(r, "classCode")]},
                  {"message", ""},     {"ratifyDate", ""},
                  {"tch_code", ""},    {"tch_photo", ""}};
    auto& list = leaves_[field(r, "stuCode")];
    // New leaves go to the front of the student's list with state "I".
    list.insert(list.begin(), leave);
    return ok();
}

PeerReply SampleClassLife::punches(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    const std::string day = field(r, "date");
    Json times = Json::array();
    // Punches exist only for days up to today; each stored time is prefixed with the requested
    // day, so day D and time T give "D T".
    if (!day.empty() && day <= dayFromToday(0))
        for (const std::string& t : punches_[field(r, "stuCode")]) times.push_back(day + " " + t);
    return ok({{"RESULT", {{"dateTime", times}}}});
}

PeerReply SampleClassLife::bodyInfo(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = people_.find(field(r, "objCode"));
    if (it == people_.end()) return answer("01", "用户不存在");
    const Json& person = it->second;
    std::string images;
    for (auto& [classCode, list] : posts_) {
        for (const Json& p : list) {
            // The profile's images are gathered from every post the person wrote that has
            // pictures, in the order the classes and posts are stored.
            if (jString(p, "authorCode") != it->first || jString(p, "showImages").empty()) continue;
            images += (images.empty() ? "" : ",") + jString(p, "showImages");
        }
    }
    Json obj = {{"idiograph", jString(person, "idiograph")}, {"relation", jString(person, "relation")}};
    return ok({{"RESULT", {{"obj", obj}, {"relObj", jString(person, "relObj")}, {"images", images}}}});
}

namespace {
// A questionnaire as the list and the detail show it: without its questions
// and answers, "2" once answered.
Json questionnaireRecord(const Json& q) {
    // The record is built fresh from the stored entry on each request, so its state always
    // reflects whether answers are stored.
    Json out = q;
    out.erase("quests");
    out.erase("answers");
    out["qcount"] = jArray(q, "quests").size();
    const bool answered = jArray(q, "answers").size() > 0;
    // Once answers are stored, the state, its text, isAnswer and a dcount of 0 override whatever
    // the sample file gave.
    if (answered) {
        out["state"] = "2";
        out["stateDepict"] = "已提交";
        out["isAnswer"] = "Y";
        out["dcount"] = 0;
    } else if (!out.contains("dcount")) {
        // An unanswered questionnaire without dcount counts all its questions as open.
        out["dcount"] = jArray(q, "quests").size();
    }
    return out;
}
}  // namespace

PeerReply SampleClassLife::questionnaires(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<Json> all;
    for (const Json& q : questionnaires_)
        if (jString(q, "objCode") == field(r, "classCode")) all.push_back(questionnaireRecord(q));
    return ok({{"RESULT", {{"questionnaires", page(all, pageNumber(r))}}}});
}

PeerReply SampleClassLife::questionnaire(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    for (const Json& q : questionnaires_)
        if (jString(q, "qtnCode") == field(r, "qtnCode")) return ok({{"RESULT", questionnaireRecord(q)}});
    return answer("01", "问卷不存在");
}

PeerReply SampleClassLife::questions(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    for (const Json& q : questionnaires_)
        if (jString(q, "qtnCode") == field(r, "qtnCode"))
            return ok(
                {{"RESULT", {{"quests", jArray(q, "quests")}, {"answer", {{"answerResult", jArray(q, "answers")}}}}}});
    return answer("01", "问卷不存在");
}

PeerReply SampleClassLife::addAnswer(const Request& r) {
    std::lock_guard<std::mutex> g(mutex_);
    auto given = platform::parseJson(field(r, "answerResult"));
    // The answers must be a JSON array; anything else is refused before the questionnaire is
    // looked up.
    if (!given || !given->is_array()) return answer("01", "答卷格式不正确");
    for (Json& q : questionnaires_) {
        if (jString(q, "qtnCode") != field(r, "qtnCode")) continue;
        // Only a questionnaire whose record state is "1" takes answers. Storing answers turns its
        // state to "2", so a second submission is refused.
        if (jString(questionnaireRecord(q), "state") != "1") return answer("01", "问卷不在答题时间内");
        q["answers"] = *given;
        q["isAnonymity"] = field(r, "isAnonymity");
        return ok();
    }
    return answer("01", "问卷不存在");
}
