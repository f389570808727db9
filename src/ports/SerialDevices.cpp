/*
 * Answers questions about serial devices through libserialport and picks a device to bring back a
 * lost line. usbIdentity reads vendor, product and serial number for both IdentityOf and List.
 * List keeps its last result and reads the ports again only when the modification time of /dev has
 * changed. ChooseReconnectDevice is pure: it compares a lost identity against a given list.
 */
#include "ports/SerialDevices.h"

#include <libserialport.h>

#include <sys/stat.h>

#include <memory>

namespace {

// Ports not on USB, or whose ids cannot be read, have no identity; a missing serial number leaves
// SerialNumber empty.
std::optional<TUsbIdentity> usbIdentity(sp_port* port) {
    if (sp_get_port_transport(port) != SP_TRANSPORT_USB)
        return std::nullopt;
    int vendor = 0;
    int product = 0;
    if (sp_get_port_usb_vid_pid(port, &vendor, &product) != SP_OK)
        return std::nullopt;
    TUsbIdentity identity{vendor, product, {}};
    if (const char* serial = sp_get_port_usb_serial(port))
        identity.SerialNumber = serial;
    return identity;
}

// When anything in /dev was last added, removed or renamed.
int64_t devStamp() {
    struct stat info {};
    if (::stat("/dev", &info) != 0)
        return -1;
    // Seconds and nanoseconds combined into one comparable stamp.
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

} // namespace

std::optional<TUsbIdentity> TSystemSerialDevices::IdentityOf(const std::string& name) {
    sp_port* port = nullptr;
    if (sp_get_port_by_name(name.c_str(), &port) != SP_OK)
        return std::nullopt;
    // Frees the port on every return path.
    const std::unique_ptr<sp_port, decltype(&sp_free_port)> owner(port, &sp_free_port);
    return usbIdentity(port);
}

std::vector<TSerialDevice> TSystemSerialDevices::List() {
    const int64_t stamp = devStamp();
    // Cached only after a first listing with an unchanged stamp; a failed stat (-1) forces a fresh
    // listing each time.
    if (FListed && stamp == FListedStamp && stamp >= 0)
        return FLast;
    FLast.clear();
    sp_port** ports = nullptr;
    // When listing fails, the empty result is cached under the current stamp.
    if (sp_list_ports(&ports) == SP_OK) {
        const std::unique_ptr<sp_port*, decltype(&sp_free_port_list)> owner(ports, &sp_free_port_list);
        for (sp_port** port = ports; *port != nullptr; ++port)
            if (const char* name = sp_get_port_name(*port))
                FLast.push_back({name, usbIdentity(*port)});
    }
    FListed = true;
    FListedStamp = stamp;
    return FLast;
}

std::optional<std::string> ChooseReconnectDevice(const std::optional<TUsbIdentity>& lost,
                                                 const std::vector<TSerialDevice>& candidates) {
    if (!lost || lost->SerialNumber.empty())
        return std::nullopt;
    std::optional<std::string> chosen;
    for (const TSerialDevice& candidate : candidates) {
        if (!candidate.Usb || *candidate.Usb != *lost)
            continue;
        // Several devices with the identity under different names give none; the same name seen
        // twice counts once.
        if (chosen && *chosen != candidate.Name)
            return std::nullopt;
        chosen = candidate.Name;
    }
    return chosen;
}
