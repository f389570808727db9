#include "core/SystemError.h"

#include <array>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <signal.h>
#include <string_view>

namespace {

struct TReason {
    int Error;
    const char* Text;
};

// The wording of the system's German catalogue, so that a machine with and one without a German
// locale give the same texts.
constexpr std::array kGermanReasons{
    TReason{ENOENT, "Datei oder Verzeichnis nicht gefunden"},
    TReason{EACCES, "Keine Berechtigung"},
    TReason{EPERM, "Die Operation ist nicht erlaubt"},
    TReason{EROFS, "Das Dateisystem ist nur lesbar"},
    TReason{ENOSPC, "Auf dem Gerät ist kein Speicherplatz mehr verfügbar"},
    TReason{EDQUOT, "Der zugewiesene Plattenplatz (Quota) ist überschritten"},
    TReason{EISDIR, "Ist ein Verzeichnis"},
    TReason{ENOTDIR, "Ist kein Verzeichnis"},
    TReason{ENAMETOOLONG, "Der Dateiname ist zu lang"},
    TReason{EBUSY, "Das Gerät oder die Ressource ist belegt"},
    TReason{EIO, "Eingabe-/Ausgabefehler"},
    TReason{ENXIO, "Kein passendes Gerät bzw. keine passende Adresse gefunden"},
    TReason{ENODEV, "Kein passendes Gerät gefunden"},
    TReason{EADDRINUSE, "Die Adresse wird bereits verwendet"},
    TReason{EADDRNOTAVAIL, "Die angeforderte Adresse kann nicht zugewiesen werden"},
    TReason{ECONNREFUSED, "Verbindungsaufbau abgelehnt"},
    TReason{EHOSTUNREACH, "Keine Route zum Zielrechner"},
    TReason{ENETUNREACH, "Das Netzwerk ist nicht erreichbar"},
    TReason{ETIMEDOUT, "Die Wartezeit für die Verbindung ist abgelaufen"},
    TReason{EFBIG, "Die Datei ist zu groß"},
    TReason{EAGAIN, "Die Ressource ist zur Zeit nicht verfügbar"},
    TReason{ENOMEM, "Nicht genügend Hauptspeicher verfügbar"},
    TReason{EMFILE, "Zu viele offene Dateien"},
    TReason{ENFILE, "Zu viele offene Dateien im System"},
    TReason{EINVAL, "Das Argument ist ungültig"},
    TReason{EBADF, "Ungültiger Dateideskriptor"},
    TReason{ECONNRESET, "Die Verbindung wurde vom Kommunikationspartner zurückgesetzt"},
    TReason{EPIPE, "Datenübergabe unterbrochen (broken pipe)"},
    TReason{ENOTCONN, "Der Socket ist nicht verbunden"},
};

// Locales are made once and kept for the whole run (strerror_l may be called from any thread).
locale_t plainLocale() {
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

locale_t germanLocale() {
    static const locale_t locale = [] {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_AT.UTF-8", "de_CH.UTF-8"}) {
            if (locale_t found = ::newlocale(LC_MESSAGES_MASK, name, locale_t{})) return found;
        }
        return locale_t{};
    }();
    return locale;
}

std::string plainText(int error) {
    if (locale_t c = plainLocale()) return ::strerror_l(error, c);
    return "Fehler " + std::to_string(error);
}

} // namespace

std::string SystemErrorText(int error) {
    const std::string plain = plainText(error);
    if (locale_t german = germanLocale()) {
        std::string text = ::strerror_l(error, german);
        if (text != plain) return text;
    }
    for (const TReason& reason : kGermanReasons) {
        if (reason.Error == error) return reason.Text;
    }
    return plain;
}

std::string DescribeFailure(const std::string& what, int error) {
    return what + ": " + SystemErrorText(error);
}

void IgnoreFileSizeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}
