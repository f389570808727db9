#include "core/UiText.h"
#include "demo/DemoDevice.h"
#ifdef SIGNALO_DEMO_TEXTS
#include "ui/Translations.h"

#include <QCoreApplication>
#endif

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/signalfd.h>
#include <unistd.h>

namespace {

void print(std::FILE* stream, const std::string& line) {
    std::fputs(("signalo-demo: " + line + "\n").c_str(), stream);
}

} // namespace

int main(int argc, char* argv[]) {
#ifdef SIGNALO_DEMO_TEXTS
    // The device speaks the program's language: its help, its messages and the texts it sends.
    const QCoreApplication application(argc, argv);
    InstallTexts(ChosenLanguage());
#endif
    std::string error;
    const auto options = ParseDemoOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        print(stderr, UiText(SG_TEXT("Signalo", "%1 (siehe --help)"), {error}));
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
        print(stderr, error);
        return 1;
    }
    print(stdout, UiText(SG_TEXT("Signalo", "sendet an UDP 127.0.0.1:%1, lauscht auf UDP 127.0.0.1:%2"),
                         {std::to_string(options->SendPort), std::to_string(device.ReceivePort())}));
    if (!device.SerialPath().empty())
        print(stdout,
              UiText(SG_TEXT("Signalo", "serielle Leitung %1 (als \"Port\" einer seriellen Schnittstelle "
                                        "auf \"Schnittstelle\" eintragen)"),
                     {device.SerialPath()}));
    const bool commands = options->Format == TDemoFormat::Commands;
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", options->Rate);
    print(stdout, commands
                      ? UiText(SG_TEXT("Signalo", "läuft, %1 Befehle je Sekunde auf den Kanälen 1 bis 4; "
                                                  "Strg+C hält an"),
                               {rate})
                      : UiText(SG_TEXT("Signalo", "läuft, %1 Zeilen je Sekunde; Strg+C hält an"), {rate}));
    std::fflush(stdout);

    const std::atomic<bool> stop{false};
    device.Run(stop, stopHandle);
    ::close(stopHandle);

    const std::string sent = std::to_string(device.Sent());
    const std::string received = std::to_string(device.Received());
    print(stdout, commands
                      ? UiText(SG_TEXT("Signalo", "%1 Befehle gesendet, %2 empfangen"), {sent, received})
                      : UiText(SG_TEXT("Signalo", "%1 Zeilen gesendet, %2 empfangen"), {sent, received}));
    return 0;
}
