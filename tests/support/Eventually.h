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

// The tear-downs' wait for the shared background queue
// (DispatchQueue::global()) to finish its work: bounded in real time. Work
// still running after `seconds` (a request waiting on a peer that holds its
// reply, a deadline on the manual clock that nothing moves any more) fails
// the test, saying what it waited for, instead of hanging it.
void drainBackgroundWork(double seconds = 10);

}  // namespace testsupport
