#pragma once

#include "ports/SerialDevices.h"

#include <optional>
#include <string>
#include <vector>

// The serial devices a test says are present (none unless it names some), so that what the
// program does at start-up does not depend on the machine's own ports.
class TFakeSerialDevices final : public TSerialDevices {
public:
    TFakeSerialDevices() = default;
    explicit TFakeSerialDevices(std::vector<TSerialDevice> present) : Present(std::move(present)) {}

    std::optional<TUsbIdentity> IdentityOf(const std::string&) override { return std::nullopt; }
    std::vector<TSerialDevice> List() override { return Present; }

    std::vector<TSerialDevice> Present;
};
