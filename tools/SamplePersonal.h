// The Personal tab's part of the sample back end: the parent's feedback
// history, read from the sample file's "personal" object ("feedbacks", newest
// first). "FEEDBACK" puts a new feedback at the top (in memory only);
// "FINDFEEDBACKS" answers 10 a page. The Discover entries and the pages they
// open are plain replies and pages of the sample file.
//
// Thread contract: install() once before the peer starts; the handlers run
// on the peer's threads and share the state under one lock.
#pragma once

#include <mutex>
#include <vector>

#include "platform/JsonFwd.h"
#include "support/AppServerPeer.h"

class SamplePersonal {
public:
    // Reads "personal" of `sample` and answers its request types on `peer`.
    void install(testsupport::AppServerPeer& peer, const platform::Json& sample);

private:
    using Reply = testsupport::PeerReply;
    using Request = testsupport::PeerRequest;
    Reply findFeedbacks(const Request& r);
    Reply feedback(const Request& r);

    std::mutex mutex_;
    std::vector<platform::Json> feedbacks_;  // newest first
    int next_ = 0;
};
