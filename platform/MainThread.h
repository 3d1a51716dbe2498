// The main-thread rule of the UI layer, checked where it is entered.
//
// Views, controls and screens belong to the main loop's thread
// (RunLoop::main().isMainThread()). Their mutating entry points call
// assertMainThread(), which costs one thread-id compare; off the main thread
// it reports the entry point and aborts, so a view touched from a reply
// thread or a worker fails the test that did it.
#pragma once

#include <functional>

namespace platform {

// `what` names the entry point ("View::addSubview").
void assertMainThread(const char* what);

// What a call off the main thread does instead of aborting (tests that show
// the check); an empty handler restores the abort. Returns the one before.
using OffMainThreadHandler = std::function<void(const char* what)>;
OffMainThreadHandler setOffMainThreadHandler(OffMainThreadHandler handler);

}  // namespace platform
