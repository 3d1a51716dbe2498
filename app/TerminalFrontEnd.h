// The terminal front end of the headless application: prints the key
// window's current screen as text (navigation title, labels, buttons,
// fields, table rows, web pages with their links, stand-ins waiting for an
// answer, the overlay and the alerts) and carries out commands a user
// types, one a line ("help" lists them; kHelp below).
//
// Numbering: the actionable items of a screen are numbered in reading order
// and keep their numbers while the screen lives (app/ItemNumbering.h).
// Every text is printed through ScreenDescription::printable (control
// characters escaped). The screen is printed once a running push, pop or
// presentation has ended. A number names an item; a number in double
// quotes ("12") is a text on the screen, such as a day of a calendar.
//
// What the application asks the system to open (a link, a number to call)
// is printed after the command, "(system) open <address>" or "(system)
// call <number>": the system here only records it.
//
// Texts with blanks are written in double quotes; a word starting with '#'
// begins a comment. A script is a file of the same commands; it stops at
// the first command that fails and says which line it was.
//
// Time: with the real clock, "wait" runs the main loop for that long; with
// the manual clock (tests), it advances the clock. Either way, replies that
// background threads post are taken as they come while a command waits, and
// interrupt() (Ctrl-C) cuts a wait or an expectation short; at any other
// time it ends the interactive front end (and stops a script).
//
// Thread contract: main thread only, except interrupt(), which may be
// called from any thread or a signal handler. run() and runScript() drive
// the main loop themselves and return when done.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ItemNumbering.h"
#include "platform/ui/Inspector.h"

class TerminalFrontEnd {
public:
    explicit TerminalFrontEnd(std::ostream& out);

    // The key window's screen as text, numbered as the front end numbers it.
    std::string screenText();
    // The screen as described and numbered now.
    platform::ScreenDescription describe();

    // Carries out one command line. False (with a message printed) when the
    // command is unknown, lacks arguments, finds nothing to act on, or an
    // expectation fails.
    bool execute(const std::string& line);
    // A command as a script runs it: what it acts on may not show yet (a
    // reply on its way, a screen being pushed), so it is tried again, as
    // "expect" looks again for its text, until it finds its item or
    // expectTimeout passes.
    bool executeWaiting(const std::string& line);
    bool quitRequested() const { return quit_; }

    // Runs a script's commands in order, printing each command and the screen
    // after it. True when every command succeeded; otherwise it stops at the
    // failing command and prints "! line N failed: <command>".
    bool runScript(std::istream& in);
    // The line number of the command that stopped the last script (0 when none).
    int failedLine() const { return failedLine_; }

    // Interactive: reads commands with `readLine` (nothing = end of input) on
    // a thread and carries them out on the main loop, printing the screen
    // after each command and whenever it changed while the loop went idle.
    // Returns at "quit" or end of input.
    void run(std::function<std::optional<std::string>()> readLine);
    void run(std::istream& in);

    // Ctrl-C: cuts a running wait or expectation short; otherwise run()
    // ends at once when idle, or after the running command, and a script
    // stops after its running command. True when an earlier interruption
    // has not been taken yet (the main thread is busy): the process entry
    // then ends the process.
    static bool interrupt();

    // Splits a command line into words ("double quotes" keep blanks); a word
    // starting with '#' outside quotes ends the line; control characters
    // (and terminal escape sequences) are dropped.
    static std::vector<std::string> split(const std::string& line);
    // The same words, each saying whether it was (partly) in double quotes.
    struct Word {
        std::string text;
        bool quoted = false;
    };
    static std::vector<Word> splitWords(const std::string& line);

    // How long "expect" waits (real seconds; on the manual clock, clock seconds).
    double expectTimeout = 10.0;
    // Where "shot" writes when given no file.
    std::string defaultPicturePath = "zorvo-screen.png";

    // Writes the current screen as a PNG picture; false (with a message) on failure.
    bool writePicture(const std::string& path);

    static const char* const kHelp;

private:
    // `literal`: `what` was quoted, so a number in it is a text on the screen.
    bool tapItem(const std::string& what, bool rowsOnly, bool literal);
    bool typeInto(const std::string& what, const std::string& text, bool literal);
    bool clearField(const std::string& what, bool literal);
    // Empties a text field (with the delete key) or a text view.
    bool clearText(const std::shared_ptr<platform::View>& field);
    bool pressReturn();
    bool pressAlert(const std::string& what, bool literal);
    bool goBack();
    // While an alert, an action sheet or the card payment's screens hold the
    // screen (platform::Inspector::inTheWay), a command meant for what lies
    // beneath fails, saying what is in the way; a tap on one of the alert's
    // button titles presses it, and the card payment takes its answer.
    // The command's result when it was handled so; nothing when it goes on.
    // A showing progress overlay holds only the view it covers
    // (Inspector::inTheWayOf): a command on what it holds fails so too,
    // while the navigation bar above stays free.
    std::optional<bool> heldByModal(const std::vector<std::string>& words, bool literal);
    bool pull(bool loadMore);
    // Scrolls the largest scroll view that holds more than it shows down by
    // its height less 40 points (up to its end).
    bool scrollDown();
    bool longPressItem(const std::string& what, bool literal);
    bool tapMenu(const std::string& what, bool literal);
    bool holdItem(const std::string& what, bool literal);
    bool release();
    bool answer(const std::string& text);
    bool cancel();
    bool letTimePass(double seconds);
    bool expect(const std::string& text);
    // Runs what is pending now and lets a running transition end.
    void settle();
    void printScreen();
    // Prints what the application asked the system to open since the last
    // call (an address, a number to call): the system here only records it.
    void reportOpened();
    bool fail(const std::string& message);
    // A failure because what the command acts on is not on the screen (or
    // not ready for it). In a script the command waits for it instead.
    bool absent(const std::string& message);

    std::ostream& out_;
    platform::Inspector inspector_;
    // The control a finger holds down ("hold"), until "release".
    std::weak_ptr<platform::Control> held_;
    ItemNumbering numbering_;
    std::string lastPrinted_;
    // How many of the application's opened addresses were printed.
    std::size_t reportedOpened_ = 0;
    bool quit_ = false;
    int failedLine_ = 0;
    // While a script's command waits: its absences are kept, not printed.
    bool quietAbsence_ = false;
    bool absent_ = false;
    std::string absence_;
};
