#include "demo/DemoDevice.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Lock-free, so a signal handler may set it.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void requestStop(int) {
    stopRequested = 1;
}

} // namespace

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

    // Without SA_RESTART, so that a Ctrl+C ends the device's wait at once.
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    // A closing terminal (SIGHUP) and a closed output pipe (SIGPIPE) end it as Ctrl+C does, with
    // its summary.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaction(signal, &action, nullptr);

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

    device.Run(stopRequested);

    std::printf("signalo-demo: sent %lld %s, received %lld\n", static_cast<long long>(device.Sent()), unit,
                static_cast<long long>(device.Received()));
    return 0;
}
