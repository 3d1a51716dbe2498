// Checks a phone number before it goes into a "tel:" address (the Home
// tab's teacher phone, the class contacts' call button). Pure, thread-safe.
#pragma once

#include <string>

// The number without blanks and hyphens when it is a phone number: an
// optional leading "+" and 3 to 20 digits, with blanks or hyphens between
// digits. Anything else (letters, ";", "/", "?", an empty text) gives "".
std::string phoneNumberOf(const std::string& text);
