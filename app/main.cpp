// zorvo: the application, with its screens on the terminal.
//
//   zorvo [--server URL] [--script FILE]
//
// --server points the application at another server base address
// ("http://127.0.0.1:8080/portalis/" by default). Without --script, commands
// are read from the terminal ("help" lists them); with it, the file's
// commands run in order and the exit code tells whether all succeeded.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "app/TerminalFrontEnd.h"
#include "common/ServerConfig.h"
#include "platform/RunLoop.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"

namespace {
int usage() {
    std::fprintf(stderr, "usage: zorvo [--server URL] [--script FILE]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::string script;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--server" && i + 1 < argc) {
            std::string url = argv[++i];
            if (url.empty() || url.back() != '/') url += '/';
            setServerBaseURL(url);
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
