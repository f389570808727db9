/*
 * Describes the serial port kind: settings that read and write a TComPort's fields under their
 * file keys, the layout of its settings page, and a one-line info text. ComPortKind gathers these
 * into one TPortKind, built on its first call and shared from then on; the same setting objects
 * serve both the file section and the page controls.
 */
#include "project/ComPortKind.h"

#include "core/UiText.h"
#include "ports/ComPort.h"
#include "project/PortKind.h"

#include <limits>

namespace {

const TSetting<std::string> kPortName("port", &TComPort::GetPortName, &TComPort::SetPortName, kMaxPathLength);
// A baud rate is any positive 32-bit number; the line and its driver decide what they can do.
constexpr TBounds<int32_t> kBaudRateBounds{1, std::numeric_limits<int32_t>::max()};
const TSetting<int32_t> kBaudRate("baudrate", &TComPort::GetBaudRate, &TComPort::SetBaudRate);
const TSetting<int32_t> kDataBits("databit", &TComPort::GetDataBits, &TComPort::SetDataBits);
const TSetting<std::string> kParity("parity", &TComPort::GetParity, &TComPort::SetParity);
const TSetting<int32_t> kStopBits("stopbit", &TComPort::GetStopBits, &TComPort::SetStopBits);

void buildPage(TPortPageBuilder& page) {
    page.Group(SG_TEXT("Signalo", "Serielle Schnittstelle"), 0, 0, 250, 200);
    page.Device("ComboBoxPort", SG_TEXT("Signalo", "Port"), kPortName);
    // The list offers the usual rates, while kBaudRateBounds lets any other positive rate through.
    page.NumberChoice(
        "ComboBoxBaudrate", SG_TEXT("Signalo", "Baudrate"),
        {300, 600, 1200, 2400, 4800, 7200, 9600, 14400, 19200, 38400, 57600, 115200, 230400, 460800, 921600},
        kBaudRateBounds, kBaudRate, "BaudrateReport");
    page.IntChoice("ComboBoxDatenbit", SG_TEXT("Signalo", "Datenbit"), {{"7", 7}, {"8", 8}}, kDataBits);
    page.TextChoice("ComboBoxParity", SG_TEXT("Signalo", "Parität"),
                    {{SG_TEXT("Signalo", "Keine"), "N"},
                     {SG_TEXT("Signalo", "Gerade"), "E"},
                     {SG_TEXT("Signalo", "Ungerade"), "O"},
                     {SG_TEXT("Signalo", "Markierung"), "M"},
                     {SG_TEXT("Signalo", "Leerzeichen"), "S"}},
                    kParity);
    // The choices store the TSerialLine codes, not the digits shown.
    page.IntChoice("ComboBoxStoppbit", SG_TEXT("Signalo", "Stoppbit"),
                   {{"1", TSerialLine::kStopBitsOne}, {"2", TSerialLine::kStopBitsTwo}}, kStopBits);
    // The page fits the sheet at the window's designed size: 514 by 320 pixels.
    page.Group(SG_TEXT("Signalo", "Verfügbare Schnittstellen"), 262, 0, 252, 120);
    page.PresentDevices();
    // The input groups fill the rest of the 514 by 320 sheet: the right column below the device
    // list, and the left one below the serial group.
    BuildInputGroups(page, {262, 130, 252, 190}, {0, 210, 250, 110});
}

std::string info(const TSGPort& port) {
    // The cast holds because this kind only constructs TComPort ports.
    const auto& serial = static_cast<const TComPort&>(port);
    // A port named COM1 at 9600 baud gives "COM1 | 9600 |" followed by NamesInfo's text.
    return serial.PortName + " | " + std::to_string(serial.BaudRate) + " |" + NamesInfo(port);
}

} // namespace

const TPortKind& ComPortKind() {
    static const TPortKind kind{
        {TComPort::kKindCode, "SGCOMPORT", SG_TEXT("Signalo", "Serielle Schnittstelle"), "44x12_COM",
         "BitBtnCom", SG_TEXT("Signalo", "Serielle"), 100, true, true},
        WithInputSection({&kPortName, &kBaudRate, &kDataBits, &kParity, &kStopBits}),
        &buildPage,
        &ConstructPort<TComPort>,
        &info,
    };
    return kind;
}
