// How the typed reply to a page request reaches a paged list
// (platform::PagedList): a network failure, a refusal with the server's
// message, or the rows of the reply's model (the model itself when it is
// the rows, else what `rows` takes from it).
//
//   ServerRequests::send(op::X{...}, pageReply(done));
//   ServerRequests::send(op::Y{...}, pageReply(done, &YResult::rows));
//
// Main thread only (the reply comes there).
#pragma once

#include <functional>
#include <utility>

#include "common/ServerRequests.h"
#include "platform/ui/PagedList.h"

namespace pagereply {
struct Itself {
    template <class M>
    const M& operator()(const M& model) const {
        return model;
    }
};
}  // namespace pagereply

template <class T, class Rows = pagereply::Itself>
auto pageReply(std::function<void(platform::PageResult<T>)> done, Rows rows = {}) {
    return [done = std::move(done), rows = std::move(rows)](const auto& r) {
        using Result = platform::PageResult<T>;
        if (r.networkFailure()) return done(Result::networkFailure());
        if (!r.succeeded()) return done(Result::refused(r.message));
        if constexpr (requires { r.model() == nullptr; }) {
            if (r.model() == nullptr) return done(Result::good({}));
        }
        done(Result::good(std::invoke(rows, r.model())));
    };
}
