// zorvo: the application, with its screens on the terminal.
//
//   zorvo [--server URL] [--navi URL] [--script FILE]
//
// --server points the application at another server base address
// ("http://127.0.0.1:8080/portalis/" by default); --navi names the messaging
// service's navigation address ("http://127.0.0.1:8081/navi.xml"), written
// into the messaging transport's setting file before start-up. Without --script, commands
// are read from the terminal ("help" lists them); with it, the file's
// commands run in order and the exit code tells whether all succeeded.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "app/TerminalFrontEnd.h"
#include "platform/AppHome.h"
#include "platform/RunLoop.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"
#include "shell/ServerConfig.h"

namespace {
int usage() {
    std::fprintf(stderr, "usage: zorvo [--server URL] [--script FILE]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::string script;
    std::string navi;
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
    } else {
        std::cout << "Type \"help\" for the commands.\n";
        frontEnd.run(std::cin);
    }
    platform::Application::shared().terminate();
    platform::RunLoop::main().runPending();
    return status;
}
