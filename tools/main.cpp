// zorvo-backend: the sample application server on 127.0.0.1 for running the
// application on one machine.
//
//   zorvo-backend [--port N] [--navi-port N] [--port-file FILE] [--sample FILE]
//
// The application server listens on N (8080), the messaging service's
// navigation endpoint on the navi port (N + 1; any free port when N is 0).
// Port 0 takes a free port from the system; --port-file names a file that
// receives "PORT NAVI_PORT" (the ports in use, one line) once both listen,
// written whole through a rename, so a script can wait for it and read it.
// Serves until interrupted (Ctrl-C) or terminated.
#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/AppHome.h"
#include "tools/SampleBackend.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
    g_stop = 1;
}

int usage() {
    std::fprintf(stderr, "usage: zorvo-backend [--port N] [--navi-port N] [--port-file FILE] [--sample FILE]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    int port = 8080;
    int naviPort = -1;
    std::string sample = SampleBackend::defaultSamplePath();
    std::string portFile;
    auto portArg = [](const char* text, int& out) {
        char* end = nullptr;
        long p = std::strtol(text, &end, 10);
        if (!end || *end || p < 0 || p > 65535) return false;
        out = static_cast<int>(p);
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--port" && i + 1 < argc) {
            if (!portArg(argv[++i], port)) return usage();
        } else if (a == "--navi-port" && i + 1 < argc) {
            if (!portArg(argv[++i], naviPort)) return usage();
        } else if (a == "--port-file" && i + 1 < argc && argv[i + 1][0] != '\0') {
            portFile = argv[++i];
        } else if (a == "--sample" && i + 1 < argc) {
            sample = argv[++i];
        } else {
            return usage();
        }
    }
    // SIGINT and SIGTERM stay blocked, in the server threads too (they
    // inherit the mask), until the main thread waits for them: a signal that
    // comes early, even before the servers run, ends the wait below instead
    // of being lost between a check and a pause.
    sigset_t stopSignals, waitMask;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    SampleBackend backend;
    std::string error;
    if (!backend.load(sample, &error)) {
        std::fprintf(stderr, "zorvo-backend: %s\n", error.c_str());
        return 1;
    }
    if (!backend.start(port)) {
        std::fprintf(stderr, "zorvo-backend: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    if (naviPort < 0) naviPort = port == 0 ? 0 : port + 1;
    if (!backend.startMessaging(naviPort)) {
        std::fprintf(stderr, "zorvo-backend: cannot start the messaging service on 127.0.0.1:%d\n", naviPort);
        backend.stop();
        return 1;
    }
    std::printf("zorvo-backend: serving the sample school at %s\n", backend.baseURL().c_str());
    std::printf("  messaging navigation at %s\n", backend.messaging().naviURL().c_str());
    std::printf("  parent login: phone %s, password %s (SMS code %s)\n", backend.phone().c_str(),
                backend.password().c_str(), backend.verifyCode().c_str());
    std::fflush(stdout);
    if (!portFile.empty()) {
        std::string ports =
            std::to_string(backend.port()) + " " + std::to_string(backend.messaging().naviPort()) + "\n";
        if (!platform::fs_util::writeFileAtomically(portFile, ports)) {
            std::fprintf(stderr, "zorvo-backend: cannot write the port file %s\n", portFile.c_str());
            backend.stop();
            return 1;
        }
    }
    while (!g_stop) sigsuspend(&waitMask);
    backend.stop();
    return 0;
}
