// Feeds arbitrary bytes, as a device would send them, through one input format into a channel
// table. The first byte chooses the field separator and whether the rest arrives as one record
// (a datagram) or as a stream cut at every byte of value 0x1F (serial reads).
#include "core/InputFormat.h"
#include "core/NameChannels.h"
#include "core/Terminal.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#ifndef SIGNALO_FUZZ_FORMAT
#error "SIGNALO_FUZZ_FORMAT names the input format to fuzz"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static TTerminal terminal;
    static TNameChannels names;
    const uint8_t control = data[0];
    const auto separator = static_cast<TFieldSeparator>(control % kFieldSeparatorCount);
    const int32_t first = 1 + (control >> 4) * 60;
    names.SetFirstChannel(first);
    TLineDecoder decoder(static_cast<TInputFormat>(SIGNALO_FUZZ_FORMAT), separator, first, names);
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    TDecoderLock lock(terminal, &terminal);
    if ((control & 0x08) == 0) {
        decoder.Feed(bytes, true, terminal);
        return 0;
    }
    while (!bytes.empty()) {
        const size_t cut = bytes.find('\x1f');
        decoder.Feed(bytes.substr(0, cut), false, terminal);
        if (cut == std::string_view::npos)
            break;
        bytes.remove_prefix(cut + 1);
    }
    return 0;
}
