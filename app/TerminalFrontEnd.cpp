#include "app/TerminalFrontEnd.h"

#include <cstdlib>
#include <istream>
#include <ostream>
#include <thread>

#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/Text.h"

using namespace platform;

namespace {

const char* kHelp =
    "commands: tap <text|n>, row <text|n>, type <text|n> <words>, clear <text|n>, return,\n"
    "          alert <title|n>, back, wait <seconds>, expect <text>, show, help, quit\n";

// A positive item number, or 0 when `word` is not one.
int number(const std::string& word) {
    if (word.empty() || word.size() > 6) return 0;
    for (char c : word)
        if (c < '0' || c > '9') return 0;
    return std::atoi(word.c_str());
}

std::string joinFrom(const std::vector<std::string>& words, std::size_t first) {
    std::string out;
    for (std::size_t i = first; i < words.size(); ++i) out += (i > first ? " " : "") + words[i];
    return out;
}

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(std::ostream& out) : out_(out) {}

std::vector<std::string> TerminalFrontEnd::split(const std::string& line) {
    std::vector<std::string> words;
    std::string cur;
    bool quoted = false, any = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) words.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) words.push_back(cur);
    return words;
}

std::string TerminalFrontEnd::screenText() const {
    if (!inspector_.window()) return "(no window)\n";
    return inspector_.describeScreen().render();
}

void TerminalFrontEnd::printScreen() {
    lastPrinted_ = screenText();
    out_ << "----\n" << lastPrinted_ << std::flush;
}

bool TerminalFrontEnd::fail(const std::string& message) {
    out_ << "! " << message << "\n" << std::flush;
    return false;
}

void TerminalFrontEnd::settle() {
    RunLoop::main().runPending();
    if (auto* w = inspector_.window()) w->layoutTree();
}

bool TerminalFrontEnd::tapItem(const std::string& what, bool rowsOnly) {
    if (what.empty()) return fail("tap what?");
    if (int n = number(what)) {
        auto d = inspector_.describeScreen();
        const ScreenItem* item = d.item(n);
        if (!item) return fail("no item [" + what + "]");
        if (item->kind == ScreenItem::Kind::Row)
            return Inspector::tapRow(*item->table, item->row) || fail("row not tappable");
        if (rowsOnly) return fail("[" + what + "] is not a row");
        return Inspector::tap(item->view) || fail("[" + what + "] takes no tap");
    }
    if (!rowsOnly) {
        if (auto v = inspector_.tapTarget(what); v && Inspector::tappable(v))
            return Inspector::tap(v) || fail("\"" + what + "\" takes no tap");
    }
    if (auto row = inspector_.rowShowing(what))
        return Inspector::tapRow(*row->first, row->second) || fail("row not tappable");
    return fail("nothing shows \"" + what + "\"");
}

std::shared_ptr<View> TerminalFrontEnd::fieldFor(const std::string& what) const {
    auto d = inspector_.describeScreen();
    if (int n = number(what)) {
        const ScreenItem* item = d.item(n);
        return item && item->kind == ScreenItem::Kind::Field ? item->view : nullptr;
    }
    for (auto& item : d.items)
        if (item.kind == ScreenItem::Kind::Field &&
            (item.view->visibleText() == what || item.text == what || item.text == "(" + what + ")"))
            return item.view;
    return nullptr;
}

bool TerminalFrontEnd::pressAlert(const std::string& what) {
    auto alert = AlertBase::topmost();
    if (!alert) return fail("no alert is showing");
    if (int n = number(what); n && alert->pressButton(n - 1)) return true;
    return alert->pressButton(what) || fail("the alert has no button \"" + what + "\"");
}

bool TerminalFrontEnd::goBack() {
    auto nav = inspector_.topNavigationController();
    if (!nav) return fail("no navigation bar");
    return Inspector::tapBack(*nav) || fail("the bar has no back button");
}

void TerminalFrontEnd::letTimePass(double seconds) {
    if (clockIsManual()) {
        settle();
        RunLoop::main().advance(seconds);
        settle();
    } else {
        RunLoop::main().runUntil([] { return false; }, seconds);
    }
}

bool TerminalFrontEnd::expect(const std::string& text) {
    auto shows = [&] {
        settle();
        return screenText().find(text) != std::string::npos;
    };
    if (RunLoop::main().runUntil(shows, expectTimeout)) return true;
    return fail("the screen does not show \"" + text + "\"");
}

bool TerminalFrontEnd::execute(const std::string& line) {
    auto words = split(line);
    if (words.empty() || words[0][0] == '#') return true;
    const std::string& cmd = words[0];
    bool ok = false;
    if (cmd == "help") {
        out_ << kHelp;
        return true;
    } else if (cmd == "quit" || cmd == "exit") {
        quit_ = true;
        return true;
    } else if (cmd == "show") {
        ok = true;
    } else if ((cmd == "tap" || cmd == "row") && words.size() >= 2) {
        ok = tapItem(joinFrom(words, 1), cmd == "row");
    } else if ((cmd == "type" || cmd == "clear") && words.size() >= 2 && (cmd == "clear" || words.size() >= 3)) {
        auto field = fieldFor(words[1]);
        if (!field) return fail("no field \"" + words[1] + "\"");
        if (cmd == "clear") {
            auto* f = dynamic_cast<TextField*>(field.get());
            ok = true;
            while (f && !f->text.empty() && ok) ok = f->deleteBackward();
            if (auto* t = dynamic_cast<TextView*>(field.get())) ok = t->replace({0, utf16Length(t->text)}, "");
        } else {
            ok = Inspector::typeInto(field, joinFrom(words, 2)) || fail("the field takes no text");
        }
    } else if (cmd == "return") {
        ok = false;
        for (auto& item : inspector_.describeScreen().items)
            if (auto* f = dynamic_cast<TextField*>(item.view.get()); f && f->isFirstResponder()) ok = f->pressReturn();
        if (!ok) return fail("no field is being edited");
    } else if (cmd == "alert" && words.size() >= 2) {
        ok = pressAlert(joinFrom(words, 1));
    } else if (cmd == "back") {
        ok = goBack();
    } else if (cmd == "wait" && words.size() == 2) {
        char* end = nullptr;
        double s = std::strtod(words[1].c_str(), &end);
        if (!end || *end || !(s >= 0) || s > 86400) return fail("wait takes seconds (0 to 86400)");
        letTimePass(s);
        ok = true;
    } else if (cmd == "expect" && words.size() >= 2) {
        ok = expect(joinFrom(words, 1));
    } else {
        return fail("unknown command \"" + line + "\" (help lists them)");
    }
    settle();
    return ok;
}

bool TerminalFrontEnd::runScript(std::istream& in) {
    settle();
    printScreen();
    std::string line;
    while (!quit_ && std::getline(in, line)) {
        auto words = split(line);
        if (words.empty() || words[0][0] == '#') continue;
        out_ << "> " << line << "\n";
        bool ok = execute(line);
        printScreen();
        if (!ok) return false;
    }
    return true;
}

void TerminalFrontEnd::run(std::istream& in) {
    std::mutex mutex;
    std::deque<std::string> lines;
    auto done = std::make_shared<std::atomic<bool>>(false);
    // The reader hands each line to the main loop and wakes it.
    std::thread reader([&in, &mutex, &lines, done] {
        std::string line;
        while (std::getline(in, line)) {
            {
                std::lock_guard<std::mutex> g(mutex);
                lines.push_back(line);
            }
            postToMain([] {});
        }
        done->store(true);
        postToMain([] {});
    });
    settle();
    printScreen();
    auto ready = [&] {
        std::lock_guard<std::mutex> g(mutex);
        return !lines.empty() || done->load();
    };
    while (!quit_) {
        if (!RunLoop::main().runUntil(ready, 0.25)) {
            // The loop went idle: show what changed meanwhile.
            if (screenText() != lastPrinted_) printScreen();
            continue;
        }
        std::string line;
        {
            std::lock_guard<std::mutex> g(mutex);
            if (lines.empty()) break;  // end of input
            line = lines.front();
            lines.pop_front();
        }
        execute(line);
        if (!quit_) printScreen();
    }
    // The reader may still be blocked reading the terminal; the process ends with it.
    reader.detach();
}
