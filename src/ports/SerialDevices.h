#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a USB serial adapter tells about itself: vendor, product and serial number.
struct TUsbIdentity {
    int32_t Vendor = 0;
    int32_t Product = 0;
    std::string SerialNumber;

    bool operator==(const TUsbIdentity&) const = default;
};

// A serial device the system reports as present, with its USB identity where it has one.
struct TSerialDevice {
    std::string Name;
    std::optional<TUsbIdentity> Usb;
};

// The system's answers about serial devices (libserialport's, or a test's).
class TSerialDevices {
public:
    virtual ~TSerialDevices() = default;
    // The USB identity of the device of this name; none for a device that is not on USB (a
    // pseudo-terminal, a built-in port) or not there.
    virtual std::optional<TUsbIdentity> IdentityOf(const std::string& name) = 0;
    // Every serial device present now.
    virtual std::vector<TSerialDevice> List() = 0;
};

// libserialport's answers. The list is read again only when /dev changed since the last
// time, so that asking every half second while a device is gone costs one stat.
class TSystemSerialDevices final : public TSerialDevices {
public:
    std::optional<TUsbIdentity> IdentityOf(const std::string& name) override;
    std::vector<TSerialDevice> List() override;

private:
    bool FListed = false;
    int64_t FListedStamp = 0;
    std::vector<TSerialDevice> FLast;
};

// The device that brings a lost line back, when its own name is not there: the one device
// with the lost line's USB identity. None when the lost line had no USB identity or no serial
// number (two adapters of one kind could not be told apart), when no device matches, or when
// several do (the interfaces of one adapter share its identity: which is the right one is
// unknown).
std::optional<std::string> ChooseReconnectDevice(const std::optional<TUsbIdentity>& lost,
                                                 const std::vector<TSerialDevice>& candidates);
