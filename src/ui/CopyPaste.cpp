/*
 * Copy puts two formats on the clipboard: the instrument's identifier as four little-endian bytes,
 * and this run's identity. Paste accepts the clipboard only when both formats are there and the
 * identity matches. It then looks the identifier up among the live instruments.
 */
#include "ui/CopyPaste.h"

#include "instruments/SGElement.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QRandomGenerator>
#include <QtEndian>

#include <array>
#include <memory>

TCopyPaste::TCopyPaste(TInstrumentList& instruments) : FInstruments(instruments) {}

QByteArray TCopyPaste::RunIdentity() {
    // Made once per process: 16 random bytes from the system generator, followed by the 8 bytes of
    // the process id, 24 bytes in all.
    static const QByteArray identity = [] {
        std::array<quint32, 4> random{};
        QRandomGenerator::system()->fillRange(random.data(), random.size());
        QByteArray bytes(reinterpret_cast<const char*>(random.data()),
                         static_cast<qsizetype>(random.size() * sizeof(quint32)));
        const qint64 pid = QCoreApplication::applicationPid();
        bytes.append(reinterpret_cast<const char*>(&pid), sizeof(pid));
        return bytes;
    }();
    return identity;
}

QByteArray TCopyPaste::IdentifierBytes(uint32_t identifier) {
    QByteArray bytes(kIdentifierSize, '\0');
    qToLittleEndian(identifier, bytes.data());
    return bytes;
}

void TCopyPaste::Copy(TSGElement* element) {
    if (!element)
        return;
    auto data = std::make_unique<QMimeData>();
    data->setData(kFormatName, IdentifierBytes(element->Identifier()));
    data->setData(kRunFormatName, RunIdentity());
    // The clipboard takes the data over.
    QGuiApplication::clipboard()->setMimeData(data.release());
}

TSGElement* TCopyPaste::Paste(bool& ok) {
    ok = false;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(kFormatName))
        return nullptr;
    const QByteArray bytes = data->data(kFormatName);
    // Shorter data cannot hold an identifier; longer data is read by its first four bytes only.
    if (bytes.size() < kIdentifierSize)
        return nullptr;
    if (data->data(kRunFormatName) != RunIdentity())
        return nullptr;
    const auto identifier = qFromLittleEndian<uint32_t>(bytes.constData());
    // From here on ok stays true even when no instrument matches, which tells a deleted instrument
    // apart from a clipboard of another run.
    ok = true;
    for (TSGElementBase* each : FInstruments) {
        TSGElement* element = AsWidget(each);
        if (element && element->Identifier() == identifier)
            return element;
    }
    return nullptr;
}
