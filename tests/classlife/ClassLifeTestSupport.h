// What the class screens' tests share: the signed-in family's fixture
// (support/SignedInTest.h), the one pair of
// reply makers, a reply with members of its own beside the envelope, and
// the screen under test at the bottom of a navigation stack.
#pragma once

#include <memory>
#include <string>

#include "platform/Json.h"
#include "support/SignedInTest.h"

namespace classlifetest {

using testsupport::ok;
using testsupport::PeerReply;
using testsupport::refused;

// A reply with its code and message and `extra`'s members beside them.
inline platform::Json envelope(const std::string& code, const std::string& msg,
                               platform::Json extra = platform::Json::object()) {
    platform::Json r = {{"RETURN_CODE", code}, {"RETURN_MSG", msg}};
    for (auto& [k, v] : extra.items()) r[k] = v;
    return r;
}

class ClassLifeTest : public testsupport::SignedInTest {
protected:
    // `screen` at the bottom of a navigation stack in a fresh key window.
    void show(const std::shared_ptr<platform::ViewController>& screen) { showInStack(screen); }

    // The child the class screens are for: the family's school child.
    std::shared_ptr<Student>& child = schoolKid;
};

}  // namespace classlifetest
