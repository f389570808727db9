#pragma once

#include "ui/InterfaceSheet.h"

#include <QString>

#include <memory>

class QTimer;
class TMqttPort;
class TSGPort;
class TTcpClientPort;
class TTcpServerPort;

// The box of a network port (TCP connection, TCP server, MQTT) for the sheet's column, with its
// kind's settings page joined to the sheet's pages; none for another kind.
std::unique_ptr<TPortBox> MakeNetworkPortBox(TInterfaceSheet& sheet, TSGPort& port);

// Where the MQTT password of a broker and user is kept in the user's settings (never in the
// project file).
QString MqttPasswordKey(const TMqttPort& port);
// The stored password for the port's broker and user; empty when none is stored.
QString StoredMqttPassword(const TMqttPort& port);
void StoreMqttPassword(const TMqttPort& port, const QString& password);

// A network port's box: a click shows its settings page filled from its port.
class TNetworkPortBox : public TPortBox {
    Q_OBJECT

public:
    TNetworkPortBox(TInterfaceSheet& sheet, TSGPort& port, int32_t kind, const QString& title);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    TInterfaceSheet& FSheet;
};

// The box of a TCP connection: "host | port |".
class TPBTcpClient final : public TNetworkPortBox {
    Q_OBJECT

public:
    TPBTcpClient(TInterfaceSheet& sheet, TTcpClientPort& port);
    TTcpClientPort& ClientPort() const { return FClientPort; }

protected:
    QString InfoText() const override;

private:
    TTcpClientPort& FClientPort;
};

// The box of a TCP server: "address | port | 2 verbunden |", the count kept up to date while
// the server listens.
class TPBTcpServer final : public TNetworkPortBox {
    Q_OBJECT

public:
    // How often the count of connected devices is looked at.
    static constexpr int kCountIntervalMs = 500;

    TPBTcpServer(TInterfaceSheet& sheet, TTcpServerPort& port);
    TTcpServerPort& ServerPort() const { return FServerPort; }

protected:
    QString InfoText() const override;

private:
    TTcpServerPort& FServerPort;
    QTimer* FCountTimer = nullptr;
    // The count the info line shows.
    mutable int FShownCount = 0;
};

// The box of an MQTT port: "broker | port | topic filter |". Its port takes the password the
// user's settings keep for its broker and user at every connect.
class TPBMqtt final : public TNetworkPortBox {
    Q_OBJECT

public:
    TPBMqtt(TInterfaceSheet& sheet, TMqttPort& port);
    TMqttPort& MqttPort() const { return FMqttPort; }

protected:
    QString InfoText() const override;

private:
    TMqttPort& FMqttPort;
};
