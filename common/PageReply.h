// How the reply to a page request reaches a paged list
// (platform::PagedList): a network failure, a refusal with the server's
// message, or the rows read from the reply's JSON.
//
//   ServerRequests::send(op::X{...}, pageReply(done, &Row::listOf));
//
// Main thread only (the reply comes there).
#pragma once

#include <functional>
#include <utility>

#include "common/ServerRequests.h"
#include "platform/ui/PagedList.h"

template <class T, class Rows>
ServerRequests::Done pageReply(std::function<void(platform::PageResult<T>)> done, Rows rows) {
    return [done = std::move(done), rows = std::move(rows)](const ServerReply& r) {
        using Result = platform::PageResult<T>;
        if (r.networkFailure()) return done(Result::networkFailure());
        if (!r.succeeded()) return done(Result::refused(r.message));
        done(Result::good(std::invoke(rows, r.json)));
    };
}
