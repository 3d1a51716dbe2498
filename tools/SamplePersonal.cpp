/*
 * Serves the Personal tab's feedback history. install() copies the sample's feedback objects into
 * memory and registers two handlers. One returns a 10-row page of that list, and the other inserts
 * a new feedback at its front. Both take the same mutex, so a page request never sees the list
 * mid-insert.
 */
#include "tools/SamplePersonal.h"

#include <ctime>
#include <string>

#include "platform/Json.h"

using platform::Json;
using testsupport::PeerReply;

namespace {
constexpr std::size_t kFeedbackPage = 10;

PeerReply personalAnswer(const std::string& code, const std::string& message, Json result = nullptr) {
    Json reply = {{"RETURN_CODE", code}, {"RETURN_MSG", message}};
    if (!result.is_null()) reply["RESULT"] = std::move(result);
    return PeerReply::json(reply);
}

// The page asked for: the text "1" or a number; 1 when it is neither.
std::size_t pageAsked(const Json& request) {
    // A missing page, a text that is not a number (atoll gives 0) or a value below 1 all fall back
    // to page 1.
    auto it = request.find("pageNumber");
    if (it == request.end()) return 1;
    long long page = 1;
    if (it->is_number_integer())
        page = it->get<long long>();
    else if (it->is_string())
        page = std::atoll(it->get<std::string>().c_str());
    return page >= 1 ? static_cast<std::size_t>(page) : 1;
}

std::string nowText() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}
}  // namespace

void SamplePersonal::install(testsupport::AppServerPeer& peer, const Json& sample) {
    {
        std::lock_guard<std::mutex> g(mutex_);
        feedbacks_.clear();
        for (const auto& item : platform::jArray(platform::jObject(sample, "personal"), "feedbacks"))
            if (item.is_object()) feedbacks_.push_back(item);
    }
    peer.setHandler("FINDFEEDBACKS", [this](const Request& r) { return findFeedbacks(r); });
    peer.setHandler("FEEDBACK", [this](const Request& r) { return feedback(r); });
}

SamplePersonal::Reply SamplePersonal::findFeedbacks(const Request& r) {
    const Json request = r.json.value_or(Json::object());
    std::lock_guard<std::mutex> g(mutex_);
    // Page 2 starts at row 10 and takes rows 10–19. A page past the end yields an empty array,
    // still answered as success.
    std::size_t first = (pageAsked(request) - 1) * kFeedbackPage;
    Json page = Json::array();
    for (std::size_t i = first; i < feedbacks_.size() && i < first + kFeedbackPage; ++i) page.push_back(feedbacks_[i]);
    return personalAnswer("00", "操作成功", {{"feedbacks", page}});
}

SamplePersonal::Reply SamplePersonal::feedback(const Request& r) {
    const Json request = r.json.value_or(Json::object());
    std::string content = platform::jString(request, "content");
    // Empty content is refused with code 01 before the lock is taken, and nothing is stored.
    if (content.empty()) return personalAnswer("01", "反馈内容不能为空");
    std::lock_guard<std::mutex> g(mutex_);
    std::string code = platform::jString(request, "objectCode");
    // The new entry goes to the front, keeping the list newest first. Ids run FBN1, FBN2… within
    // the process, and objectCode fills both userCode and objCode.
    feedbacks_.insert(feedbacks_.begin(), Json{{"feedbackId", "FBN" + std::to_string(++next_)},
                                               {"content", content},
                                               {"createTime", nowText()},
                                               {"objType", "P"},
                                               {"userCode", code},
                                               {"objCode", code},
                                               {"isAccept", "N"},
                                               {"isValid", "Y"},
                                               {"rcontent", ""}});
    return personalAnswer("00", "操作成功");
}
