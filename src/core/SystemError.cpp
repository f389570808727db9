/*
 * Turns an errno value into the German reason text the user reads, and sets up the process to
 * ignore SIGXFSZ. SystemErrorText always fetches the system's untranslated "C" text first and
 * keeps it as the last fallback. When UiTextTranslated is true it uses the program's table entry,
 * passed through UiText. Otherwise it tries the system's German catalogue, then the German table,
 * then the plain text. Both locales are created once, in function-local statics, and shared by
 * every thread.
 */
#include "core/SystemError.h"

#include "core/UiText.h"

#include <array>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <signal.h>
#include <string_view>

namespace {

// One errno value with its text. The table is searched front to back and the first entry with a
// matching errno wins.
struct TReason {
    int Error;
    const char* Text;
};

// The wording of the system's German catalogue, so that a machine with and one without a German
// locale give the same texts.
constexpr std::array kGermanReasons{
    TReason{ENOENT, SG_TEXT("Signalo", "Datei oder Verzeichnis nicht gefunden")},
    TReason{EACCES, SG_TEXT("Signalo", "Keine Berechtigung")},
    TReason{EPERM, SG_TEXT("Signalo", "Die Operation ist nicht erlaubt")},
    TReason{EROFS, SG_TEXT("Signalo", "Das Dateisystem ist nur lesbar")},
    TReason{ENOSPC, SG_TEXT("Signalo", "Auf dem Gerät ist kein Speicherplatz mehr verfügbar")},
    TReason{EDQUOT, SG_TEXT("Signalo", "Der zugewiesene Plattenplatz (Quota) ist überschritten")},
    TReason{EISDIR, SG_TEXT("Signalo", "Ist ein Verzeichnis")},
    TReason{ENOTDIR, SG_TEXT("Signalo", "Ist kein Verzeichnis")},
    TReason{ENAMETOOLONG, SG_TEXT("Signalo", "Der Dateiname ist zu lang")},
    TReason{EBUSY, SG_TEXT("Signalo", "Das Gerät oder die Ressource ist belegt")},
    TReason{EIO, SG_TEXT("Signalo", "Eingabe-/Ausgabefehler")},
    TReason{ENXIO, SG_TEXT("Signalo", "Kein passendes Gerät bzw. keine passende Adresse gefunden")},
    TReason{ENODEV, SG_TEXT("Signalo", "Kein passendes Gerät gefunden")},
    TReason{EADDRINUSE, SG_TEXT("Signalo", "Die Adresse wird bereits verwendet")},
    TReason{EADDRNOTAVAIL, SG_TEXT("Signalo", "Die angeforderte Adresse kann nicht zugewiesen werden")},
    TReason{ECONNREFUSED, SG_TEXT("Signalo", "Verbindungsaufbau abgelehnt")},
    TReason{EHOSTUNREACH, SG_TEXT("Signalo", "Keine Route zum Zielrechner")},
    TReason{ENETUNREACH, SG_TEXT("Signalo", "Das Netzwerk ist nicht erreichbar")},
    TReason{ETIMEDOUT, SG_TEXT("Signalo", "Die Wartezeit für die Verbindung ist abgelaufen")},
    TReason{EFBIG, SG_TEXT("Signalo", "Die Datei ist zu groß")},
    TReason{EAGAIN, SG_TEXT("Signalo", "Die Ressource ist zur Zeit nicht verfügbar")},
    TReason{ENOMEM, SG_TEXT("Signalo", "Nicht genügend Hauptspeicher verfügbar")},
    TReason{EMFILE, SG_TEXT("Signalo", "Zu viele offene Dateien")},
    TReason{ENFILE, SG_TEXT("Signalo", "Zu viele offene Dateien im System")},
    TReason{EINVAL, SG_TEXT("Signalo", "Das Argument ist ungültig")},
    TReason{EBADF, SG_TEXT("Signalo", "Ungültiger Dateideskriptor")},
    TReason{ECONNRESET, SG_TEXT("Signalo", "Die Verbindung wurde vom Kommunikationspartner zurückgesetzt")},
    TReason{EPIPE, SG_TEXT("Signalo", "Datenübergabe unterbrochen (broken pipe)")},
    TReason{ENOTCONN, SG_TEXT("Signalo", "Der Socket ist nicht verbunden")},
};

// Locales are made once and kept for the whole run (strerror_l may be called from any thread).
locale_t plainLocale() {
    // newlocale returns a null handle when it fails, and plainText checks for that.
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

locale_t germanLocale() {
    static const locale_t locale = [] {
        // The first installed name wins. Only the messages category is requested, because that
        // category is the one strerror_l takes its wording from.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_AT.UTF-8", "de_CH.UTF-8"}) {
            if (locale_t found = ::newlocale(LC_MESSAGES_MASK, name, locale_t{})) return found;
        }
        // No German locale exists, so SystemErrorText skips straight to the table.
        return locale_t{};
    }();
    return locale;
}

std::string plainText(int error) {
    // Without a "C" locale, the number itself becomes the text through the %1 placeholder.
    if (locale_t c = plainLocale()) return ::strerror_l(error, c);
    return UiText(SG_TEXT("Signalo", "Fehler %1"), {std::to_string(error)});
}

} // namespace

std::string SystemErrorText(int error) {
    const std::string plain = plainText(error);
    // In English the program's own wording where it has one, else the system's plain text.
    if (UiTextTranslated()) {
        for (const TReason& reason : kGermanReasons) {
            if (reason.Error == error)
                return UiText(reason.Text);
        }
        return plain;
    }
    if (locale_t german = germanLocale()) {
        std::string text = ::strerror_l(error, german);
        // A German locale can be installed without German message catalogues, and then strerror_l
        // returns the same text as the "C" locale. Only a text that differs from it counts as
        // German; otherwise the table is tried.
        if (text != plain) return text;
    }
    for (const TReason& reason : kGermanReasons) {
        // The table text is returned without translation here. An errno value that is not in the
        // table gets the plain system text.
        if (reason.Error == error) return reason.Text;
    }
    return plain;
}

std::string DescribeFailure(const std::string& what, int error) {
    // For example, "Datei öffnen" with ENOENT gives "Datei öffnen: " followed by the reason from
    // SystemErrorText.
    return what + ": " + SystemErrorText(error);
}

void IgnoreFileSizeSignal() {
    // Value-initialising the struct leaves sa_flags at zero. The result of sigaction is not
    // checked.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}
