/*
 * Checks the name-lookup helpers and TNameLookup. The helpers are port text parsing, numeric host
 * parsing, resolver error texts and multicast detection; TNameLookup does its lookups in the
 * background. The fixture gives TNameLookup a shared TFakeResolver. Each test begins lookups,
 * waits with WaitUntil on the resolver's call count or on Ready, and reads results through Find.
 * TearDown releases the resolver and waits until no lookup is outstanding, so no worker outlives
 * its fixture. A last test runs TSystemResolver on a numeric address.
 */
#include "ports/NameLookup.h"

#include "RefusedThreads.h"

#include "ports/FakeResolver.h"
#include "ports/Pty.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

// Formats the address with inet_ntop for its family; for any other family the zeroed buffer yields
// an empty string.
std::string addressText(const TSocketAddress& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.Family() == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address.Storage)->sin_addr, text,
                    sizeof text);
    if (address.Family() == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address.Storage)->sin6_addr, text,
                    sizeof text);
    return text;
}

// One ParsePortText case; port is compared only when ok is true.
struct PortTextCase {
    const char* name;
    std::string text;
    bool ok;
    uint16_t port; // when ok
};

// Trimming happens before the range check, so " 70000" fails on its value, not on the blank. The
// error message quotes the text untrimmed. The twenty-digit case must not wrap round into a valid
// port.
TEST(PortTextTest, OnlyAPlainNumberFromOneTo65535CountsAfterTrimmingBlanks) {
    const PortTextCase cases[] = {
        {"highest port", "65535", true, 65535},
        {"lowest port", "1", true, 1},
        {"blanks around", " \t15005 \r\n", true, 15005},
        {"leading zeros", "0080", true, 80},
        {"leading blank beyond the range", " 70000", false, 0},
        {"leading tab just beyond the range", "\t65536", false, 0},
        {"zero", "0", false, 0},
        {"empty", "", false, 0},
        {"only blanks", "  ", false, 0},
        {"sign", "+80", false, 0},
        {"negative", "-1", false, 0},
        {"service name", "http", false, 0},
        {"blank inside", "15 005", false, 0},
        {"trailing letter", "80x", false, 0},
        {"far beyond 32 bits", "99999999999999999999", false, 0},
    };
    for (const PortTextCase& c : cases) {
        uint16_t port = 0;
        // Both outputs start with values ParsePortText would not write, so the test sees that
        // success clears error and failure fills it.
        std::string error = "unchanged";
        EXPECT_EQ(ParsePortText(c.text, port, error), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(port, c.port) << c.name;
            EXPECT_EQ(error, "") << c.name;
        } else {
            EXPECT_EQ(error, "Port \"" + c.text + "\" ist keine Zahl von 1 bis 65535") << c.name;
        }
    }
    uint16_t port = 7;
    std::string error;
    // With a fourth argument of 0 the test expects " 0" to pass and port to become 0, though "0"
    // fails with the default arguments above.
    EXPECT_TRUE(ParsePortText(" 0", port, error, 0)) << "a socket may ask for any free port";
    EXPECT_EQ(port, 0);
}

// A numeric text, trimmed of blanks, gives exactly one address; a name or an empty text returns
// false, and then the result is not checked.
TEST(NumericHostTest, NumbersAreTakenWithoutAskingANameServer) {
    struct HostCase {
        const char* name;
        const char* text;
        bool numeric;
        const char* address;
    };
    const HostCase cases[] = {
        {"IPv4", "127.0.0.1", true, "127.0.0.1"},
        {"IPv4 with blanks", " 127.0.0.1\t", true, "127.0.0.1"},
        {"IPv6", "::1", true, "::1"},
        {"multicast group", "239.1.2.3", true, "239.1.2.3"},
        {"name", "localhost", false, ""},
        {"empty", "", false, ""},
    };
    for (const HostCase& c : cases) {
        TLookupResult result;
        EXPECT_EQ(ParseNumericHost(c.text, result), c.numeric) << c.name;
        if (c.numeric) {
            // ASSERT stops this case before Addresses[0] would be read from an empty list.
            ASSERT_EQ(result.Addresses.size(), 1u) << c.name;
            EXPECT_EQ(addressText(result.Addresses[0]), c.address) << c.name;
        }
    }
}

// A code with no text of its own still gets a message that carries the number, as 12345 shows.
TEST(LookupErrorTextTest, TheResolversFailuresReadInGerman) {
    struct ReasonCase {
        const char* name;
        int code;
        const char* text;
    };
    const ReasonCase cases[] = {
        {"unknown name", EAI_NONAME, "Der Name oder der Dienst ist nicht bekannt"},
        {"name server busy", EAI_AGAIN, "Vorübergehender Fehler bei der Namensauflösung"},
        {"name server failed", EAI_FAIL, "Nicht behebbarer Fehler bei der Namensauflösung"},
        {"name without address", EAI_NODATA, "Dem Namen ist keine Adresse zugeordnet"},
        {"out of memory", EAI_MEMORY, "Nicht genügend Speicher"},
        {"a code the program does not know", 12345, "Fehler 12345 der Namensauflösung"},
    };
    for (const ReasonCase& c : cases)
        EXPECT_EQ(LookupErrorText(c.code), c.text) << c.name;
    // NameFailure puts the quoted name in front of the reason text from LookupErrorText.
    EXPECT_EQ(NameFailure("device.test", LookupErrorText(EAI_NONAME)),
              "Name \"device.test\" kann nicht aufgelöst werden: Der Name oder der Dienst ist nicht bekannt");
}

TEST(SocketAddressTest, MulticastGroupsAreKnown) {
    struct GroupCase {
        const char* text;
        bool multicast;
    };
    const GroupCase cases[] = {{"224.0.0.1", true},  {"239.255.255.250", true}, {"223.255.255.255", false},
                               {"240.0.0.1", false}, {"127.0.0.1", false},      {"ff02::1", true},
                               {"::1", false}};
    for (const GroupCase& c : cases) {
        TLookupResult result;
        ASSERT_TRUE(ParseNumericHost(c.text, result)) << c.text;
        EXPECT_EQ(result.Addresses[0].IsMulticast(), c.multicast) << c.text;
    }
}

class NameLookupTest : public ::testing::Test {
protected:
    // A long limit keeps tests that never answer from timing out early; the first test expects
    // 60000 ms in its message.
    void SetUp() override { lookup.SetTimeLimit(60s); }
    // Lets every worker end, so that none is left waiting when the test ends.
    void TearDown() override {
        resolver->Release();
        // ASSERT here fails the test if any lookup is still running after the resolver was
        // released.
        ASSERT_TRUE(WaitUntil([&] { return lookup.Outstanding() == 0; }));
    }

    // Declared before lookup so it exists when lookup is built from it; lookup is destroyed first.
    std::shared_ptr<TFakeResolver> resolver = std::make_shared<TFakeResolver>();
    TNameLookup lookup{resolver};
};

TEST_F(NameLookupTest, BeginReturnsWhileTheNameServerGivesNoAnswer) {
    // Begin runs on its own thread with a 5 s bound, so a Begin that blocks shows as a failure
    // instead of a hang.
    auto begun = std::async(std::launch::async, [this] { lookup.Begin({"device.test"}); });
    ASSERT_EQ(begun.wait_for(5s), std::future_status::ready) << "Begin waited for the name server";
    ASSERT_TRUE(WaitUntil([&] { return resolver->Calls() == 1; }));
    EXPECT_FALSE(lookup.Ready());
    EXPECT_EQ(lookup.Outstanding(), 1);
    // Before any answer, Find reports that no answer came within the whole time limit.
    EXPECT_EQ(lookup.Find("device.test").Error,
              "Name \"device.test\" kann nicht aufgelöst werden: keine Antwort innerhalb von 60000 ms");
}

TEST_F(NameLookupTest, AnUnansweredNameFailsOnceTheTimeLimitHasPassed) {
    lookup.SetTimeLimit(50ms);
    lookup.Begin({"device.test"});
    // Ready turns true once 50 ms pass, though the resolver never answered.
    ASSERT_TRUE(WaitUntil([&] { return lookup.Ready(); }));
    const TLookupResult result = lookup.Find("device.test");
    EXPECT_TRUE(result.Addresses.empty());
    EXPECT_EQ(result.Error,
              "Name \"device.test\" kann nicht aufgelöst werden: keine Antwort innerhalb von 50 ms");
    EXPECT_EQ(lookup.Outstanding(), 1) << "the lookup itself goes on until the name server answers";
}

TEST_F(NameLookupTest, AnswersAndUnknownNamesArriveWithTheirReason) {
    resolver->Answer("device.test", "127.0.0.1");
    lookup.Begin({"device.test", " device.test ", "unknown.test", "127.0.0.2"});
    ASSERT_TRUE(WaitUntil([&] { return resolver->Calls() == 2; }))
        << "one lookup per name; numbers need none";
    resolver->Release();
    ASSERT_TRUE(WaitUntil([&] { return lookup.Ready(); }));
    // Wait after Ready is expected to return at once.
    lookup.Wait();

    const TLookupResult found = lookup.Find("device.test");
    ASSERT_EQ(found.Error, "");
    ASSERT_EQ(found.Addresses.size(), 1u);
    EXPECT_EQ(addressText(found.Addresses[0]), "127.0.0.1");
    EXPECT_EQ(
        lookup.Find("unknown.test").Error,
        "Name \"unknown.test\" kann nicht aufgelöst werden: Der Name oder der Dienst ist nicht bekannt");
    EXPECT_EQ(addressText(lookup.Find("127.0.0.2").Addresses.at(0)), "127.0.0.2");
    // Find on a name never passed to Begin gives an error saying it was not looked up.
    EXPECT_EQ(lookup.Find("other.test").Error,
              "Name \"other.test\" kann nicht aufgelöst werden: er wurde nicht nachgeschlagen");
}

TEST_F(NameLookupTest, ANameStillOutFromAnEarlierConnectIsNotAskedAgain) {
    lookup.Begin({"device.test"});
    // The repeated Begin calls come while the first lookup is still out, so the test expects a
    // single resolver call and one outstanding lookup.
    lookup.Begin({"device.test"});
    lookup.Begin({"device.test"});
    ASSERT_TRUE(WaitUntil([&] { return resolver->Calls() >= 1; }));
    EXPECT_EQ(lookup.Outstanding(), 1);
    resolver->Answer("device.test", "127.0.0.1");
    resolver->Release();
    ASSERT_TRUE(WaitUntil([&] { return lookup.Ready(); }));
    EXPECT_EQ(resolver->Calls(), 1);
    EXPECT_EQ(lookup.Find("device.test").Error, "");
}

TEST_F(NameLookupTest, ALookupWhoseThreadIsRefusedFailsAtOnceWithTheReason) {
    TRefusedThreads limit;
    lookup.Begin({"device.test"});

    // The expectations are those of a lookup that never started: ready at once, nothing
    // outstanding, no resolver call, and an error naming the reason.
    EXPECT_TRUE(lookup.Ready());
    EXPECT_EQ(lookup.Outstanding(), 0);
    EXPECT_EQ(resolver->Calls(), 0);
    EXPECT_EQ(lookup.Find("device.test").Error, "Namensauflösung für \"device.test\" konnte nicht gestartet werden: "
                                                "Die Ressource ist zur Zeit nicht verfügbar");
}

TEST_F(NameLookupTest, WaitEndsAtTheTimeLimit) {
    lookup.SetTimeLimit(50ms);
    lookup.Begin({"device.test"});
    // Wait runs on its own thread with a 5 s bound; the resolver never answers, so only the 50 ms
    // limit can end it.
    auto waited = std::async(std::launch::async, [this] { lookup.Wait(); });
    EXPECT_EQ(waited.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(lookup.Ready());
}

TEST(SystemResolverTest, ANumericTextNeedsNoNameServer) {
    TSystemResolver resolver;
    // A numeric text gives its address with no error from the system resolver.
    const TLookupResult result = resolver.Resolve("127.0.0.1");
    ASSERT_EQ(result.Error, "");
    EXPECT_EQ(addressText(result.Addresses.at(0)), "127.0.0.1");
}

} // namespace
