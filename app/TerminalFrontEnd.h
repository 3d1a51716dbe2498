// The terminal front end of the headless application: prints the key
// window's current screen as text (navigation title, labels, buttons,
// fields, table rows, the overlay and the alerts) and carries out commands
// a user types, one a line:
//
//   tap <text | n>          taps the button or row showing <text>, or item [n]
//   row <text | n>          taps the table row showing <text>, or item [n]
//   type <text | n> <words> types <words> into the field showing <text>, or item [n]
//   clear <text | n>        deletes the text of that field
//   return                  presses the return key of the field being edited
//   alert <title | n>       presses a button of the topmost alert (n from 1)
//   back                    the back (or left) button of the top navigation bar
//   wait <seconds>          lets time pass
//   expect <text>           waits (up to 10 s) until the screen shows <text>
//   show                    prints the screen
//   help, quit
//
// Texts with blanks are written in double quotes. A script is a file of the
// same commands ('#' starts a comment); it stops at the first command that
// fails.
//
// Time: with the real clock, "wait" runs the main loop for that long; with
// the manual clock (tests), it advances the clock. Either way, replies that
// background threads post are taken as they come while a command waits.
//
// Thread contract: main thread only; it drives the main loop itself between
// commands (run() and runScript() return when done).
#pragma once

#include <atomic>
#include <deque>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/Inspector.h"

class TerminalFrontEnd {
public:
    explicit TerminalFrontEnd(std::ostream& out);

    // The key window's screen as text.
    std::string screenText() const;

    // Carries out one command line. False (with a message printed) when the
    // command is unknown or finds nothing to act on, or an expectation fails.
    bool execute(const std::string& line);
    bool quitRequested() const { return quit_; }

    // Runs a script's commands in order, printing each command and the screen
    // after it. True when every command succeeded.
    bool runScript(std::istream& in);

    // Interactive: reads commands from `in` on a thread and carries them out
    // on the main loop, printing the screen after each command and whenever
    // it changed while the loop went idle. Returns at "quit" or end of input.
    void run(std::istream& in);

    // Splits a command line into words ("double quotes" keep blanks).
    static std::vector<std::string> split(const std::string& line);

    // How long "expect" waits (real seconds).
    double expectTimeout = 10.0;

private:
    bool tapItem(const std::string& what, bool rowsOnly);
    std::shared_ptr<platform::View> fieldFor(const std::string& what) const;
    bool pressAlert(const std::string& what);
    bool goBack();
    void letTimePass(double seconds);
    bool expect(const std::string& text);
    // Runs what is pending now.
    void settle();
    void printScreen();
    bool fail(const std::string& message);

    std::ostream& out_;
    platform::Inspector inspector_;
    std::string lastPrinted_;
    bool quit_ = false;
};
