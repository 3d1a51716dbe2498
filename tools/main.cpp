// zorvo-backend: the sample application server on 127.0.0.1 for running the
// application on one machine.
//
//   zorvo-backend [--port N] [--navi-port N] [--sample FILE]
//
// The application server listens on N (8080), the messaging service's
// navigation endpoint on the navi port (N + 1).
// Serves until interrupted (Ctrl-C) or terminated.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/SampleBackend.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
    g_stop = 1;
}

int usage() {
    std::fprintf(stderr, "usage: zorvo-backend [--port N] [--navi-port N] [--sample FILE]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    int port = 8080;
    int naviPort = -1;
    std::string sample = SampleBackend::defaultSamplePath();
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
        } else if (a == "--sample" && i + 1 < argc) {
            sample = argv[++i];
        } else {
            return usage();
        }
    }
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
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop) pause();
    backend.stop();
    return 0;
}
