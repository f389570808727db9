#include "demo/DemoDevice.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/signalfd.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
    std::string error;
    const auto options = ParseDemoOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "signalo-demo: %s (see --help)\n", error.c_str());
        return 2;
    }
    if (options->Help) {
        std::fputs(DemoUsage().c_str(), stdout);
        return 0;
    }

    // Ctrl+C, SIGTERM, a closing terminal (SIGHUP) and a closed output pipe (SIGPIPE) end the
    // device with its summary. They are blocked and read from a signalfd in the device's own wait,
    // so no handler runs at an arbitrary moment and none can be missed.
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        sigaddset(&ending, signal);
        // An ignored signal would never reach the signalfd; blocked, the default ends nothing.
        std::signal(signal, SIG_DFL);
    }
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    const int stopHandle = signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK);
    if (stopHandle < 0) {
        std::perror("signalo-demo: signalfd");
        return 1;
    }

    TDemoDevice device(*options);
    if (!device.Open(error)) {
        std::fprintf(stderr, "signalo-demo: %s\n", error.c_str());
        return 1;
    }
    std::printf("signalo-demo: sending to UDP 127.0.0.1:%u, listening on UDP 127.0.0.1:%u\n",
                static_cast<unsigned>(options->SendPort), static_cast<unsigned>(device.ReceivePort()));
    if (!device.SerialPath().empty())
        std::printf(
            "signalo-demo: serial line %s (enter it as \"Port\" of a serial port on \"Schnittstelle\")\n",
            device.SerialPath().c_str());
    const bool commands = options->Format == TDemoFormat::Commands;
    // What one send is: a command, or a line of one of the other forms.
    const char* const unit = commands ? "commands" : "lines";
    std::printf("signalo-demo: running, %g %s a second%s; Ctrl+C stops\n", options->Rate, unit,
                commands ? " on channels 1 to 4" : "");
    std::fflush(stdout);

    const std::atomic<bool> stop{false};
    device.Run(stop, stopHandle);
    ::close(stopHandle);

    std::printf("signalo-demo: sent %lld %s, received %lld\n", static_cast<long long>(device.Sent()), unit,
                static_cast<long long>(device.Received()));
    return 0;
}
