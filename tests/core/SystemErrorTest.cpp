/*
 * Checks the German texts SystemErrorText gives for errno values, and its fallback to the system's
 * own text for an errno it has no text for. Also checks how DescribeFailure joins what failed with
 * why. Finally, in a forked child with the file size signal ignored, a write past the limit must
 * return EFBIG rather than end the process.
 */
#include "core/SystemError.h"

#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// One row of the parameterized test: Name becomes the test's name, Error is the errno value and
// Text the expected text.
struct TReasonCase {
    const char* Name;
    int Error;
    const char* Text;
};

const TReasonCase kReasons[] = {
    {"ENOENT", ENOENT, "Datei oder Verzeichnis nicht gefunden"},
    {"EACCES", EACCES, "Keine Berechtigung"},
    {"EPERM", EPERM, "Die Operation ist nicht erlaubt"},
    {"EROFS", EROFS, "Das Dateisystem ist nur lesbar"},
    {"ENOSPC", ENOSPC, "Auf dem Gerät ist kein Speicherplatz mehr verfügbar"},
    {"EDQUOT", EDQUOT, "Der zugewiesene Plattenplatz (Quota) ist überschritten"},
    {"EISDIR", EISDIR, "Ist ein Verzeichnis"},
    {"ENOTDIR", ENOTDIR, "Ist kein Verzeichnis"},
    {"ENAMETOOLONG", ENAMETOOLONG, "Der Dateiname ist zu lang"},
    {"EBUSY", EBUSY, "Das Gerät oder die Ressource ist belegt"},
    {"EIO", EIO, "Eingabe-/Ausgabefehler"},
    {"ENXIO", ENXIO, "Kein passendes Gerät bzw. keine passende Adresse gefunden"},
    {"ENODEV", ENODEV, "Kein passendes Gerät gefunden"},
    {"EADDRINUSE", EADDRINUSE, "Die Adresse wird bereits verwendet"},
    {"EADDRNOTAVAIL", EADDRNOTAVAIL, "Die angeforderte Adresse kann nicht zugewiesen werden"},
    {"ECONNREFUSED", ECONNREFUSED, "Verbindungsaufbau abgelehnt"},
    {"EHOSTUNREACH", EHOSTUNREACH, "Keine Route zum Zielrechner"},
    {"ENETUNREACH", ENETUNREACH, "Das Netzwerk ist nicht erreichbar"},
    {"ETIMEDOUT", ETIMEDOUT, "Die Wartezeit für die Verbindung ist abgelaufen"},
    {"EFBIG", EFBIG, "Die Datei ist zu groß"},
    {"EAGAIN", EAGAIN, "Die Ressource ist zur Zeit nicht verfügbar"},
    {"ENOMEM", ENOMEM, "Nicht genügend Hauptspeicher verfügbar"},
    {"EMFILE", EMFILE, "Zu viele offene Dateien"},
    {"ECONNRESET", ECONNRESET, "Die Verbindung wurde vom Kommunikationspartner zurückgesetzt"},
};

class SystemErrorTextTest : public testing::TestWithParam<TReasonCase> {};

TEST_P(SystemErrorTextTest, IsGerman) {
    EXPECT_EQ(SystemErrorText(GetParam().Error), GetParam().Text);
}

// The name generator uses the constant's name, so each instance reports as
// CommonErrors/SystemErrorTextTest.IsGerman/ENOENT and so on.
INSTANTIATE_TEST_SUITE_P(CommonErrors, SystemErrorTextTest, testing::ValuesIn(kReasons),
                         [](const testing::TestParamInfo<TReasonCase>& info) { return info.param.Name; });

// An error the program has no text of its own for reads as the system says it: in German where
// the system has a German locale, as it stands otherwise.
TEST(SystemErrorTest, UnknownErrorFallsBackToTheSystemsText) {
    const int error = EOWNERDEAD;
    // The German locale may not be installed, and newlocale then returns a null locale, so the C
    // locale's text is expected instead.
    locale_t german = ::newlocale(LC_MESSAGES_MASK, "de_DE.UTF-8", locale_t{});
    locale_t plain = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    ASSERT_NE(plain, locale_t{});
    // The expected text comes from the same choice of locale, so the test holds whether or not
    // German messages exist.
    const std::string expected = ::strerror_l(error, german ? german : plain);
    EXPECT_EQ(SystemErrorText(error), expected);
    EXPECT_FALSE(expected.empty());
    // freelocale runs only on a locale that newlocale actually created.
    if (german) ::freelocale(german);
    ::freelocale(plain);
}

TEST(SystemErrorTest, DescribeFailureNamesWhatFailedAndWhy) {
    // The reason follows the description after ": ".
    EXPECT_EQ(DescribeFailure("/tmp/x.sgnl kann nicht gespeichert werden", EROFS),
              "/tmp/x.sgnl kann nicht gespeichert werden: Das Dateisystem ist nur lesbar");
}

// In a child process, as a program just started: writing past the file size limit ends the
// process unless the signal is ignored; with it ignored the write fails with EFBIG.
TEST(SystemErrorTest, WithTheFileSizeSignalIgnoredAWritePastTheLimitFailsWithEfbig) {
    char name[] = "/tmp/signalo-fsize-XXXXXX";
    // The file is opened before fork, so the child writes to the descriptor it inherits.
    const int file = ::mkstemp(name);
    ASSERT_GE(file, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StartAsProgramWithFileSizeLimit(4);
        // With a limit of 4 bytes, this 8-byte write can put down only 4.
        const ssize_t first = ::write(file, "12345678", 8);
        const ssize_t second = ::write(file, "9", 1);
        // 0: the first write stopped at the limit, the second failed with EFBIG.
        ::_exit(first == 4 && second == -1 && errno == EFBIG ? 0 : 1);
    }
    int status = 0;
    // The parent waits, then removes the temporary file before any assertion can stop the test.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(file);
    ::unlink(name);
    // An end by signal means the signal was not ignored; its number is printed.
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit status 0 is the child's report that both writes behaved as expected.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
