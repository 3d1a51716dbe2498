// Checks a teacher's phone number before it goes into a "tel:" address.
#pragma once

#include <string>

namespace homedetail {

// The number without blanks and hyphens when it is a phone number: an
// optional leading "+" and 3 to 20 digits, with blanks or hyphens between
// digits. Anything else (letters, ";", "/", "?", an empty text) gives "".
std::string phoneNumberOf(const std::string& text);

}  // namespace homedetail
