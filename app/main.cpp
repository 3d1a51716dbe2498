// zorvo: the application, with its screens on the terminal.
//
//   zorvo [--server URL] [--navi URL] [--script FILE] [--png FILE] [--verbose]
//
// --server points the application at another server base address
// ("http://127.0.0.1:8080/portalis/" by default); --navi names the messaging
// service's navigation address (such as "http://127.0.0.1:8081/navi.xml"),
// written into the messaging transport's setting file before start-up.
// Without --script, commands
// are read from the terminal ("help" lists them), with line editing and
// history when it is a terminal (in UTF-8, whatever the locale says); with
// it, the file's commands run in order
// and the exit code tells whether all succeeded: 0 when every command
// succeeded, 1 when one failed (its line is named) or the file cannot be
// read, 2 for wrong arguments. --png draws the screen at the end into a PNG
// picture. The diagnostic log goes to Library/Logs/zorvo.log under the
// application home, or to standard error with --verbose; never into the
// screen text. Ctrl-C stops a running "wait" or "expect"; at any other time it
// ends the front end as "quit" would (a second one, while a command is still
// running, ends the process).
//
// libcurl is set up here, before any other thread starts. At the end, in
// order: the application delegate stops messaging (its transport and
// watchdog threads end, its store closes), the main loop's pending work
// runs, then the background queue and the HTTP network thread are stopped
// and joined, so nothing runs while the process is torn down.
#include <editline/readline.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "app/TerminalFrontEnd.h"
#include "common/ServerConfig.h"
#include "platform/AppHome.h"
#include "platform/Dispatch.h"
#include "platform/HttpClient.h"
#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"

namespace {
int usage() {
    std::fprintf(stderr, "usage: zorvo [--server URL] [--navi URL] [--script FILE] [--png FILE] [--verbose]\n");
    return 2;
}

// Ctrl-C: the front end stops a wait or ends. A second Ctrl-C before the
// main thread took the first (a command that does not return) ends the
// process as the signal's default would.
extern "C" void onInterrupt(int) {
    if (TerminalFrontEnd::interrupt()) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
}

// The line editor reads, shows and edits characters in the encoding of the
// C library's locale, which is "C" (ASCII: it drops every Chinese
// character) until it is set: the terminal's, from the environment, when
// it is UTF-8, else UTF-8 anyway, the encoding of every text of the
// application. Set before any other thread starts.
void useUtf8Characters() {
    if (std::setlocale(LC_CTYPE, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
}

// A line typed at the terminal, with editing and history.
std::optional<std::string> readEdited() {
    char* raw = readline("> ");
    if (!raw) return std::nullopt;
    std::string line = raw;
    std::free(raw);
    if (!TerminalFrontEnd::split(line).empty()) add_history(line.c_str());
    return line;
}
}  // namespace

int main(int argc, char** argv) {
    if (isatty(STDIN_FILENO)) useUtf8Characters();
    platform::initHttp();
    std::string script, picture, navi;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--server" && i + 1 < argc) {
            std::string url = argv[++i];
            if (url.empty() || url.back() != '/') url += '/';
            setServerBaseURL(url);
        } else if (a == "--navi" && i + 1 < argc) {
            navi = argv[++i];
        } else if (a == "--script" && i + 1 < argc) {
            script = argv[++i];
        } else if (a == "--png" && i + 1 < argc) {
            picture = argv[++i];
        } else if (a == "--verbose") {
            platform::logToStandardError(true);
        } else {
            return usage();
        }
    }
    std::ifstream scriptFile;
    if (!script.empty()) {
        scriptFile.open(script);
        if (!scriptFile) {
            std::fprintf(stderr, "zorvo: cannot read %s\n", script.c_str());
            return 1;
        }
    }

    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);

    if (!navi.empty() && navi.find('\n') == std::string::npos) {
        std::string documents = platform::AppHome::documents();
        platform::fs_util::createDirectories(documents);
        platform::fs_util::writeFileAtomically(documents + "/setting", "[url]\nnav=" + navi + "\n");
    }

    platform::RunLoop::main().adoptCurrentThread();
    platform::Application::shared().launch(AppDelegate::shared(), platform::Json::object());

    TerminalFrontEnd frontEnd(std::cout);
    int status = 0;
    if (!script.empty()) {
        status = frontEnd.runScript(scriptFile) ? 0 : 1;
        if (status) std::fprintf(stderr, "zorvo: %s: line %d failed\n", script.c_str(), frontEnd.failedLine());
    } else {
        std::cout << "Type \"help\" for the commands.\n";
        if (isatty(STDIN_FILENO)) {
            // The line editor may still be reading when Ctrl-C ends the
            // front end: the terminal gets its settings back here, and the
            // editor leaves the signal to us.
            termios saved{};
            bool restore = tcgetattr(STDIN_FILENO, &saved) == 0;
            rl_catch_signals = 0;
            frontEnd.run(readEdited);
            if (restore) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        } else {
            frontEnd.run(std::cin);
        }
    }
    if (!picture.empty() && !frontEnd.writePicture(picture)) status = status ? status : 1;
    platform::Application::shared().terminate();
    platform::RunLoop::main().runPending();
    platform::DispatchQueue::global().shutdown();
    platform::shutdownHttp();
    return status;
}
