/*
 * Drives the application from text commands. Each line is split into words and checked against a
 * usage table. It is then routed to a modal that covers the screen, or to a command method. After
 * each command the run loop is settled and the system URLs the application opened are reported.
 * Commands find their targets on a ScreenDescription from the Inspector, numbered by numbering_,
 * so the item numbers printed with the screen resolve to the same items. runScript replays a
 * stream and retries commands whose target is absent until expectTimeout passes. run hands lines
 * from a reader thread to the main run loop one at a time. A shared atomic flag carries Ctrl-C
 * into every waiting loop, and each loop clears it with exchange, so one interrupt ends one wait.
 */
#include "app/TerminalFrontEnd.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <istream>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "app/ItemNumbering.h"
#include "app/ScreenPicture.h"
#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "platform/Text.h"
#include "platform/ui/MenuController.h"

using namespace platform;

// Printed unchanged by "help". Its words are the ones execute dispatches; execute also takes
// "exit" as quit, which the text does not list.
const char* const TerminalFrontEnd::kHelp =
    "commands (n is an item number as printed, [n]; a number in double quotes, \"12\", is a text on the screen):\n"
    "  tap <text|n>          tap the button, row or link showing <text> (a button before a row), or item n\n"
    "  row <text|n>          tap the table row showing <text>, or item n\n"
    "  type <text|n> <words> type <words> into the field showing <text>, replacing its text\n"
    "                        (or answer a waiting item, such as a date)\n"
    "  clear <text|n>        delete the text of that field\n"
    "  return                press the return key of the field being edited\n"
    "  alert <title|n>       press a button of the topmost alert or action sheet (or: tap <title>);\n"
    "                        while one shows, or a card payment waits, nothing beneath takes a command\n"
    "  back                  the back button of the navigation bar (the left one of a pushed or presented\n"
    "                        screen); cancels a picker\n"
    "  pull                  pull the list down to refresh it (a chat: load older messages)\n"
    "  more                  pull the list up to load more\n"
    "  scroll                scroll the page down to show what lies below\n"
    "  answer <words>        answer what is waiting: a picture file for a picker or the camera, a date\n"
    "  pick <file>           the same as answer\n"
    "  cancel                cancel what is waiting (the photo picker)\n"
    "  press <text|n>        long-press an item (a message row: its copy/delete menu)\n"
    "  menu <title|n>        tap an item of the menu a long press showed\n"
    "  hold <text|n>         put a finger on a button and keep it there (hold to talk)\n"
    "  release               lift the finger that holds a button\n"
    "  wait <seconds>        let time pass (Ctrl-C stops it)\n"
    "  expect <text>         wait (up to 10 s) until the screen shows <text>; \"expect 00:25..00:59\" waits\n"
    "                        for a clock (mm:ss) from 00:25 to 00:59, whatever second it is drawn at\n"
    "  show                  print the screen again\n"
    "  shot [file.png]       draw the screen into a PNG picture\n"
    "  tree                  print the view tree (for developers)\n"
    "  help, quit            (Ctrl-C at the prompt quits too)\n"
    "Texts with blanks go in double quotes; '#' starts a comment.\n"
    "A sent message whose row offers 重发 was not delivered: tap 重发 to send it again.\n"
    "\"(system) open <address>\" and \"(system) call <number>\" say what the application asked the system for.\n"
    "A chat's rows read \"sender: | text | time\"; pictures, voice and places read [图片 w×h], [语音], [位置].\n";

namespace {

// "mm:ss" at `at` of `text`, in seconds; -1 when it is not one.
int clockSecondsAt(const std::string& text, std::size_t at) {
    // Bounds-checked, so a clock cut off at the end of the text reads as no clock instead of
    // reading past it.
    auto digit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    // Minutes may run from 00 to 99, but the tens of seconds must be 0 to 5, so "12:60" gives -1.
    // The colon's index is checked against the size separately because digit() only guards digits.
    if (!digit(at) || !digit(at + 1) || at + 2 >= text.size() || text[at + 2] != ':' || !digit(at + 3) ||
        !digit(at + 4) || text[at + 3] > '5')
        return -1;
    // Example: "01:30" gives (0*10+1)*60 + 3*10 + 0 = 90.
    return ((text[at] - '0') * 10 + text[at + 1] - '0') * 60 + (text[at + 3] - '0') * 10 + text[at + 4] - '0';
}

// "mm:ss..mm:ss", an expected clock range: its ends in seconds.
std::optional<std::pair<int, int>> clockSecondsRange(const std::string& text) {
    // Exactly twelve bytes: a five-byte clock, ".." at indexes 5 and 6, and a second clock
    // starting at index 7.
    if (text.size() != 12 || text.compare(5, 2, "..") != 0) return std::nullopt;
    int from = clockSecondsAt(text, 0), to = clockSecondsAt(text, 7);
    // A reversed range such as "00:59..00:25" is refused, so expect then looks for the whole text
    // literally; "00:25..00:59" gives (25, 59).
    if (from < 0 || to < from) return std::nullopt;
    return std::make_pair(from, to);
}

// Whether `screen` shows a clock "mm:ss" (not inside a longer number or
// time) within `range`: a clock drawn at any second of it matches.
bool showsClockIn(const std::string& screen, std::pair<int, int> range) {
    // Unchecked index: the caller passes at-1 only when at > 0, and at+5 only when it is below the
    // size.
    auto digit = [&](std::size_t i) { return screen[i] >= '0' && screen[i] <= '9'; };
    // at + 5 <= size keeps all five bytes of a candidate clock inside the screen text.
    for (std::size_t at = 0; at + 5 <= screen.size(); ++at) {
        int seconds = clockSecondsAt(screen, at);
        // A clock preceded by a digit or colon is part of something longer: in "123:45" the
        // "23:45" at index 1 is skipped, and so is "34:56" inside "12:34:56".
        if (seconds < 0 || (at > 0 && (digit(at - 1) || screen[at - 1] == ':'))) continue;
        // Likewise a clock followed by a digit or colon, so "12:34" inside "12:34:56" is skipped
        // and the whole time never matches.
        if (at + 5 < screen.size() && (digit(at + 5) || screen[at + 5] == ':')) continue;
        // Both ends are inclusive: with (25, 59), a clock drawn as "00:25" or "00:59" matches.
        if (seconds >= range.first && seconds <= range.second) return true;
    }
    return false;
}

// Function-local static, so it is created on first use from any caller. It is atomic, so setting
// it from one thread while the main loop polls it is well defined.
std::atomic<bool>& interrupted() {
    static std::atomic<bool> flag{false};
    return flag;
}

// Labels for pictures that controls show instead of a title.
std::string imageLabel(const std::string& name) {
    // "music.png" and "music_stop.png" share one label; imageState tells the two apart as on and
    // off.
    static const std::map<std::string, std::string> labels = {
        {"mk_back.png", "‹ 返回"},
        {"mk_phone", "打电话"},
        {"mk_note", "发短信"},
        {"user_feedback.png", "意见反馈"},
        {"music.png", "背景音乐"},
        {"music_stop.png", "背景音乐"},
        {"addImg.png", "添加图片"},
        {"close.png", "删除"},
        {"function.png", "赞和评论"},
        {"new_zan.png", "赞"},
        {"new_comment.png", "评论"},
        {"leftArrow", "‹"},
        {"rightArrow", "›"},
        {"unchecked", "勾选"},
        {"checked", "勾选"},
        {"unradio", "选择"},
        {"radio", "选择"},
    };
    // The chat kit's pictures (contacts, settings, person picker).
    static const std::map<std::string, std::string> kitLabels = {{"navigator_btn_add", "添加"},
                                                                 {"navigator_btn_back", "‹ 返回"}};
    // The plain table is searched first, then the chat kit's. A name in neither gives an empty
    // string.
    auto it = labels.find(name);
    if (it != labels.end()) return it->second;
    auto kit = kitLabels.find(name);
    return kit == kitLabels.end() ? std::string() : kit->second;
}

// Pictures that show whether something is on (a ticked box, playing music).
std::string imageState(const std::string& name) {
    // Names missing from this table and from the two checkbox names below give an empty string,
    // meaning no state.
    static const std::map<std::string, std::string> states = {
        {"remember", "on"},    {"unremember", "off"},   {"music.png", "on"}, {"music_stop.png", "off"},
        {"checked", "on"},     {"unchecked", "off"},    {"radio", "on"},     {"unradio", "off"},
        {"checked.png", "on"}, {"unchecked.png", "off"}};
    if (name == "checkbox_selected") return "on";
    if (name == "checkbox_unselected") return "off";
    auto it = states.find(name);
    return it == states.end() ? std::string() : it->second;
}

// A button that takes the user back: "返回" with or without its arrow.
bool isBackButtonText(const std::string& text) {
    // Drops a leading "‹", then a leading "<", then leading blanks. So "‹ 返回", "< 返回" and "返回"
    // match, but a text with anything after "返回" does not.
    std::string t = text;
    for (const std::string arrow : {"‹", "<"})
        if (t.rfind(arrow, 0) == 0) t.erase(0, arrow.size());
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    return t == "返回";
}

// Why a command on `view` did nothing: what holds it (an alert, the
// overlay over it), else `otherwise`.
std::string heldOr(const View& view, const std::string& otherwise) {
    // value_or gives `otherwise` whenever inTheWayOf finds nothing covering the view.
    return Inspector::inTheWayOf(view).value_or(otherwise);
}

// `missing`, with the overlay while one shows: what it holds has no number
// and no field name until it goes.
std::string whileOverlay(const ScreenDescription& d, const std::string& missing) {
    // Without an overlay the message is unchanged. Example: "no item [7]" with overlay text
    // "Loading" becomes "no item [7]: the overlay is showing: Loading (wait for it to go)"; an
    // empty overlay text prints as "…".
    if (!d.overlayShowing) return missing;
    return missing + ": the overlay is showing: " + (d.overlay.empty() ? std::string("…") : d.overlay) +
           " (wait for it to go)";
}

// Why nothing takes a command on `what`: what holds the item beneath that
// shows it (the overlay over it), else `missing`, with the overlay while
// one shows (what it holds has no number until it goes).
std::string heldOrMissing(const ScreenDescription& d, const std::string& what, const std::string& missing) {
    // Only items with a view and exactly this text are checked. The first of them that something
    // covers supplies the reason.
    for (auto& item : d.items)
        if (item.view && item.text == what)
            if (auto held = Inspector::inTheWayOf(*item.view)) return *held;
    return whileOverlay(d, missing);
}

// The field (or, for typing, a stand-in waiting for an answer) called
// `what`: by what it shows, by its placeholder or by the label printed just
// before it, whatever it holds, so a typed field can be corrected by the
// name it had when empty. What it shows is looked at first.
const ScreenItem* fieldNamed(const ScreenDescription& d, const std::string& what, bool prompts) {
    // prompts widens the search to Prompt items: typeInto asks for them, and clearField does not.
    auto isField = [&](const ScreenItem& item) {
        return item.kind == ScreenItem::Kind::Field || (prompts && item.kind == ScreenItem::Kind::Prompt);
    };
    // First pass: the item's printed text, that text in parentheses (as an empty field may print,
    // "(Name)"), or what the view shows.
    for (auto& item : d.items)
        if (isField(item) &&
            (item.text == what || item.text == "(" + what + ")" || (item.view && item.view->visibleText() == what)))
            return &item;
    // Second pass: a TextField's placeholder or a TextView's accessibility label, so a filled
    // field is still found by its empty-state name.
    for (auto& item : d.items) {
        if (!isField(item) || !item.view) continue;
        if (auto* f = dynamic_cast<TextField*>(item.view.get()); f && f->placeholder == what) return &item;
        if (dynamic_cast<TextView*>(item.view.get()) && item.view->accessibilityLabel == what) return &item;
    }
    // Third pass: a field printed right after a label with this text. It starts at 1 because item
    // 0 has no label before it.
    for (std::size_t i = 1; i < d.items.size(); ++i)
        if (isField(d.items[i]) && d.items[i - 1].kind == ScreenItem::Kind::Label && d.items[i - 1].text == what)
            return &d.items[i];
    return nullptr;
}

// A positive item number, or 0 when `word` is not one.
int itemNumber(const std::string& word) {
    // At most six digits keeps atoi inside int. Signs and blanks fail the digit test, and "0"
    // yields 0, which counts as not a number. Example: "12" gives 12, "1234567" gives 0.
    if (word.empty() || word.size() > 6) return 0;
    for (char c : word)
        if (c < '0' || c > '9') return 0;
    return std::atoi(word.c_str());
}

// Words are joined with single blanks, so runs of blanks in an unquoted phrase collapse; quoted
// words keep theirs. If first is past the end, the result is "".
std::string joinFrom(const std::vector<std::string>& words, std::size_t first) {
    std::string out;
    for (std::size_t i = first; i < words.size(); ++i) out += (i > first ? " " : "") + words[i];
    return out;
}

// The command words and how to call each.
struct Usage {
    // The command word as typed.
    const char* name;
    // Words needed after the command word; execute compares it against words.size() - 1.
    std::size_t minArgs;
    const char* usage;
};
// Checked before any dispatch, so "type x" (one argument of two) prints the usage and fails.
// Commands without an entry, such as back, get no count check.
const Usage kUsages[] = {
    {"tap", 1, "tap <text|n>"},     {"row", 1, "row <text|n>"},      {"type", 2, "type <text|n> <words>"},
    {"clear", 1, "clear <text|n>"}, {"alert", 1, "alert <title|n>"}, {"answer", 1, "answer <words>"},
    {"pick", 1, "pick <file>"},     {"wait", 1, "wait <seconds>"},   {"expect", 1, "expect <text>"},
    {"press", 1, "press <text|n>"}, {"menu", 1, "menu <title|n>"},   {"hold", 1, "hold <text|n>"},
};

}  // namespace

// Installs this file's two picture tables on the inspector, which the descriptions then use.
TerminalFrontEnd::TerminalFrontEnd(std::ostream& out) : out_(out) {
    inspector_.imageLabel = imageLabel;
    inspector_.imageState = imageState;
    // The flag is shared by every front end, so an interrupt left over from an earlier one would
    // otherwise end this one's first wait at once.
    interrupted().store(false);
    // What was opened before this front end started is not its to tell.
    reportedOpened_ = Application::shared().openedURLs().size();
}

// exchange returns the previous value: true when an interrupt was already pending and not yet
// taken by a loop.
bool TerminalFrontEnd::interrupt() {
    return interrupted().exchange(true);
}

// The same words as splitWords, without their quoted marks.
std::vector<std::string> TerminalFrontEnd::split(const std::string& line) {
    std::vector<std::string> out;
    for (auto& w : splitWords(line)) out.push_back(std::move(w.text));
    return out;
}

std::vector<TerminalFrontEnd::Word> TerminalFrontEnd::splitWords(const std::string& line) {
    std::vector<Word> words;
    std::string cur;
    // quoted: inside double quotes. any: the current word has begun. hadQuotes: the current word
    // used quotes.
    bool quoted = false, any = false, hadQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        auto c = static_cast<unsigned char>(line[i]);
        // ESC [ params final: i moves past the '[' and stops on the final byte ('@' to '~'), and
        // the loop's ++i then steps over it. A lone ESC is dropped by itself.
        if (c == 0x1b) {
            // A terminal escape sequence (an arrow key): ESC [ params final.
            if (i + 1 < line.size() && line[i + 1] == '[') {
                i += 2;
                while (i < line.size() && !(line[i] >= '@' && line[i] <= '~')) ++i;
            }
            continue;
        }
        // Other control bytes and DEL vanish, while bytes of 0x80 and up (UTF-8) pass through into
        // the word.
        if ((c < 0x20 && c != '\t') || c == 0x7f) continue;
        if (c == '"') {
            // The quote marks themselves are dropped. "" still makes an empty word, because any
            // becomes true.
            quoted = !quoted;
            any = hadQuotes = true;
        } else if (c == '#' && !quoted && !any) {
            break;  // a comment to the end of the line
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) words.push_back({cur, hadQuotes});
            cur.clear();
            any = hadQuotes = false;
        } else {
            cur += static_cast<char>(c);
            any = true;
        }
    }
    // The last word has no separator after it.
    if (any) words.push_back({cur, hadQuotes});
    return words;
}

ScreenDescription TerminalFrontEnd::describe() {
    // Each description is passed through numbering_ with the top screen, so the numbers a command
    // resolves are the ones printScreen printed.
    auto d = inspector_.describeScreen();
    numbering_.number(inspector_.topScreen(), d);
    return d;
}

std::string TerminalFrontEnd::screenText() {
    // Without a window nothing is described, and this fixed text is printed and compared instead.
    if (!inspector_.window()) return "(no window)\n";
    return describe().render();
}

void TerminalFrontEnd::printScreen() {
    // Kept so that run's idle pass reprints only when the rendered screen differs.
    lastPrinted_ = screenText();
    out_ << "----\n" << lastPrinted_ << std::flush;
}

// Always false, so callers write `action || fail(...)` and return the result. Messages may quote
// screen texts, hence printable.
bool TerminalFrontEnd::fail(const std::string& message) {
    // A message may quote texts of the screen.
    out_ << "! " << ScreenDescription::printable(message) << "\n" << std::flush;
    return false;
}

// Marks the failure as an absence, which executeWaiting retries. In quiet mode only the latest
// message is kept, to be printed if the retries run out.
bool TerminalFrontEnd::absent(const std::string& message) {
    absent_ = true;
    if (!quietAbsence_) return fail(message);
    absence_ = message;
    return false;
}

// Pending work first. Then, for at most 20 rounds while a transition runs: on the manual clock a
// quarter of the transition's duration per round, or on the real clock up to 0.1 s per round.
void TerminalFrontEnd::settle() {
    RunLoop::main().runPending();
    // A push, pop or presentation shows both screens until it ends.
    for (int i = 0; i < 20 && Inspector::transitionRunning(); ++i) {
        if (clockIsManual())
            RunLoop::main().advance(ViewController::kTransitionDuration / 4);
        else
            RunLoop::main().runUntil([] { return !Inspector::transitionRunning(); }, 0.1);
    }
    // The transition's ending work is run, and the tree laid out, so the next description sees
    // final frames.
    RunLoop::main().runPending();
    if (auto* w = inspector_.window()) w->layoutTree();
}

// ---------------------------------------------------------------- commands

bool TerminalFrontEnd::tapItem(const std::string& what, bool rowsOnly, bool literal) {
    // act is shared by the number path and the text paths. A Prompt fails outright rather than
    // reporting an absence, so it is not retried. A row-only command that meets a non-row falls to
    // "is not a row".
    auto d = describe();
    auto act = [&](const ScreenItem& item) {
        switch (item.kind) {
            case ScreenItem::Kind::Row:
                return Inspector::tapRow(*item.table, item.row) || absent("the row takes no tap");
            case ScreenItem::Kind::Link:
                if (rowsOnly) break;
                // A link reports success even when the item's view is not a WebView.
                if (auto web = std::dynamic_pointer_cast<WebView>(item.view)) web->simulateLinkTap(item.url);
                return true;
            case ScreenItem::Kind::Prompt:
                return fail("[" + std::to_string(item.number) +
                            "] waits for an answer: " + item.answerable->question());
            default:
                if (rowsOnly) break;
                return Inspector::tapItem(item) || absent("\"" + item.text + "\" takes no tap");
        }
        return fail("\"" + item.text + "\" is not a row");
    };
    // Item numbers are tried only when the text was not quoted. A number with no item is an
    // absence, so a script waits for it to appear.
    if (int n = literal ? 0 : itemNumber(what)) {
        const ScreenItem* item = d.item(n);
        if (!item) return absent(whileOverlay(d, "no item [" + what + "]"));
        return act(*item);
    }
    // An enabled button showing the text, as a finger goes for it rather
    // than for the row it lies in (an action row reads as its buttons'
    // titles); then what the screen prints first, then a control or row
    // showing the text.
    if (!rowsOnly)
        for (auto& item : d.items)
            if (item.kind == ScreenItem::Kind::Button && item.enabled && item.text == what) return act(item);
    // actionable() decides which items count here; row-only commands further require a Row.
    for (auto& item : d.items)
        if (actionable(item) && item.text == what && (!rowsOnly || item.kind == ScreenItem::Kind::Row))
            return act(item);
    if (!rowsOnly) {
        if (auto v = inspector_.tapTarget(what); v && Inspector::tappable(v))
            return Inspector::tap(v) || absent(heldOr(*v, "\"" + what + "\" takes no tap"));
    }
    // Tried even for "row", since a row may show the text without being a printed item.
    if (auto row = inspector_.rowShowing(what))
        return Inspector::tapRow(*row->first, row->second) || absent(heldOr(*row->first, "the row takes no tap"));
    if (!rowsOnly && inspector_.selectSegment(what)) return true;
    // Segments are tried last; failing all paths reports what covers the item, or the overlay, or
    // that nothing shows the text.
    return absent(heldOrMissing(d, what, "nothing shows \"" + what + "\""));
}

bool TerminalFrontEnd::typeInto(const std::string& what, const std::string& text, bool literal) {
    auto d = describe();
    const ScreenItem* target = nullptr;
    // A quoted number, as in type "12" x, skips this and looks for a field showing "12".
    if (int n = literal ? 0 : itemNumber(what)) {
        target = d.item(n);
        if (!target) return absent(whileOverlay(d, "no item [" + what + "]"));
    } else {
        target = fieldNamed(d, what, true);
    }
    if (!target) return absent(whileOverlay(d, "no field \"" + what + "\""));
    // A prompt takes the text as its answer; an empty reply means it was accepted.
    if (target->kind == ScreenItem::Kind::Prompt) {
        std::string why = target->answerable->answer(text);
        return why.empty() || fail(why);
    }
    if (target->kind != ScreenItem::Kind::Field) return fail("[" + std::to_string(target->number) + "] is not a field");
    // What is typed replaces what the field holds.
    if (!clearText(target->view)) return false;
    if (Inspector::typeInto(target->view, text)) return true;
    // Counts the characters the field now holds, for the fallback and its message.
    auto held = [&] {
        if (auto* f = dynamic_cast<TextField*>(target->view.get())) return charCount(f->text);
        if (auto* t = dynamic_cast<TextView*>(target->view.get())) return charCount(t->text);
        return charCount(target->view->visibleText());
    };
    std::string chars = toValidUtf8(text);
    // Refused as a whole, the field may have kept what fits itself (a chat's
    // input cuts a long text); else it is typed as a keyboard would, a
    // character at a time, until the field takes no more.
    std::size_t kept = held();
    // Only when the whole text was refused and the field kept nothing. The byte count of each
    // UTF-8 character is found by its 10xxxxxx continuation bytes: "你好" is six bytes, typed as two
    // presses of three.
    if (kept == 0) {
        for (std::size_t i = 0; i < chars.size();) {
            std::size_t n = 1;
            while (i + n < chars.size() && (static_cast<unsigned char>(chars[i + n]) & 0xC0) == 0x80) ++n;
            if (!Inspector::typeInto(target->view, chars.substr(i, n))) break;
            i += n;
            ++kept;
        }
    }
    // Any refusal of the whole text ends in a failure. Example: a field left holding 3 of "abcde"
    // reports "the field takes at most 3 characters: it kept the first 3 of 5".
    if (kept == 0 && held() == 0) return fail("the field takes no text");
    return fail("the field takes at most " + std::to_string(held()) + " characters: it kept the first " +
                std::to_string(kept) + " of " + std::to_string(charCount(chars)));
}

bool TerminalFrontEnd::clearText(const std::shared_ptr<View>& field) {
    // Each press must make the text shorter, so a field that ignores the key fails instead of
    // looping forever.
    if (auto* f = dynamic_cast<TextField*>(field.get())) {
        // The delete key, as often as the text takes; each press shortens it.
        while (!f->text.empty()) {
            std::size_t before = f->text.size();
            if (!f->deleteBackward() || f->text.size() >= before) return fail("the field keeps its text");
        }
        return true;
    }
    auto* t = dynamic_cast<TextView*>(field.get());
    if (t && t->text.empty()) return true;
    // A text view's whole text is replaced in one step, measured in UTF-16 units. A view that is
    // neither type fails.
    return (t && t->replace({0, utf16Length(t->text)}, "")) || fail("the field keeps its text");
}

bool TerminalFrontEnd::clearField(const std::string& what, bool literal) {
    auto d = describe();
    std::shared_ptr<View> field;
    // A number must name a Field; a prompt or button reports "no field" as an absence. Names are
    // looked up without prompts.
    if (int n = literal ? 0 : itemNumber(what)) {
        if (auto* item = d.item(n); item && item->kind == ScreenItem::Kind::Field) field = item->view;
    } else if (auto* item = fieldNamed(d, what, false)) {
        field = item->view;
    }
    if (!field) return absent(whileOverlay(d, "no field \"" + what + "\""));
    return clearText(field);
}

bool TerminalFrontEnd::pressReturn() {
    // describe() runs once per loop. A text field's own answer to return is passed on, while a
    // text view always counts as pressed.
    for (auto& item : describe().items)
        if (auto* f = dynamic_cast<TextField*>(item.view.get()); f && f->isFirstResponder()) return f->pressReturn();
    // A text view's delegate may take the key itself (a chat sends): the key
    // was pressed either way.
    for (auto& item : describe().items)
        if (auto* t = dynamic_cast<TextView*>(item.view.get()); t && t->isFirstResponder()) {
            t->pressReturn();
            return true;
        }
    return fail("no field is being edited");
}

bool TerminalFrontEnd::pressAlert(const std::string& what, bool literal) {
    auto alert = AlertBase::topmost();
    if (!alert) return absent("no alert is showing");
    // Item n is button index n-1. If that press fails, the same word is tried as a title, so a
    // button titled "2" can still be pressed.
    if (int n = literal ? 0 : itemNumber(what); n && alert->pressButton(n - 1)) return true;
    return alert->pressButton(what) || absent("the alert has no button \"" + what + "\"");
}

bool TerminalFrontEnd::goBack() {
    // A picker over the whole screen has no bar: back leaves it as its cancel would.
    if (auto* a = dynamic_cast<Answerable*>(inspector_.topScreen().get()); a && a->cancelAnswer()) return true;
    auto nav = inspector_.topNavigationController();
    if (nav && Inspector::tapBack(*nav)) return true;
    // A back that did nothing is explained by what covers the bar, as an absence that a script
    // retries.
    if (nav)
        if (auto held = Inspector::inTheWayOf(*nav->navigationBar())) return absent(*held);
    // A screen with a back button of its own (the help page, the forgotten
    // password): back presses the one it shows.
    for (auto& item : describe().items)
        if (item.kind == ScreenItem::Kind::Button && item.enabled && isBackButtonText(item.text))
            return Inspector::tap(item.view) || fail("the back button takes no tap");
    // Reached when no bar back and no own back button worked.
    return fail(nav ? "there is nothing to go back to" : "no navigation bar");
}

bool TerminalFrontEnd::pull(bool loadMore) {
    // loadMore picks the list that loads at its bottom; otherwise the list that refreshes at its
    // top.
    auto list = inspector_.refreshableScrollView(loadMore);
    if (!list) return absent(loadMore ? "no list here loads more" : "no list here refreshes");
    if (auto held = Inspector::inTheWayOf(*list)) return absent(*held);
    if (loadMore)
        Inspector::pullUp(*list);
    else
        Inspector::pullDown(*list);
    return true;
}

bool TerminalFrontEnd::scrollDown() {
    std::shared_ptr<ScrollView> page;
    // Picks the scroll view with the largest area that scrolls: text views are skipped, as are
    // views whose content overhangs by half a point or less.
    for (auto& v : inspector_.visibleViews()) {
        auto sv = std::dynamic_pointer_cast<ScrollView>(v);
        if (!sv || std::dynamic_pointer_cast<TextView>(v) || !sv->scrollEnabled) continue;
        if (sv->contentSize.height <= sv->bounds().height() + 0.5) continue;
        if (!page || sv->bounds().width() * sv->bounds().height() > page->bounds().width() * page->bounds().height())
            page = sv;
    }
    if (!page) return fail("nothing here scrolls");
    if (auto held = Inspector::inTheWayOf(*page)) return absent(*held);
    // end is the largest offset. Example: bounds 600 high, content 1500, offset 0 gives end 900.
    const double end = page->contentSize.height - page->bounds().height();
    const Point at = page->contentOffset();
    if (at.y >= end - 0.5) return fail("the page shows its end already");
    // One page less 40 points of overlap, capped at end. With the example the first scroll goes to
    // 560 and the next to min(900, 1120) = 900.
    page->setContentOffset(Point{at.x, std::min(end, at.y + page->bounds().height() - 40)});
    return true;
}

namespace {
// The item a command names: item n, else the first actionable item, then
// any item, showing the text.
const ScreenItem* namedItem(const ScreenDescription& d, const std::string& what, int n) {
    // A number resolves to any kind of item, or to null when it has none.
    if (n) return d.item(n);
    for (auto& item : d.items)
        if (actionable(item) && item.text == what) return &item;
    // Second pass: the first item whose text contains `what`, so a part of a message row's text is
    // enough.
    for (auto& item : d.items)
        if (item.text == what || item.text.find(what) != std::string::npos) return &item;
    return nullptr;
}
}  // namespace

bool TerminalFrontEnd::longPressItem(const std::string& what, bool literal) {
    auto d = describe();
    const ScreenItem* item = namedItem(d, what, literal ? 0 : itemNumber(what));
    if (!item || !item->view) return absent(heldOrMissing(d, what, "nothing shows \"" + what + "\""));
    // A covered view is reported as an absence, not long-pressed.
    if (auto held = Inspector::inTheWayOf(*item->view)) return absent(*held);
    return Inspector::longPress(item->view) || fail("\"" + item->text + "\" takes no long press");
}

bool TerminalFrontEnd::tapMenu(const std::string& what, bool literal) {
    auto& menu = MenuController::shared();
    auto titles = menu.visibleTitles();
    if (titles.empty()) return absent("no menu shows");
    std::string title = what;
    if (int n = literal ? 0 : itemNumber(what)) {
        // Menu items are numbered from 1 in the order visibleTitles gives. An out-of-range number
        // fails outright instead of waiting.
        if (n > static_cast<int>(titles.size())) return fail("no menu item " + what);
        title = titles[static_cast<std::size_t>(n - 1)];
    }
    return menu.simulateTap(title) || fail("the menu has no \"" + what + "\"");
}

bool TerminalFrontEnd::holdItem(const std::string& what, bool literal) {
    auto d = describe();
    const ScreenItem* item = namedItem(d, what, literal ? 0 : itemNumber(what));
    // Only a Control can be held; a named item of another kind reads as no button to hold.
    auto control = item ? std::dynamic_pointer_cast<Control>(item->view) : nullptr;
    if (!control) return absent(heldOrMissing(d, what, "no button \"" + what + "\" to hold"));
    if (auto held = Inspector::inTheWayOf(*control)) return absent(*held);
    if (!control->enabled || control->hidden) return absent("\"" + what + "\" takes no touch");
    // The touch goes down and stays down until release() sends the lift.
    control->setHighlighted(true);
    control->sendActions(TouchDown);
    // Kept weakly, so a control that goes away is not kept alive; release then reports nothing
    // held.
    held_ = control;
    return true;
}

bool TerminalFrontEnd::release() {
    auto control = held_.lock();
    // Cleared before the check, so a second release without a hold fails.
    held_.reset();
    if (!control) return fail("no finger holds a button");
    control->setHighlighted(false);
    control->sendActions(TouchUpInside);
    return true;
}

bool TerminalFrontEnd::answer(const std::string& text) {
    auto d = describe();
    // Searched from the end: the last printed prompt takes the answer.
    for (auto it = d.items.rbegin(); it != d.items.rend(); ++it)
        if (it->kind == ScreenItem::Kind::Prompt) {
            std::string why = it->answerable->answer(text);
            return why.empty() || fail(why);
        }
    return absent("nothing is waiting for an answer");
}

bool TerminalFrontEnd::cancel() {
    auto d = describe();
    for (auto it = d.items.rbegin(); it != d.items.rend(); ++it)
        if (it->kind == ScreenItem::Kind::Prompt && it->answerable->cancelAnswer()) return true;
    return absent("nothing here can be cancelled");
}

bool TerminalFrontEnd::letTimePass(double seconds) {
    // In slices, so that Ctrl-C (or a test's interrupt) stops it.
    constexpr double kSlice = 0.1;
    // On the manual clock, work is settled first and time advances in slices. Example: 0.25 s goes
    // as 0.1, 0.1, 0.05.
    if (clockIsManual()) {
        settle();
        double left = seconds;
        while (left > 0 && !interrupted().load()) {
            double step = std::min(kSlice, left);
            RunLoop::main().advance(step);
            left -= step;
        }
    } else {
        double end = platform::clock().now() + seconds;
        while (!interrupted().load()) {
            double left = end - platform::clock().now();
            if (left <= 0) break;
            // On the real clock the loop runs until the slice ends, returning early once an
            // interrupt is set.
            RunLoop::main().runUntil([] { return interrupted().load(); }, std::min(kSlice, left));
        }
    }
    // exchange clears the flag, so the interrupt does not also stop the next command.
    if (interrupted().exchange(false)) return fail("interrupted");
    return true;
}

bool TerminalFrontEnd::expect(const std::string& text) {
    const std::optional<std::pair<int, int>> clockRange = clockSecondsRange(text);
    // Settles and renders a fresh screen on every check. A valid clock range matches any clock
    // inside it; any other text must appear literally.
    auto shows = [&] {
        settle();
        return clockRange ? showsClockIn(screenText(), *clockRange) : screenText().find(text) != std::string::npos;
    };
    if (clockIsManual()) {
        // Clock time passes in small steps until the text shows.
        for (double waited = 0; waited <= expectTimeout && !interrupted().load(); waited += 0.05) {
            if (RunLoop::main().runUntil(shows, 0.05)) return true;
            RunLoop::main().advance(0.05);
        }
    } else {
        double end = platform::clock().now() + expectTimeout;
        while (!interrupted().load() && platform::clock().now() < end)
            if (RunLoop::main().runUntil(shows, 0.1)) return true;
    }
    // A consumed interrupt is reported as such instead of as the missing text.
    if (interrupted().exchange(false)) return fail("interrupted");
    return fail("the screen does not show \"" + text + "\"");
}

bool TerminalFrontEnd::writePicture(const std::string& path) {
    settle();
    // Drawn at ScreenPicture's default scale. The "(picture)" line is flushed by the reportOpened
    // that execute calls afterwards.
    std::string why = ScreenPicture(inspector_).writePng(path);
    if (!why.empty()) return fail(why);
    out_ << "(picture) " << path << "\n";
    return true;
}

bool TerminalFrontEnd::execute(const std::string& line) {
    // Quoted and unquoted words are kept apart only to know whether the second word was quoted.
    auto quoted = splitWords(line);
    if (quoted.empty()) return true;
    std::vector<std::string> words;
    for (auto& w : quoted) words.push_back(w.text);
    // A number in double quotes is a text to look for, not an item number.
    const bool literal = quoted.size() > 1 && quoted[1].quoted;
    const std::string& cmd = words[0];
    for (auto& u : kUsages)
        if (cmd == u.name && words.size() < u.minArgs + 1) return fail(std::string("usage: ") + u.usage);
    bool ok = false;
    // help, quit and tree return at once, skipping settle and reportOpened. show sets ok and
    // reaches them.
    if (cmd == "help") {
        out_ << kHelp;
        return true;
    } else if (cmd == "quit" || cmd == "exit") {
        quit_ = true;
        return true;
    } else if (cmd == "show") {
        ok = true;
    } else if (cmd == "tree") {
        out_ << inspector_.dump();
        return true;
    } else if (auto held = heldByModal(words, literal)) {
        ok = *held;
    } else if (cmd == "tap" || cmd == "row") {
        ok = tapItem(joinFrom(words, 1), cmd == "row", literal);
    } else if (cmd == "type") {
        ok = typeInto(words[1], joinFrom(words, 2), literal);
    } else if (cmd == "clear") {
        ok = clearField(joinFrom(words, 1), literal);
    } else if (cmd == "return") {
        ok = pressReturn();
    } else if (cmd == "alert") {
        ok = pressAlert(joinFrom(words, 1), literal);
    } else if (cmd == "back") {
        ok = goBack();
    } else if (cmd == "pull" || cmd == "more") {
        ok = pull(cmd == "more");
    } else if (cmd == "scroll") {
        ok = scrollDown();
    } else if (cmd == "press") {
        ok = longPressItem(joinFrom(words, 1), literal);
    } else if (cmd == "menu") {
        ok = tapMenu(joinFrom(words, 1), literal);
    } else if (cmd == "hold") {
        ok = holdItem(joinFrom(words, 1), literal);
    } else if (cmd == "release") {
        ok = release();
    } else if (cmd == "answer" || cmd == "pick") {
        ok = answer(joinFrom(words, 1));
    } else if (cmd == "cancel") {
        ok = cancel();
    } else if (cmd == "wait") {
        // strtod must consume the whole word. !(s >= 0) also refuses NaN, and a second word is
        // refused.
        char* end = nullptr;
        double s = std::strtod(words[1].c_str(), &end);
        if (words.size() > 2 || !end || *end || !(s >= 0) || s > 86400) return fail("wait takes seconds (0 to 86400)");
        ok = letTimePass(s);
    } else if (cmd == "expect") {
        ok = expect(joinFrom(words, 1));
    } else if (cmd == "shot") {
        // Words after shot are joined into one path; without them defaultPicturePath is used.
        ok = writePicture(words.size() > 1 ? joinFrom(words, 1) : defaultPicturePath);
    } else {
        // An unknown command returns before settle, like help.
        return fail("unknown command \"" + cmd + "\" (help lists them)");
    }
    // Settles and reports after every command, failed or not, so the next screen and any system
    // request show.
    settle();
    reportOpened();
    return ok;
}

void TerminalFrontEnd::reportOpened() {
    const auto& opened = Application::shared().openedURLs();
    // The record starts again when the application is reset (a test).
    if (opened.size() < reportedOpened_) reportedOpened_ = 0;
    for (; reportedOpened_ < opened.size(); ++reportedOpened_) {
        const std::string& url = opened[reportedOpened_];
        std::string number;
        for (const char* scheme : {"tel://", "tel:"})
            if (number.empty() && url.rfind(scheme, 0) == 0) number = url.substr(std::string_view(scheme).size());
        if (!number.empty())
            out_ << "(system) call " << ScreenDescription::printable(number) << "\n";
        else
            out_ << "(system) open " << ScreenDescription::printable(url) << "\n";
    }
    out_ << std::flush;
}

// nullopt lets execute dispatch normally. A value is the command's result, taken while a modal
// covers the screen.
std::optional<bool> TerminalFrontEnd::heldByModal(const std::vector<std::string>& words, bool literal) {
    // The commands that act on the screen beneath.
    static const std::string kBeneath[] = {"tap",    "row",   "type", "clear", "return", "back", "pull",  "more",
                                           "scroll", "press", "menu", "hold",  "answer", "pick", "cancel"};
    const std::string& cmd = words[0];
    // alert, wait, expect, shot and the like do not act beneath, so they pass even while a modal
    // shows.
    if (std::find(std::begin(kBeneath), std::end(kBeneath), cmd) == std::end(kBeneath)) return std::nullopt;
    auto blocker = Inspector::inTheWay();
    if (!blocker) return std::nullopt;
    const std::string what = joinFrom(words, 1);
    // With an alert on top, only "tap" with one of its button titles passes, pressing that button.
    if (auto alert = AlertBase::topmost()) {
        // The alert's own buttons take a tap by their titles.
        if (cmd == "tap" && alert->indexOfButton(what)) return alert->pressButton(what);
    } else if (auto* prompt = Inspector::coveringPrompt()) {
        // The covering stand-in takes its answer ("answer", "pick", "cancel",
        // or "type n" with its number) and nothing else.
        if (cmd == "answer" || cmd == "pick" || cmd == "cancel") return std::nullopt;
        // "type n words" passes only when item n is the covering prompt itself; a quoted number is
        // a text, not its number.
        if (cmd == "type" && words.size() > 2 && !literal) {
            const auto d = describe();
            if (auto* item = d.item(itemNumber(words[1])); item && item->answerable == prompt) return std::nullopt;
        }
    }
    // Everything else is an absence: a script waits for the blocker to go, and then reports it.
    return absent(*blocker);
}

bool TerminalFrontEnd::executeWaiting(const std::string& line) {
    // Quiet, so retries print nothing. Only a failure that came from absent() is retried, while
    // fail() errors stop at once.
    quietAbsence_ = true;
    absent_ = false;
    bool ok = execute(line);
    const bool manual = clockIsManual();
    const double step = manual ? 0.05 : 0.1;
    // The deadline is on the platform clock, so on the manual clock only advanced time counts
    // toward expectTimeout.
    const double end = platform::clock().now() + expectTimeout;
    while (!ok && absent_ && !interrupted().load() && platform::clock().now() < end) {
        // A moment of the screen's work (clock time, on the manual clock).
        if (manual)
            RunLoop::main().advance(step);
        else
            RunLoop::main().runUntil([] { return false; }, step);
        absent_ = false;
        ok = execute(line);
    }
    quietAbsence_ = false;
    // The last stored absence is printed once when the wait ends without success.
    if (!ok && absent_) fail(absence_);
    return ok;
}

bool TerminalFrontEnd::runScript(std::istream& in) {
    failedLine_ = 0;
    // Settled and printed first, so the script starts from the screen it expects.
    settle();
    printScreen();
    std::string line;
    int lineNumber = 0;
    while (!quit_ && std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so failedLine_ matches the line in
        // the stream.
        ++lineNumber;
        if (split(line).empty()) continue;
        out_ << "> " << line << "\n";
        bool ok = executeWaiting(line);
        // Ctrl-C during a command that does not wait stops the script after it.
        if (interrupted().exchange(false)) ok = fail("interrupted");
        // The screen is printed after failures too, before the failure line.
        if (!quit_) printScreen();
        if (!ok) {
            failedLine_ = lineNumber;
            out_ << "! line " << lineNumber << " failed: " << line << "\n" << std::flush;
            // The script stops at the first failure.
            return false;
        }
    }
    return true;
}

void TerminalFrontEnd::run(std::istream& in) {
    // The stream's end, or a failed read, ends the reader's loop.
    run([&in]() -> std::optional<std::string> {
        std::string line;
        if (!std::getline(in, line)) return std::nullopt;
        return line;
    });
}

void TerminalFrontEnd::run(std::function<std::optional<std::string>()> readLine) {
    // Shared state of the two threads; every access holds mutex.
    struct Shared {
        std::mutex mutex;
        std::condition_variable carriedOut;
        // Non-empty from the reader's hand-over until the main loop resets it after the command.
        std::optional<std::string> line;  // read, not yet carried out
        // Set at the end of input, on quit, and when run ends; it lets the reader stop waiting.
        bool done = false;
    };
    auto shared = std::make_shared<Shared>();
    // The reader hands each line to the main loop and wakes it; it reads the
    // next line only once the main loop carried this one out, so that the
    // prompt shows after the screen it answers.
    std::thread reader([shared, readLine = std::move(readLine)] {
        for (;;) {
            // Read outside the lock, so the main loop can keep running while the reader blocks on
            // the terminal.
            auto line = readLine();
            std::unique_lock<std::mutex> g(shared->mutex);
            if (!line) {
                shared->done = true;
                // The empty task only wakes runUntil, so the main loop checks ready at once.
                postToMain([] {});
                return;
            }
            shared->line = std::move(line);
            postToMain([] {});
            // Waits until the main loop has carried out the line, or until run ends.
            shared->carriedOut.wait(g, [&] { return !shared->line || shared->done; });
            if (shared->done) return;
        }
    });
    settle();
    printScreen();
    // Checked by runUntil on the main thread, taking the lock for each check.
    auto ready = [&] {
        std::lock_guard<std::mutex> g(shared->mutex);
        return shared->line || shared->done;
    };
    // Consumes a pending interrupt and turns it into quit.
    auto interruptedToQuit = [&] {
        if (!interrupted().exchange(false)) return false;
        out_ << "\n! interrupted: the front end ends\n" << std::flush;
        quit_ = true;
        return true;
    };
    while (!quit_) {
        if (interruptedToQuit()) break;
        // After 0.25 s without a line, timers and other work may have changed the screen, so it is
        // reprinted only when its text differs.
        if (!RunLoop::main().runUntil(ready, 0.25)) {
            // The loop went idle: show what changed meanwhile.
            settle();
            reportOpened();
            if (screenText() != lastPrinted_) printScreen();
            continue;
        }
        std::string line;
        {
            std::lock_guard<std::mutex> g(shared->mutex);
            // ready was true without a line, so the reader reached the end of input.
            if (!shared->line) break;  // end of input
            line = *shared->line;
        }
        // Run outside the lock with execute, not executeWaiting, so a missing target fails at once
        // here.
        execute(line);
        if (!quit_ && !interruptedToQuit()) printScreen();
        std::lock_guard<std::mutex> g(shared->mutex);
        // Resetting the line releases the reader for the next one; after quit, done stops it
        // instead.
        shared->line.reset();
        if (quit_) shared->done = true;
        shared->carriedOut.notify_all();
    }
    {
        // Wakes a reader still waiting on carriedOut, so it returns.
        std::lock_guard<std::mutex> g(shared->mutex);
        shared->done = true;
        shared->carriedOut.notify_all();
    }
    // The reader may still be blocked reading the terminal; the process ends with it.
    reader.detach();
}
