// The end of a test's call signalling. Each request of the signalling waits
// for its reply on the process clock, which in a test is the manual clock:
// a request left waiting on a silent peer would never end, and a test that
// waited for it would hang. endVoipSignalling() waits a bounded real time
// for every request to finish; one still running then fails the test,
// named, and is cancelled, so that the next test starts with none.
//
// Thread contract: the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "protocol-stack/Voip/VoipSignal.h"

namespace testsupport {

inline void endVoipSignalling(double realSeconds = 10) {
    auto& signal = voip::VoipSignal::shared();
    if (signal.WaitIdleFor(realSeconds)) return;
    std::string running;
    for (const auto& what : signal.Running()) running += "\n  " + what;
    ADD_FAILURE() << "call signalling still running after " << realSeconds << " s:" << running;
    signal.CancelAll();
    if (!signal.WaitIdleFor(realSeconds)) ADD_FAILURE() << "and still running once cancelled";
}

}  // namespace testsupport
