#pragma once

#include "core/ElementBase.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class TSGElement;

// Copy and paste of instruments through the system clipboard: the clipboard carries only a
// reference to a live instrument of this program run, which a paste resolves again.
class TCopyPaste {
public:
    // The clipboard format of the reference: the instrument's 4-byte identifier.
    static inline const QString kFormatName = QStringLiteral("CF_SGELEMENT");
    // The run that wrote the reference; another run of the program never resolves it.
    static inline const QString kRunFormatName = QStringLiteral("application/x-signalo-run");
    static constexpr int kIdentifierSize = 4;

    explicit TCopyPaste(TInstrumentList& instruments);

    // Replaces everything on the clipboard by a reference to the instrument.
    void Copy(TSGElement* element);
    // The instrument the clipboard refers to. ok is false when the clipboard holds no reference
    // of this run; with ok true the result is null when that instrument no longer exists.
    TSGElement* Paste(bool& ok);

    // This program run's identity: random bytes made once, with the process id.
    static QByteArray RunIdentity();
    // The clipboard bytes of an identifier.
    static QByteArray IdentifierBytes(uint32_t identifier);

private:
    TInstrumentList& FInstruments;
};
