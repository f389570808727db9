#include "ui/InterfaceSheet.h"

#include "core/Conversions.h"
#include "instruments/Pictures.h"
#include "ports/ComPort.h"
#include "ports/PortList.h"
#include "ports/SerialLine.h"
#include "ports/UdpPort.h"
#include "ui/NetworkPortBoxes.h"
#include "ui/Refusal.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

const QColor kSheetColor(236, 234, 210);
const QColor kColumnColor(255, 255, 255);
const QColor kBoxColor(222, 222, 222);
const QColor kSelectedColor(196, 222, 225);
const QColor kGroupColor(196, 222, 225);
const QColor kLineColor(128, 128, 128);

constexpr int kMargin = 16;
constexpr int kColumnWidth = 352;
const QRect kNotebookRect(376, 16, 514, 320);
constexpr int kPictureLeft = 5;
constexpr int kPictureTop = 20;
constexpr int kLabelLeft = 55;
constexpr int kTitleTop = 5;
constexpr int kInfoTop = 30;

// The parity letters in the order of the parity list.
constexpr std::array<char, 5> kParityLetters = {'N', 'E', 'O', 'M', 'S'};

void setBackground(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QFrame* makeLine(QWidget* parent, const QRect& rect) {
    auto* line = new QFrame(parent);
    line->setGeometry(rect);
    setBackground(line, kLineColor);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    return line;
}

QComboBox* makeCombo(QWidget* parent, const char* name, const QStringList& items, bool editable) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    combo->setEditable(editable);
    // Typed texts stay texts of the port; the list keeps its fixed items.
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

// Shows a text in an editable list; when the list holds it, that item becomes the current one,
// so that the list opens on it.
void showInCombo(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    if (index >= 0) {
        combo->setCurrentIndex(index);
        return;
    }
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

// An area that reports clicks on its own empty part (not those that its children pass on)
// and changes of its size.
class TClickArea final : public QWidget {
public:
    using QWidget::QWidget;

    std::function<void()> OnClick;
    std::function<void()> OnResize;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || childAt(event->position().toPoint()) != nullptr) {
            event->ignore();
            return;
        }
        event->accept();
        if (OnClick)
            OnClick();
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (OnResize)
            OnResize();
    }
};

// A settings group: a coloured panel with a grey line at its top and bottom, a bold heading
// and a form for the labelled controls below it.
QFormLayout* makeGroup(QWidget* page, const QString& heading, const QRect& rect) {
    auto* panel = new QFrame(page);
    panel->setGeometry(rect);
    setBackground(panel, kGroupColor);
    makeLine(panel, QRect(0, 0, rect.width(), 1));
    makeLine(panel, QRect(0, rect.height() - 1, rect.width(), 1));

    auto* title = new QLabel(heading, panel);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    title->move(8, 6);
    title->adjustSize();

    auto* content = new QWidget(panel);
    content->setGeometry(8, 30, rect.width() - 16, rect.height() - 38);
    auto* form = new QFormLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    return form;
}

QString toQString(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Port boxes

TPortBox::TPortBox(TInterfaceSheet& sheet, TSGPort& port, int32_t kind, const QString& title,
                   const QString& pictureName)
    : QFrame(sheet.FColumn), Kind(kind), Port(&port), FSheet(&sheet) {
    setFrameShape(QFrame::NoFrame);
    setBackground(this, kBoxColor);
    setFocusPolicy(Qt::ClickFocus);
    resize(sheet.FColumn->width(), kHeight);

    Icon = new QLabel(this);
    Icon->setPixmap(Picture(pictureName));
    Icon->setGeometry(kPictureLeft, kPictureTop, 44, 12);
    TitleLabel = new QLabel(title, this);
    TitleLabel->move(kLabelLeft, kTitleTop);
    TitleLabel->adjustSize();
    InfoLabel = new QLabel(this);
    InfoLabel->move(kLabelLeft, kInfoTop);
    // A click on the picture or a label is a click on the box.
    for (QWidget* child :
         {static_cast<QWidget*>(Icon), static_cast<QWidget*>(TitleLabel), static_cast<QWidget*>(InfoLabel)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    sheet.FPortBoxList.append(this);
}

TPortBox::~TPortBox() {
    if (FSheet)
        FSheet->forgetBox(this);
}

void TPortBox::UpdateView() {
    if (!Port)
        return;
    InfoLabel->setText(InfoText());
    InfoLabel->adjustSize();
}

void TPortBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !FSheet) {
        QFrame::mousePressEvent(event);
        return;
    }
    event->accept();
    FSheet->SelectBox(this);
}

void TPortBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Delete || !FSheet) {
        QFrame::keyPressEvent(event);
        return;
    }
    event->accept();
    FSheet->RemoveSelectedPort();
}

TPBCom::TPBCom(TInterfaceSheet& sheet, TComPort& port)
    : TPortBox(sheet, port, kPortCom, QStringLiteral("Serielle Schnittstelle"), QStringLiteral("44x12_COM")),
      FComPort(port) {}

QString TPBCom::InfoText() const {
    return toQString(FComPort.PortName) + QStringLiteral(" | ") + QString::number(FComPort.BaudRate) +
           QStringLiteral(" |");
}

TPBUdpRecv::TPBUdpRecv(TInterfaceSheet& sheet, TUDPRecv& port)
    : TPortBox(sheet, port, kPortUdpRecv, QString::fromUtf8("IP/UDP Socket für Empfang"),
               QStringLiteral("44x12_UdpRecv")),
      FRecvPort(port) {}

QString TPBUdpRecv::InfoText() const {
    return toQString(FRecvPort.IP) + QStringLiteral(" | ") + toQString(FRecvPort.Port) + QStringLiteral(" |");
}

TPBUdpSend::TPBUdpSend(TInterfaceSheet& sheet, TUDPSend& port)
    : TPortBox(sheet, port, kPortUdpSend, QStringLiteral("IP/UDP Socket zum Senden"),
               QStringLiteral("44x12_UdpSend")),
      FSendPort(port) {}

QString TPBUdpSend::InfoText() const {
    return toQString(FSendPort.IP) + QStringLiteral(" | ") + toQString(FSendPort.Port) + QStringLiteral(" |");
}

// ---------------------------------------------------------------------------------------------
// The sheet

TInterfaceSheet::TInterfaceSheet(TPortList& ports, QWidget* parent)
    : QWidget(parent), ListPorts(ListSerialPorts), FPorts(ports) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    Background = new QScrollArea(this);
    Background->setObjectName(QStringLiteral("Background"));
    Background->setFrameShape(QFrame::NoFrame);
    Background->setWidgetResizable(true);
    layout->addWidget(Background);

    auto* area = new TClickArea;
    setBackground(area, kSheetColor);
    area->setFocusPolicy(Qt::ClickFocus);
    // Scrolls only when the settings pages would be cut: at the window's designed size the
    // sheet is 343 pixels high, so no margin is kept below them.
    area->setMinimumSize(kNotebookRect.right() + 1 + kMargin, kNotebookRect.bottom() + 1);
    area->OnClick = [this] { Deselect(); };
    Background->setWidget(area);

    PanelPB = new QFrame(area);
    PanelPB->setObjectName(QStringLiteral("PanelPB"));
    auto* panelLayout = new QVBoxLayout(PanelPB);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // The column reaches down to the bottom of the sheet.
    area->OnResize = [this, area] {
        PanelPB->setGeometry(kMargin, kMargin, kColumnWidth, std::max(0, area->height() - kMargin));
    };

    ScrollBoxPB = new QScrollArea(PanelPB);
    ScrollBoxPB->setObjectName(QStringLiteral("ScrollBoxPB"));
    ScrollBoxPB->setWidgetResizable(true);
    ScrollBoxPB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelLayout->addWidget(ScrollBoxPB);

    auto* column = new TClickArea;
    setBackground(column, kColumnColor);
    column->setFocusPolicy(Qt::ClickFocus);
    column->OnClick = [this] { Deselect(); };
    column->OnResize = [this] { fitColumnWidth(); };
    ScrollBoxPB->setWidget(column);
    FColumn = column;

    Frame = makeLine(FColumn, QRect(0, 1, kColumnWidth, 1));
    Frame->setObjectName(QStringLiteral("Frame"));

    Notebook1 = new QStackedWidget(area);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    Notebook1->setGeometry(kNotebookRect);
    buildComPage();
    buildUdpRecvPage();
    buildUdpSendPage();
    Notebook1->hide();

    Relayout();
}

TInterfaceSheet::~TInterfaceSheet() {
    // The boxes belong to their ports but live in this sheet: they go with it, and their ports
    // are left without a box rather than with a dangling one.
    const QList<TPortBox*> boxes = FPortBoxList;
    for (TPortBox* box : boxes)
        if (box->Port && box->Port->Box.get() == static_cast<TPortBoxLink*>(box))
            box->Port->Box.reset();
}

void TInterfaceSheet::buildComPage() {
    PageComPort = new QWidget;
    PageComPort->setObjectName(QStringLiteral("PageComPort"));
    Notebook1->addWidget(PageComPort);

    const QStringList baudRates = {"300",   "600",   "1200",  "2400",   "4800",   "7200",   "9600",  "14400",
                                   "19200", "38400", "57600", "115200", "230400", "460800", "921600"};
    const QStringList parities = {QStringLiteral("Keine"), QStringLiteral("Gerade"),
                                  QStringLiteral("Ungerade"), QStringLiteral("Markierung"),
                                  QStringLiteral("Leerzeichen")};

    QFormLayout* serial =
        makeGroup(PageComPort, QStringLiteral("Serielle Schnittstelle"), QRect(0, 0, 250, 200));
    QWidget* serialArea = serial->parentWidget();
    ComboBoxPort = makeCombo(serialArea, "ComboBoxPort", UsualPortNames(), true);
    ComboBoxPort->setEditText(ComboBoxPort->itemText(0));
    ComboBoxBaudrate = makeCombo(serialArea, "ComboBoxBaudrate", baudRates, true);
    ComboBoxBaudrate->setEditText(QStringLiteral("115200"));
    ComboBoxDatenbit = makeCombo(serialArea, "ComboBoxDatenbit", {"7", "8"}, false);
    ComboBoxDatenbit->setCurrentIndex(1);
    ComboBoxParity = makeCombo(serialArea, "ComboBoxParity", parities, false);
    ComboBoxParity->setCurrentIndex(0);
    ComboBoxStoppbit = makeCombo(serialArea, "ComboBoxStoppbit", {"1", "2"}, false);
    ComboBoxStoppbit->setCurrentIndex(0);
    serial->addRow(QStringLiteral("Port"), ComboBoxPort);
    serial->addRow(QStringLiteral("Baudrate"), ComboBoxBaudrate);
    BaudrateReport = addReportLine(*serial);
    serial->addRow(QStringLiteral("Datenbit"), ComboBoxDatenbit);
    serial->addRow(QString::fromUtf8("Parität"), ComboBoxParity);
    serial->addRow(QStringLiteral("Stoppbit"), ComboBoxStoppbit);

    QFormLayout* present =
        makeGroup(PageComPort, QString::fromUtf8("Verfügbare Schnittstellen"), QRect(262, 0, 252, 200));
    QWidget* presentArea = present->parentWidget();
    Memo1 = new QPlainTextEdit(QStringLiteral("-"), presentArea);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    ButtonRefresh = new QPushButton(QStringLiteral("Aktualisieren"), presentArea);
    ButtonRefresh->setObjectName(QStringLiteral("ButtonRefresh"));
    present->addRow(Memo1);
    present->addRow(ButtonRefresh);

    for (QComboBox* combo : {ComboBoxPort, ComboBoxBaudrate}) {
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, &TInterfaceSheet::ComboBoxEditingDone);
        connect(combo, &QComboBox::activated, this, &TInterfaceSheet::ComboBoxEditingDone);
    }
    for (QComboBox* combo : {ComboBoxDatenbit, ComboBoxParity, ComboBoxStoppbit})
        connect(combo, &QComboBox::currentIndexChanged, this, &TInterfaceSheet::ComboBoxEditingDone);
    connect(ButtonRefresh, &QPushButton::clicked, this, &TInterfaceSheet::ButtonRefreshClick);
    // The list takes a typed rate that it holds as its item before it says editing is done.
    connect(ComboBoxBaudrate->lineEdit(), &QLineEdit::textEdited, this, [this] { FBaudRateTyped = true; });
}

void TInterfaceSheet::buildUdpRecvPage() {
    PageUDPRecv = new QWidget;
    PageUDPRecv->setObjectName(QStringLiteral("PageUDPRecv"));
    Notebook1->addWidget(PageUDPRecv);

    QFormLayout* group =
        makeGroup(PageUDPRecv, QString::fromUtf8("UDP Socket für Empfang"), QRect(0, 0, 250, 110));
    ComboBoxUdpRecvIP = makeCombo(group->parentWidget(), "ComboBoxUdpRecvIP", {}, true);
    ComboBoxUdpRecvIP->setEditText(QStringLiteral("192.168.2.8"));
    EditUDPRecvPort = new QLineEdit(QStringLiteral("15005"), group->parentWidget());
    EditUDPRecvPort->setObjectName(QStringLiteral("EditUDPRecvPort"));
    group->addRow(QStringLiteral("IP-Adresse"), ComboBoxUdpRecvIP);
    group->addRow(QStringLiteral("Port"), EditUDPRecvPort);
    UDPRecvPortReport = addReportLine(*group);

    connect(ComboBoxUdpRecvIP->lineEdit(), &QLineEdit::editingFinished, this,
            &TInterfaceSheet::ParamsUDPRecvEditingDone);
    connect(ComboBoxUdpRecvIP, &QComboBox::activated, this, &TInterfaceSheet::ParamsUDPRecvEditingDone);
    connect(EditUDPRecvPort, &QLineEdit::editingFinished, this, &TInterfaceSheet::ParamsUDPRecvEditingDone);
}

void TInterfaceSheet::buildUdpSendPage() {
    PageUDPSend = new QWidget;
    PageUDPSend->setObjectName(QStringLiteral("PageUDPSend"));
    Notebook1->addWidget(PageUDPSend);

    QFormLayout* group =
        makeGroup(PageUDPSend, QStringLiteral("UDP Socket zum Senden"), QRect(0, 0, 250, 110));
    ComboBoxUdpSendIP = makeCombo(group->parentWidget(), "ComboBoxUdpSendIP", {}, true);
    ComboBoxUdpSendIP->setEditText(QStringLiteral("192.168.2.7"));
    EditUDPSendPort = new QLineEdit(QStringLiteral("15005"), group->parentWidget());
    EditUDPSendPort->setObjectName(QStringLiteral("EditUDPSendPort"));
    group->addRow(QStringLiteral("IP-Adresse"), ComboBoxUdpSendIP);
    group->addRow(QStringLiteral("Port"), EditUDPSendPort);
    UDPSendPortReport = addReportLine(*group);

    connect(ComboBoxUdpSendIP->lineEdit(), &QLineEdit::editingFinished, this,
            &TInterfaceSheet::ParamsUdpSendEditingDone);
    connect(ComboBoxUdpSendIP, &QComboBox::activated, this, &TInterfaceSheet::ParamsUdpSendEditingDone);
    connect(EditUDPSendPort, &QLineEdit::editingFinished, this, &TInterfaceSheet::ParamsUdpSendEditingDone);
}

std::unique_ptr<TPortBoxLink> TInterfaceSheet::MakeBox(TSGPort& port) {
    std::unique_ptr<TPortBox> box;
    if (auto* com = dynamic_cast<TComPort*>(&port))
        box = std::make_unique<TPBCom>(*this, *com);
    if (auto* recv = dynamic_cast<TUDPRecv*>(&port))
        box = std::make_unique<TPBUdpRecv>(*this, *recv);
    if (auto* send = dynamic_cast<TUDPSend*>(&port))
        box = std::make_unique<TPBUdpSend>(*this, *send);
    if (!box)
        box = MakeNetworkPortBox(*this, port);
    if (!box)
        return nullptr;
    Relayout();
    box->UpdateView();
    box->show();
    changed();
    return box;
}

void TInterfaceSheet::UpdateView() {
    for (TPortBox* box : FPortBoxList)
        box->UpdateView();
}

void TInterfaceSheet::SelectBox(TPortBox* box) {
    if (!box) {
        Deselect();
        return;
    }
    finishPendingEdit();
    const bool another = box != FSelectedBox;
    if (FSelectedBox)
        setBackground(FSelectedBox, kBoxColor);
    FSelectedBox = box;
    setBackground(box, kSelectedColor);
    box->setFocus(Qt::MouseFocusReason);

    FFilling = true;
    // What was refused for the port shown before is no news for another one.
    for (QLabel* report : {BaudrateReport, UDPRecvPortReport, UDPSendPortReport})
        if (another)
            ShowReport(*report, nullptr, QString());
    if (auto* com = dynamic_cast<TPBCom*>(box))
        fillComPage(com->ComPort());
    if (auto* recv = dynamic_cast<TPBUdpRecv*>(box))
        fillUdpRecvPage(recv->RecvPort());
    if (auto* send = dynamic_cast<TPBUdpSend*>(box))
        fillUdpSendPage(send->SendPort());
    FFilling = false;
    Notebook1->setCurrentIndex(box->Kind - 1);
    Notebook1->show();
}

void TInterfaceSheet::Deselect() {
    finishPendingEdit();
    if (FSelectedBox)
        setBackground(FSelectedBox, kBoxColor);
    FSelectedBox = nullptr;
    HideSettings();
}

void TInterfaceSheet::RemoveSelectedPort() {
    TPortBox* box = FSelectedBox;
    if (!box || !box->Port)
        return;
    HideSettings();
    FSelectedBox = nullptr;
    TSGPort* port = box->Port;
    // The box may be the one whose key press got us here: it leaves the sheet now and is
    // freed once that event is over.
    std::unique_ptr<TPortBoxLink> link = std::move(port->Box);
    forgetBox(box);
    box->FSheet = nullptr;
    box->Port = nullptr;
    box->hide();
    FPorts.Remove(port);
    box->deleteLater();
    (void)link.release();
    Relayout();
}

void TInterfaceSheet::Relayout() {
    const int width = FColumn->width();
    int top = 1;
    int bottom = 1;
    for (TPortBox* box : FPortBoxList) {
        box->setGeometry(0, top, width, TPortBox::kHeight);
        bottom = top + TPortBox::kHeight;
        top = bottom + 1;
    }
    Frame->setGeometry(0, bottom, width, 1);
    FColumn->setMinimumHeight(bottom + 1);
}

QStringList TInterfaceSheet::UsualPortNames() {
    QStringList names;
    for (int i = 0; i < 10; ++i)
        names << QStringLiteral("/dev/ttyUSB%1").arg(i);
    for (int i = 0; i < 10; ++i)
        names << QStringLiteral("/dev/ttyACM%1").arg(i);
    return names;
}

void TInterfaceSheet::UpdatePorts() {
    const std::vector<std::string> names = ListPorts ? ListPorts() : std::vector<std::string>();
    QStringList present;
    const size_t shown = std::min(names.size(), static_cast<size_t>(kMaxListedPorts));
    for (size_t i = 0; i < shown; ++i)
        present << toQString(names[i]);
    Memo1->setPlainText(present.isEmpty() ? QString::fromUtf8("Keine Schnittstellen verfügbar")
                                          : present.join(QLatin1Char('\n')));

    // The port list offers the present ports first, then the usual names; typed names stay
    // possible (a pseudo-terminal, for one).
    QStringList offered = present;
    for (const QString& name : UsualPortNames())
        if (!offered.contains(name))
            offered << name;
    const QString text = ComboBoxPort->currentText();
    const bool filling = FFilling;
    FFilling = true;
    ComboBoxPort->clear();
    ComboBoxPort->addItems(offered);
    showInCombo(ComboBoxPort, text);
    FFilling = filling;
}

void TInterfaceSheet::HideSettings() {
    Notebook1->hide();
}

void TInterfaceSheet::RemoveAll() {
    HideSettings();
    if (FSelectedBox)
        setBackground(FSelectedBox, kBoxColor);
    FSelectedBox = nullptr;
    FPorts.RemoveAll();
    Relayout();
}

void TInterfaceSheet::ComboBoxEditingDone() {
    auto* box = dynamic_cast<TPBCom*>(FSelectedBox);
    if (FFilling || !box || !box->Port)
        return;
    TComPort& port = box->ComPort();
    port.SetPortName(ComboBoxPort->currentText().toStdString());

    // A baud rate is a positive number; anything else is refused where it was typed, saying why.
    // The field shows the stored rate either way.
    const TTypedNumber<int32_t> baudRate =
        ReadTypedInt(ComboBoxBaudrate->currentText().trimmed(), kBaudRateBounds);
    if (baudRate.Taken())
        port.SetBaudRate(baudRate.Value);
    if (FBaudRateTyped)
        ShowReport(*BaudrateReport, nullptr, baudRate.Refusal);
    FBaudRateTyped = false;
    const QString shownRate = QString::number(port.BaudRate);
    if (ComboBoxBaudrate->currentText() != shownRate)
        ComboBoxBaudrate->setEditText(shownRate);

    const int dataBits = ComboBoxDatenbit->currentIndex();
    if (dataBits >= 0)
        port.SetDataBits(dataBits == 0 ? 7 : 8);
    const int parity = ComboBoxParity->currentIndex();
    if (parity >= 0 && parity < static_cast<int>(kParityLetters.size()))
        port.SetParity(std::string(1, kParityLetters[static_cast<size_t>(parity)]));
    const int stopBits = ComboBoxStoppbit->currentIndex();
    if (stopBits >= 0)
        port.SetStopBits(stopBits == 0 ? TSerialLine::kStopBitsOne : TSerialLine::kStopBitsTwo);

    // A typed text that the lists hold becomes their current item, so they open on it.
    const bool filling = FFilling;
    FFilling = true;
    showInCombo(ComboBoxPort, ComboBoxPort->currentText());
    showInCombo(ComboBoxBaudrate, ComboBoxBaudrate->currentText());
    FFilling = filling;
    box->UpdateView();
    changed();
}

void TInterfaceSheet::ParamsUDPRecvEditingDone() {
    auto* box = dynamic_cast<TPBUdpRecv*>(FSelectedBox);
    if (FFilling || !box || !box->Port)
        return;
    box->RecvPort().SetIP(ComboBoxUdpRecvIP->currentText().toStdString());
    box->RecvPort().SetPort(takePortNumber(*EditUDPRecvPort, *UDPRecvPortReport, box->RecvPort().Port));
    box->UpdateView();
    changed();
}

void TInterfaceSheet::ParamsUdpSendEditingDone() {
    auto* box = dynamic_cast<TPBUdpSend*>(FSelectedBox);
    if (FFilling || !box || !box->Port)
        return;
    box->SendPort().SetIP(ComboBoxUdpSendIP->currentText().toStdString());
    box->SendPort().SetPort(takePortNumber(*EditUDPSendPort, *UDPSendPortReport, box->SendPort().Port));
    box->UpdateView();
    changed();
}

std::string TInterfaceSheet::takePortNumber(QLineEdit& edit, QLabel& report, const std::string& stored) {
    // A UDP port is a number from 1 to 65535; anything else is refused where it was typed. The
    // field shows the port taken either way. The port keeps the digits as typed ("015005").
    const QString typed = edit.text().trimmed();
    const TTypedNumber<int32_t> number = ReadTypedInt(typed, kUdpPortBounds);
    const std::string taken = number.Taken() ? typed.toStdString() : stored;
    // Only what was typed since the field was last shown is news: leaving the field after a
    // refusal keeps the report.
    if (edit.isModified())
        ShowReport(report, nullptr, number.Refusal);
    if (edit.text() != toQString(taken))
        edit.setText(toQString(taken));
    edit.setModified(false);
    return taken;
}

QLabel* TInterfaceSheet::addReportLine(QFormLayout& form) {
    QLabel* line = MakeReportLine(form.parentWidget());
    // As high as its text, shown or not, so that the rows below do not move when it speaks.
    line->setFixedHeight(line->fontMetrics().height());
    form.addRow(QString(), line);
    return line;
}

void TInterfaceSheet::ApplyPendingEdit() {
    // The window's focus field, also while the window is inactive.
    QWidget* focus = window()->focusWidget();
    if (!FSelectedBox || Notebook1->isHidden() || !focus || !Notebook1->isAncestorOf(focus))
        return;
    if (dynamic_cast<TPBCom*>(FSelectedBox))
        ComboBoxEditingDone();
    if (dynamic_cast<TPBUdpRecv*>(FSelectedBox))
        ParamsUDPRecvEditingDone();
    if (dynamic_cast<TPBUdpSend*>(FSelectedBox))
        ParamsUdpSendEditingDone();
}

void TInterfaceSheet::changed() const {
    if (Changed)
        Changed();
}

void TInterfaceSheet::ButtonRefreshClick() {
    UpdatePorts();
}

void TInterfaceSheet::fillComPage(const TComPort& port) {
    showInCombo(ComboBoxPort, toQString(port.PortName));
    showInCombo(ComboBoxBaudrate, QString::number(port.BaudRate));
    if (port.DataBits == 7 || port.DataBits == 8)
        ComboBoxDatenbit->setCurrentIndex(port.DataBits == 7 ? 0 : 1);
    const auto* letter = std::find(kParityLetters.begin(), kParityLetters.end(), port.Parity);
    if (letter != kParityLetters.end())
        ComboBoxParity->setCurrentIndex(static_cast<int>(letter - kParityLetters.begin()));
    if (port.StopBits == TSerialLine::kStopBitsOne)
        ComboBoxStoppbit->setCurrentIndex(0);
    if (port.StopBits == TSerialLine::kStopBitsTwo)
        ComboBoxStoppbit->setCurrentIndex(1);
}

void TInterfaceSheet::fillUdpRecvPage(const TUDPRecv& port) {
    ComboBoxUdpRecvIP->setEditText(toQString(port.IP));
    EditUDPRecvPort->setText(toQString(port.Port));
}

void TInterfaceSheet::fillUdpSendPage(const TUDPSend& port) {
    ComboBoxUdpSendIP->setEditText(toQString(port.IP));
    EditUDPSendPort->setText(toQString(port.Port));
}

void TInterfaceSheet::fitColumnWidth() {
    const int width = FColumn->width();
    for (TPortBox* box : FPortBoxList)
        box->resize(width, box->height());
    Frame->resize(width, Frame->height());
}

void TInterfaceSheet::finishPendingEdit() {
    QWidget* focus = QApplication::focusWidget();
    if (focus && Notebook1->isAncestorOf(focus))
        FColumn->setFocus(Qt::OtherFocusReason);
}

void TInterfaceSheet::forgetBox(TPortBox* box) {
    FPortBoxList.removeAll(box);
    changed();
    if (FSelectedBox != box)
        return;
    FSelectedBox = nullptr;
    HideSettings();
}
