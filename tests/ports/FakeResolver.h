#pragma once

#include "ports/NameLookup.h"

#include <netdb.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

// A name server stand-in that gives no answer until the test releases it, as one that does not
// answer at all. Once released it answers with the numeric address the test gave for a name, or
// that the name is unknown.
class TFakeResolver : public TNameResolver {
public:
    TLookupResult Resolve(const std::string& host) override {
        std::unique_lock lock(FLock);
        ++FCalls;
        FReleasedChanged.wait(lock, [this] { return FReleased; });
        TLookupResult result;
        const auto found = FAnswers.find(host);
        if (found == FAnswers.end() || !ParseNumericHost(found->second, result))
            result.Error = NameFailure(host, LookupErrorText(EAI_NONAME));
        return result;
    }

    // The address the name stands for once released.
    void Answer(const std::string& host, const std::string& numericAddress) {
        std::lock_guard lock(FLock);
        FAnswers[host] = numericAddress;
    }
    // Every lookup asked so far, and every later one, answers.
    void Release() {
        std::lock_guard lock(FLock);
        FReleased = true;
        FReleasedChanged.notify_all();
    }
    int Calls() const {
        std::lock_guard lock(FLock);
        return FCalls;
    }

private:
    mutable std::mutex FLock;
    std::condition_variable FReleasedChanged;
    bool FReleased = false;
    int FCalls = 0;
    std::map<std::string, std::string> FAnswers;
};
