// A stand-in for a facility of the phone that waits for the user: the photo
// library or camera picker, a date wheel, a running camera capture. What the
// user would do there (choose a picture, turn the wheels, hold a code before
// the lens) is given as text, a file path or a date, and the stand-in turns
// it into the answer the real facility would give.
//
// The inspector lists the stand-ins a user can reach: views and screens on
// the screen that are Answerable, and those with nothing on the screen (a
// camera capture) that list themselves in waiting() while they wait. Tests
// and the terminal front end answer them the same way, so a new stand-in
// only implements this class.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

namespace platform {

class Answerable {
public:
    Answerable() = default;
    Answerable(const Answerable&) = delete;
    Answerable& operator=(const Answerable&) = delete;
    virtual ~Answerable();

    // What it waits for, for a reader ("photo library: a picture file, or cancel").
    virtual std::string question() const = 0;
    // Answers with `text`; "" when taken, else why not (nothing changed).
    virtual std::string answer(const std::string& text) = 0;
    // Gives up as the user's cancel would; false when it cannot be cancelled.
    virtual bool cancelAnswer() { return false; }
    // Whether, while it waits, its own screens cover the application and take
    // every touch (the card payment), so nothing beneath can be reached.
    virtual bool coversTheScreen() const { return false; }

    // The stand-ins without a view that wait now, oldest first.
    static std::vector<Answerable*> waiting();

protected:
    void setWaiting(bool waiting);
};

}  // namespace platform
