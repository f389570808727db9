/*
 * Builds the sheet boxes of TCP connection, TCP server and MQTT ports and the settings pages that
 * edit them. MakeNetworkPortBox picks the box class by the port's dynamic type. Each box's
 * constructor makes sure the three shared pages sit in the sheet's stacked widget, and a click
 * that leaves a box selected fills its kind's page from its port. Page fields write to the port as
 * they are typed, then on the next event-loop turn refresh the box and call the sheet's Changed.
 * MQTT passwords live in QSettings under a key built from host, port and user, and each MQTT port
 * reads them through its PasswordSource.
 */
#include "ui/NetworkPortBoxes.h"

#include "ports/MqttPort.h"
#include "ports/TcpClientPort.h"
#include "ports/TcpServerPort.h"
#include "ui/MainForm.h"
#include "ui/Refusal.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QColor kPageGroupColor(196, 222, 225);
const QColor kPageLineColor(128, 128, 128);
// Range given to ReadTypedInt for every port-number field; a typed value outside it is refused.
constexpr TBounds<int32_t> kPortNumberBounds{1, 65535};
// Settings group holding every stored MQTT password; MqttPasswordKey puts each key under it.
constexpr const char* kPasswordGroup = "MqttPasswords";

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The settings page of one network kind: a coloured group with its heading and one row per
// setting. Typed texts reach the port at once, so nothing waits in a field when the project
// is saved.
class TNetworkPortPage final : public QWidget {
public:
    // The group is 360 pixels wide and `height` tall. The rows area starts 30 pixels down and is
    // height - 38 tall, so a page of height 110 leaves 72 pixels for its rows.
    TNetworkPortPage(const char* objectName, const QString& heading, int height) {
        setObjectName(QString::fromLatin1(objectName));
        auto* group = new QFrame(this);
        group->setObjectName(objectName + QStringLiteral("Group"));
        group->setGeometry(0, 0, 360, height);
        group->setFrameShape(QFrame::NoFrame);
        QPalette colours = group->palette();
        colours.setColor(QPalette::Window, kPageGroupColor);
        group->setPalette(colours);
        group->setAutoFillBackground(true);
        // Two one-pixel grey lines, one at the group's top edge and one at height - 1, its bottom
        // edge.
        for (const int top : {0, height - 1}) {
            auto* line = new QFrame(group);
            line->setGeometry(0, top, 360, 1);
            line->setStyleSheet(QStringLiteral("background: %1").arg(kPageLineColor.name()));
        }
        auto* title = new QLabel(heading, group);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        title->move(8, 6);
        auto* rows = new QWidget(group);
        rows->setGeometry(8, 30, 344, height - 38);
        FForm = new QFormLayout(rows);
        FForm->setContentsMargins(0, 0, 0, 0);
    }

    // A text setting: shown from the port, applied to it whenever it is typed.
    QLineEdit* AddText(const char* name, const QString& label, std::function<std::string()> get,
                       std::function<void(const std::string&)> set) {
        auto* edit = new QLineEdit(FForm->parentWidget());
        edit->setObjectName(QString::fromLatin1(name));
        FForm->addRow(label, edit);
        // Every field registers a refill closure, and Fill runs them all in order of adding.
        FFills.push_back([edit, get] { edit->setText(fromStd(get())); });
        // Only textEdited is handled, and it is not emitted by setText, so a refill never writes
        // back; applies() also refuses while filling or with no box.
        QObject::connect(edit, &QLineEdit::textEdited, this, [this, edit, set] {
            if (applies())
                set(edit->text().toStdString());
        });
        return edit;
    }

    // A port number from 1 to 65535: a typed text that is none is refused on the red line under
    // it; once editing is done the port keeps the number it had before, if what was typed last
    // is none, and the field shows the port's number.
    QLineEdit* AddPortNumber(const char* name, std::function<std::string()> get,
                             std::function<void(const std::string&)> set) {
        // Added with an empty setter, because the handler AddText connected is removed just below
        // and replaced by one that checks the number.
        QLineEdit* edit = AddText(name, QStringLiteral("Port"), get, {});
        QLabel* report = MakeReportLine(FForm->parentWidget());
        report->setObjectName(name + QStringLiteral("Report"));
        report->setFixedHeight(report->fontMetrics().height());
        FForm->addRow(QString(), report);
        // The port's number when the typing began, to go back to.
        auto before = std::make_shared<std::optional<std::string>>();
        // Refilling for a box clears the red line and forgets the saved number, so the next edit
        // starts from the new box's port.
        FFills.push_back([report, before] {
            ShowReport(*report, nullptr, QString());
            before->reset();
        });
        // Drops every textEdited connection from this field to the page, which here is only the
        // one AddText made.
        QObject::disconnect(edit, &QLineEdit::textEdited, this, nullptr);
        QObject::connect(edit, &QLineEdit::textEdited, this, [this, edit, report, get, set, before] {
            if (!applies())
                return;
            // Only the first keystroke of an edit saves the port's value; later keystrokes keep
            // it.
            if (!*before)
                *before = get();
            const QString typed = edit->text().trimmed();
            // For example "8080" is taken and written to the port, while "70000" or "abc" is
            // refused, shown in the report line, and the port gets the saved number back.
            const TTypedNumber<int32_t> number = ReadTypedInt(typed, kPortNumberBounds);
            ShowReport(*report, nullptr, number.Refusal);
            // Taken at once, so that a project saved while the field has the focus has it.
            set(number.Taken() ? typed.toStdString() : **before);
        });
        // Checks FFilling and Box() itself instead of calling applies(), so no refresh or Changed
        // call is scheduled here. The saved number is forgotten and the field shows what the port
        // holds, which replaces a refused text with the last accepted number.
        QObject::connect(edit, &QLineEdit::editingFinished, this, [this, edit, get, before] {
            if (FFilling || !Box())
                return;
            before->reset();
            edit->setText(fromStd(get()));
        });
        return edit;
    }

    // toggled also fires when a refill calls setChecked; applies() drops those because FFilling is
    // set then.
    QCheckBox* AddFlag(const char* name, const QString& label, std::function<bool()> get,
                       std::function<void(bool)> set) {
        auto* check = new QCheckBox(label, FForm->parentWidget());
        check->setObjectName(QString::fromLatin1(name));
        FForm->addRow(QString(), check);
        FFills.push_back([check, get] { check->setChecked(get()); });
        QObject::connect(check, &QCheckBox::toggled, this, [this, set](bool on) {
            if (applies())
                set(on);
        });
        return check;
    }

    // A label row with no refill closure: its text is set once by the caller and never follows the
    // port.
    QLabel* AddInfo(const char* name, const QString& label) {
        auto* info = new QLabel(FForm->parentWidget());
        info->setObjectName(QString::fromLatin1(name));
        FForm->addRow(label, info);
        return info;
    }

    // Shows the port of the box; what is typed from now on goes to it.
    void Fill(TNetworkPortBox& box) {
        // Kept in a QPointer, so a destroyed box later reads as null and Box() returns null.
        FBox = &box;
        // Set while the refill closures run, so signals they cause do not write to the port.
        FFilling = true;
        for (const auto& fill : FFills)
            fill();
        FFilling = false;
    }

    // The box whose port the page shows, while it is selected and its port is there.
    TNetworkPortBox* Box() const { return FBox && FBox->Port ? FBox.data() : nullptr; }

    // Told after every change a field made.
    std::function<void()> Changed;

private:
    // Tells whether a field change may go to the port, and if so schedules the box refresh and the
    // Changed call.
    bool applies() {
        if (FFilling || !Box())
            return false;
        // The change is made now; the box and the sheet hear of it right after.
        QTimer::singleShot(0, this, [this] {
            if (TNetworkPortBox* box = Box())
                box->UpdateView();
            if (Changed)
                Changed();
        });
        return true;
    }

    QFormLayout* FForm = nullptr;
    std::vector<std::function<void()>> FFills;
    QPointer<TNetworkPortBox> FBox;
    bool FFilling = false;
};

// Null when no box is filled, its port is gone, or its port is not of the page's kind.
template <class Port> Port* portOf(TNetworkPortPage& page) {
    TNetworkPortBox* box = page.Box();
    return box ? dynamic_cast<Port*>(box->Port) : nullptr;
}

// A text setting of the port of the page's kind, by its field.
template <class Port>
std::pair<std::function<std::string()>, std::function<void(const std::string&)>>
textSetting(TNetworkPortPage& page, std::string Port::*field) {
    // Captures the page by reference, so the closures are valid only while the page exists; both
    // do nothing useful without a port of this kind.
    return {[&page, field] {
                Port* port = portOf<Port>(page);
                return port ? port->*field : std::string();
            },
            [&page, field](const std::string& value) {
                if (Port* port = portOf<Port>(page))
                    port->*field = value;
            }};
}

template <class Port>
QLineEdit* addText(TNetworkPortPage& page, const char* name, const QString& label, std::string Port::*field) {
    auto [get, set] = textSetting(page, field);
    return page.AddText(name, label, get, set);
}

template <class Port>
QLineEdit* addPortNumber(TNetworkPortPage& page, const char* name, std::string Port::*field) {
    auto [get, set] = textSetting(page, field);
    return page.AddPortNumber(name, get, set);
}

TNetworkPortPage* buildTcpClientPage() {
    auto* page = new TNetworkPortPage("PageTcpClient", QStringLiteral("TCP-Verbindung"), 110);
    addText(*page, "EditTcpClientHost", QStringLiteral("Host"), &TTcpClientPort::Host);
    addPortNumber(*page, "EditTcpClientPort", &TTcpClientPort::Port);
    return page;
}

TNetworkPortPage* buildTcpServerPage() {
    auto* page = new TNetworkPortPage("PageTcpServer", QStringLiteral("TCP-Server"), 130);
    addText(*page, "EditTcpServerIP", QStringLiteral("IP-Adresse"), &TTcpServerPort::IP);
    addPortNumber(*page, "EditTcpServerPort", &TTcpServerPort::Port);
    page->AddInfo("LabelTcpServerHint", QString())
        ->setText(QString::fromUtf8("Jedes verbundene Gerät wird für sich gelesen."));
    return page;
}

// The password and TLS rows use hand-written accessors; the other rows map straight onto string
// fields of TMqttPort.
TNetworkPortPage* buildMqttPage() {
    auto* page = new TNetworkPortPage("PageMqtt", QStringLiteral("MQTT"), 320);
    addText(*page, "EditMqttHost", QStringLiteral("Broker"), &TMqttPort::Host);
    addPortNumber(*page, "EditMqttPort", &TMqttPort::Port);
    addText(*page, "EditMqttClientId", QStringLiteral("Client-ID"), &TMqttPort::ClientId);
    addText(*page, "EditMqttTopic", QStringLiteral("Themenfilter"), &TMqttPort::Topic);
    addText(*page, "EditMqttPublish", QStringLiteral("Sendethema"), &TMqttPort::PublishTopic);
    addText(*page, "EditMqttUser", QStringLiteral("Benutzer"), &TMqttPort::User);
    // The password field shows the stored password and keeps what is typed in the user's
    // settings and in the port's memory, never in the project.
    QLineEdit* password = page->AddText(
        "EditMqttPassword", QStringLiteral("Passwort"),
        [page] {
            TMqttPort* port = portOf<TMqttPort>(*page);
            // Reads the password from the user's settings rather than from port->Password, so the
            // field shows what the settings hold for this host, port and user.
            return port ? StoredMqttPassword(*port).toStdString() : std::string();
        },
        [page](const std::string& value) {
            if (TMqttPort* port = portOf<TMqttPort>(*page)) {
                port->Password = value;
                // An empty value removes the stored password; StoreMqttPassword keeps no empty
                // entries.
                StoreMqttPassword(*port, fromStd(value));
            }
        });
    password->setEchoMode(QLineEdit::Password);
    // The flag's getter answers false when the page has no MQTT port.
    page->AddFlag(
        "CheckMqttTls", QStringLiteral("TLS verwenden"),
        [page] {
            TMqttPort* port = portOf<TMqttPort>(*page);
            return port && port->UseTls;
        },
        [page](bool on) {
            if (TMqttPort* port = portOf<TMqttPort>(*page))
                port->UseTls = on;
        });
    addText(*page, "EditMqttCaFile", QStringLiteral("CA-Datei"), &TMqttPort::CaFile);
    return page;
}

// The page of a network kind, made with the first box of any network kind: the sheet's pages
// are numbered by kind, so the three join in kind order after the sheet's own.
TNetworkPortPage* pageOf(TInterfaceSheet& sheet, int32_t kind) {
    // The three pages are added only while the stack holds fewer than kPortMqtt pages; later calls
    // find them and build nothing.
    QStackedWidget& pages = *sheet.Notebook1;
    if (pages.count() < kPortMqtt) {
        for (TNetworkPortPage* page : {buildTcpClientPage(), buildTcpServerPage(), buildMqttPage()}) {
            // Forwards to the sheet's Changed at call time, so a handler set on the sheet after
            // the pages were built is still reached.
            page->Changed = [&sheet] {
                if (sheet.Changed)
                    sheet.Changed();
            };
            pages.addWidget(page);
        }
    }
    // Pages are looked up at index kind - 1; the cast gives null if the widget there is not a
    // network page.
    return dynamic_cast<TNetworkPortPage*>(pages.widget(kind - 1));
}

} // namespace

// A port that is none of the three kinds gives a null box.
std::unique_ptr<TPortBox> MakeNetworkPortBox(TInterfaceSheet& sheet, TSGPort& port) {
    if (auto* client = dynamic_cast<TTcpClientPort*>(&port))
        return std::make_unique<TPBTcpClient>(sheet, *client);
    if (auto* server = dynamic_cast<TTcpServerPort*>(&port))
        return std::make_unique<TPBTcpServer>(sheet, *server);
    if (auto* mqtt = dynamic_cast<TMqttPort*>(&port))
        return std::make_unique<TPBMqtt>(sheet, *mqtt);
    return nullptr;
}

// Example: host "broker", port "1883", user "u1" give the endpoint "broker:1883|u1", which
// percent-encodes to "MqttPasswords/broker%3A1883%7Cu1". The encoding keeps a '/' in any part from
// splitting the key. Changing host, port or user changes the key, so the stored password no longer
// matches.
QString MqttPasswordKey(const TMqttPort& port) {
    const QString endpoint =
        fromStd(port.Host) + QLatin1Char(':') + fromStd(port.Port) + QLatin1Char('|') + fromStd(port.User);
    return QString::fromLatin1(kPasswordGroup) + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(endpoint));
}

QString StoredMqttPassword(const TMqttPort& port) {
    // Opened read-only; a missing key reads as an empty string.
    const QSettings settings(TMainForm::SettingsOrganization(), TMainForm::SettingsApplication());
    return settings.value(MqttPasswordKey(port)).toString();
}

void StoreMqttPassword(const TMqttPort& port, const QString& password) {
    QSettings settings(TMainForm::SettingsOrganization(), TMainForm::SettingsApplication());
    // An empty password removes the entry instead of storing an empty value.
    if (password.isEmpty())
        settings.remove(MqttPasswordKey(port));
    else
        settings.setValue(MqttPasswordKey(port), password);
}

TNetworkPortBox::TNetworkPortBox(TInterfaceSheet& sheet, TSGPort& port, int32_t kind, const QString& title)
    : TPortBox(sheet, port, kind, title, QStringLiteral("44x12_TCP")), FSheet(sheet) {
    // Called only for its side effect of building the pages; the returned page is not used here.
    pageOf(sheet, kind);
}

// The base class handles the press first; the page is filled only if this box ended up selected.
void TNetworkPortBox::mousePressEvent(QMouseEvent* event) {
    TPortBox::mousePressEvent(event);
    if (FSheet.SelectedBox() != this)
        return;
    if (TNetworkPortPage* page = pageOf(FSheet, Kind))
        page->Fill(*this);
}

TPBTcpClient::TPBTcpClient(TInterfaceSheet& sheet, TTcpClientPort& port)
    : TNetworkPortBox(sheet, port, kPortTcpClient, QStringLiteral("TCP-Verbindung")), FClientPort(port) {}

QString TPBTcpClient::InfoText() const {
    return fromStd(FClientPort.Host) + QStringLiteral(" | ") + fromStd(FClientPort.Port) +
           QStringLiteral(" |");
}

TPBTcpServer::TPBTcpServer(TInterfaceSheet& sheet, TTcpServerPort& port)
    : TNetworkPortBox(sheet, port, kPortTcpServer, QStringLiteral("TCP-Server")), FServerPort(port) {
    // Polls the connection count every kCountIntervalMs and redraws only when it differs from the
    // count last shown.
    FCountTimer = new QTimer(this);
    FCountTimer->setInterval(kCountIntervalMs);
    connect(FCountTimer, &QTimer::timeout, this, [this] {
        // Port is checked because the box can outlive its port.
        if (Port && FServerPort.ConnectionCount() != FShownCount)
            UpdateView();
    });
    FCountTimer->start();
}

QString TPBTcpServer::InfoText() const {
    // The count is recorded as it is shown, which is why FShownCount is mutable in a const method.
    FShownCount = FServerPort.ConnectionCount();
    return fromStd(FServerPort.IP) + QStringLiteral(" | ") + fromStd(FServerPort.Port) +
           QStringLiteral(" | ") + QString::number(FShownCount) + QStringLiteral(" verbunden |");
}

TPBMqtt::TPBMqtt(TInterfaceSheet& sheet, TMqttPort& port)
    : TNetworkPortBox(sheet, port, kPortMqtt, QStringLiteral("MQTT")), FMqttPort(port) {
    // Captures the port by reference and reads the settings at each call, so a password stored
    // later is still picked up.
    port.PasswordSource = [&port] { return StoredMqttPassword(port).toStdString(); };
}

QString TPBMqtt::InfoText() const {
    return fromStd(FMqttPort.Host) + QStringLiteral(" | ") + fromStd(FMqttPort.Port) + QStringLiteral(" | ") +
           fromStd(FMqttPort.Topic) + QStringLiteral(" |");
}
