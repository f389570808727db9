#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Cuts a byte stream into lines: LF, CR LF and a lone CR each end one. A line longer than
// kMaxLine is dropped whole and counted, so nothing a device sends can make it grow without
// bound. The buffer is taken once; framing allocates nothing afterwards.
class TLineFramer {
public:
    static constexpr size_t kMaxLine = 64 * 1024;

    TLineFramer() { FLine.reserve(kMaxLine); }

    // How much of a dropped line is kept to show what it was.
    static constexpr size_t kDroppedStart = 256;

    // Hands every line completed by `bytes` to onLine(std::string_view), without its end, and
    // the first kDroppedStart bytes of every line dropped to onDropped(std::string_view).
    template <typename OnLine, typename OnDropped>
    void Feed(std::string_view bytes, OnLine&& onLine, OnDropped&& onDropped) {
        for (const char ch : bytes) {
            if (ch == '\n' || ch == '\r') {
                endLine(onLine, onDropped);
                continue;
            }
            if (FDropping)
                continue;
            if (FLine.size() == kMaxLine) {
                FDropping = true;
                FLine.resize(kDroppedStart);
                continue;
            }
            FLine.push_back(ch);
        }
    }
    template <typename OnLine> void Feed(std::string_view bytes, OnLine&& onLine) {
        Feed(bytes, onLine, [](std::string_view) {});
    }

    // The end of a record (a datagram, a message) ends its last line too.
    template <typename OnLine, typename OnDropped> void EndRecord(OnLine&& onLine, OnDropped&& onDropped) {
        endLine(onLine, onDropped);
    }
    template <typename OnLine>
    void EndRecord(OnLine&& onLine) {
        EndRecord(onLine, [](std::string_view) {});
    }

    // Forgets a line begun (a new connection starts afresh); the count stays.
    void Clear() {
        FLine.clear();
        FDropping = false;
    }

    // Lines dropped for their length since the framer was made or ResetDropped was called.
    uint64_t Dropped() const { return FDropped; }
    void ResetDropped() { FDropped = 0; }

private:
    template <typename OnLine, typename OnDropped> void endLine(OnLine& onLine, OnDropped& onDropped) {
        if (FDropping) {
            ++FDropped;
            FDropping = false;
            onDropped(std::string_view(FLine));
            FLine.clear();
            return;
        }
        if (!FLine.empty())
            onLine(std::string_view(FLine));
        FLine.clear();
    }

    std::string FLine;
    bool FDropping = false;
    uint64_t FDropped = 0;
};
