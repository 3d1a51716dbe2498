// Waiting, in real time, for what other threads or processes bring about:
// the condition is polled every few milliseconds until it holds or the
// time-out passes. Tests on the manual clock move that clock themselves.
//
// Thread contract: any thread; the condition runs on the caller's thread.
#pragma once

#include <functional>

namespace testsupport {

// True as soon as `cond` holds; false when it still fails after `seconds`.
bool eventually(const std::function<bool()>& cond, double seconds = 10);

}  // namespace testsupport
