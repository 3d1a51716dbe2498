// The listener adapters of groups, chat rooms, discussions, the blacklist,
// push settings and user information.
#include "messaging/lib/TKIMListeners.h"
#include "messaging/lib/detail/TKIMState.h"
#include "protocol-stack/tksdk/CoreUtils.h"

using tkdetail::imState;
using tkdetail::optText;

namespace {
// Turns a newline-separated text from the core into its lines. It is used for discussion member
// ids and blacklist user ids.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    SplitString(text, out, "\n");
    return out;
}
}  // namespace

// Only one of the two callbacks is considered per answer. If the matching callback is unset, that
// answer is dropped.
void TKPublishAckBlockListener::OnPublishAck(int status) {
    if (status != 0) {
        if (error_) error_(status);
    } else if (completion_) {
        completion_();
    }
}

std::shared_ptr<TKDiscussion> TKDiscussionInfoListener::discussionOfRecord(const CDiscussionRecord& r) {
    // Member ids arrive as one newline-separated text, so "a\nb" becomes {"a", "b"}. The other
    // record fields pass through unchanged.
    return TKDiscussion::initWithDiscussionId(r.discussionId, r.name, r.adminId, r.category, lines(r.memberIds),
                                              r.inviteStatus, r.blockPush);
}

void TKDiscussionInfoListener::OnDiscussionInfo(const CDiscussionRecord& record) {
    auto discussion = discussionOfRecord(record);
    // Each constructor fills only one pair of delegate or callbacks. If both were set, the
    // delegate would be told first.
    if (delegate_) delegate_->responseDiscussionInfoSuccess(discussion, object_);
    if (completion_) completion_(discussion);
}

void TKDiscussionInfoListener::OnError(int code) {
    if (delegate_) delegate_->responseDiscussionInfoError(code, object_);
    if (error_) error_(code);
}

void TKCreateDiscussionListener::OnCreated(const char* discussionId) {
    imState().fetchDiscussionFromServer = true;
    // These are copied into locals because the core frees this adapter after its answer, while the
    // refresh answers later. The lambdas must not reach this adapter.
    auto delegate = delegate_;
    auto object = object_;
    auto completion = completion_;
    auto error = error_;
    // A null id from the core becomes an empty id.
    std::string id = discussionId ? discussionId : "";
    // The core's answer carries only the new id, so the full discussion is read again before
    // success or failure is reported.
    TKIMClient::sharedTKIMClient().refreshDiscussion(
        id,
        [delegate, object, completion](std::shared_ptr<TKDiscussion> d) {
            if (delegate) delegate->responseCreateDiscussionSuccess(d, object);
            if (completion) completion(d);
        },
        [delegate, error](int32_t code) {
            // Unlike success, the create-error delegate call carries no object.
            if (delegate) delegate->responseCreateDiscussionError(code);
            if (error) error(code);
        });
}

void TKCreateDiscussionListener::OnError(int code) {
    if (delegate_) delegate_->responseCreateDiscussionError(code);
    if (error_) error_(code);
}

void TKOperateDiscussionListener::OnPublishAck(int status) {
    if (status != 0) {
        if (error_) error_(status);
        return;
    }
    imState().fetchDiscussionFromServer = true;
    if (marker_ == "quit") {
        // Leaving a discussion hands back no discussion.
        if (completion_) completion_(nullptr);
        return;
    }
    std::string id = discussionId_;
    // These are copied because this adapter is freed after its answer. The refreshed discussion,
    // or the refresh's error, reaches the caller's callbacks.
    auto completion = completion_;
    auto error = error_;
    TKIMClient::sharedTKIMClient().refreshDiscussion(id, completion, error);
}

void TKSetInviteStatusListener::OnPublishAck(int status) {
    if (completion_) {
        if (status == 0) {
            imState().fetchDiscussionFromServer = true;
            // The refresh runs without callbacks, and the completion is called at once rather than
            // after the refresh answers.
            TKIMClient::sharedTKIMClient().refreshDiscussion(discussionId_, nullptr, nullptr);
            completion_();
        } else if (error_) {
            error_(status);
        }
    }
}

void TKStatusAckListener::OnAck(int status, int value) {
    if (status != 0) {
        if (error_) error_(status);
    } else if (completion_) {
        // For example, a value of 1 gives completion(false).
        completion_(value == 0);
    }
}

void TKBlackListStatusListener::OnAck(int status, int value) {
    if (status != 0) {
        if (error_) error_(status);
    } else if (completion_) {
        // The answered value is handed on unchanged.
        completion_(value);
    }
}

void TKBlacklistInfoListener::OnBlacklistInfo(const char* userIds) {
    // A null text gives nothing, which keeps a missing answer apart from a list. Otherwise each
    // line is one user id.
    if (completion_) completion_(userIds ? std::optional<std::vector<std::string>>(lines(userIds)) : std::nullopt);
}

void TKBlacklistInfoListener::OnError(int code) {
    if (error_) error_(code);
}

void TKPushSettingOperationListener::OnPushSetting(const char* startTime, int spanMinutes) {
    // A null start time becomes absent, and the span in minutes is passed unchanged.
    if (completion_) completion_(optText(startTime), spanMinutes);
}

void TKPushSettingOperationListener::OnError(int code) {
    if (error_) error_(code);
}

void TKUserInfoOutputListener::OnResponse(const char* userId, const char* name, const char* portraitUri) {
    // A null userId becomes an empty id, and a null name or portrait becomes absent. The delegate
    // is told before the callback.
    auto user = TKUserInfo::initWithUserId(userId ? userId : "", optText(name), optText(portraitUri));
    if (delegate_) delegate_->responseGetUserInfoSuccess(user);
    if (completion_) completion_(user);
}

void TKUserInfoOutputListener::OnError(int code) {
    if (code != 0) {
        if (delegate_) delegate_->responseGetUserInfoError(code);
        if (error_) error_(code);
    }
}
