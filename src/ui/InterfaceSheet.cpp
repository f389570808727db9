#include "ui/InterfaceSheet.h"

#include "core/Terminal.h"

#include "core/Conversions.h"
#include "instruments/Pictures.h"
#include "instruments/Texts.h"
#include "ports/PortChannels.h"
#include "ports/PortList.h"
#include "ports/SerialLine.h"
#include "project/PortKind.h"
#include "project/PortSections.h"
#include "ui/RawDataView.h"
#include "ui/Refusal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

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
constexpr int kInfoTop = 24;
constexpr int kStateTop = 43;
constexpr int kNoteTop = 62;
constexpr int kLineHeight = 17;
// The box's own buttons: connect or disconnect it, its raw data.
constexpr int kBoxButtonWidth = 80;
constexpr int kBoxButtonHeight = 20;
constexpr int kBoxRight = 5;
const QColor kStateConnected(0, 120, 0);
const QColor kStateOpening(150, 110, 0);
const QColor kStateFailed(190, 0, 0);
const QColor kStateClosed(90, 90, 90);

void setBackground(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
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
// The fields of the settings pages

// One field of a page: shows its setting of a port and applies what was typed to it. It
// remembers what it last showed, so that a refresh can tell whether the user is at it.
class TInterfaceSheet::TField {
public:
    explicit TField(QWidget& widget) : FWidget(widget) {}
    virtual ~TField() = default;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    // Shows the port's setting, whatever the field held.
    void Show(const TSGPort& port) {
        Fill(port);
        FShown = Shown();
        Describe(port);
    }
    // Shows the port's setting unless the field is being edited; what the row only tells about
    // the port follows it either way.
    void Refresh(const TSGPort& port) {
        if (Edited()) {
            Describe(port);
            return;
        }
        Show(port);
    }
    // Whether the user is at the field: it has the window's focus (also while the window is
    // inactive), or it holds something other than it last showed (typed, pasted or dropped in,
    // and not applied yet).
    bool Edited() const {
        const QWidget* focus = FWidget.window()->focusWidget();
        if (focus && (focus == &FWidget || FWidget.isAncestorOf(focus)))
            return true;
        return Shown() != FShown;
    }

    virtual void Apply(TSGPort& port) = 0;
    // Forgets why a typed value was refused (another port is shown now).
    virtual void ClearReport() {}

protected:
    // Puts the port's setting into the field.
    virtual void Fill(const TSGPort& port) = 0;
    // What the field shows now, as a text to compare.
    virtual QString Shown() const = 0;
    // Shows what the row tells about the port beside the field; nothing to type there.
    virtual void Describe(const TSGPort& /*port*/) {}

private:
    QWidget& FWidget;
    QString FShown;
};

namespace {

// A report line in the field column of a form, under the field just added, as high as its
// text shown or not, so that the rows below do not move when it speaks.
QLabel* addReportLine(QFormLayout& form, const char* name) {
    QLabel* line = MakeReportLine(form.parentWidget());
    line->setObjectName(QString::fromLatin1(name));
    line->setFixedHeight(line->fontMetrics().height());
    form.addRow(QString(), line);
    return line;
}

template <class T> T get(const TSetting<T>& setting, const TSGPort& port) {
    T value{};
    setting.Accessor()->Get(port, value);
    return value;
}

template <class T> void set(const TSetting<T>& setting, TSGPort& port, const T& value) {
    setting.Accessor()->Set(port, value);
}

// A text typed or picked in an editable list (a device, an address).
class TTextListField final : public TInterfaceSheet::TField {
public:
    TTextListField(QComboBox& combo, const TSetting<std::string>& setting)
        : TField(combo), FCombo(combo), FSetting(setting) {}
    void Apply(TSGPort& port) override {
        set(FSetting, port, FCombo.currentText().toStdString());
        // A typed text that the list holds becomes its current item, so it opens on it.
        showInCombo(&FCombo, FCombo.currentText());
    }

protected:
    void Fill(const TSGPort& port) override { showInCombo(&FCombo, toQString(get(FSetting, port))); }
    QString Shown() const override { return FCombo.currentText(); }

private:
    QComboBox& FCombo;
    const TSetting<std::string>& FSetting;
};

// A number typed or picked in an editable list; a typed one outside its bounds is refused.
class TNumberListField final : public TInterfaceSheet::TField {
public:
    TNumberListField(QComboBox& combo, QLabel& report, TBounds<int32_t> bounds,
                     const TSetting<int32_t>& setting)
        : TField(combo), FCombo(combo), FReport(report), FBounds(bounds), FSetting(setting) {
        // The list takes a typed number that it holds as its item before it says editing is done.
        QObject::connect(FCombo.lineEdit(), &QLineEdit::textEdited, &FCombo, [this] { FTyped = true; });
    }
    void Apply(TSGPort& port) override {
        // The field shows the stored number either way; only what was typed since it was last
        // judged is news for the report.
        const TTypedNumber<int32_t> number = ReadTypedInt(FCombo.currentText().trimmed(), FBounds);
        if (number.Taken())
            set(FSetting, port, number.Value);
        if (FTyped)
            ShowReport(FReport, nullptr, number.Refusal);
        FTyped = false;
        const QString shown = QString::number(get(FSetting, port));
        if (FCombo.currentText() != shown)
            FCombo.setEditText(shown);
        showInCombo(&FCombo, shown);
    }
    void ClearReport() override { ShowReport(FReport, nullptr, QString()); }

protected:
    void Fill(const TSGPort& port) override { showInCombo(&FCombo, QString::number(get(FSetting, port))); }
    QString Shown() const override { return FCombo.currentText(); }

private:
    QComboBox& FCombo;
    QLabel& FReport;
    TBounds<int32_t> FBounds;
    const TSetting<int32_t>& FSetting;
    bool FTyped = false;
};

// A fixed list standing for values of type T; the row may mean nothing for some ports.
template <class T, class Value> class TChoiceField final : public TInterfaceSheet::TField {
public:
    TChoiceField(QComboBox& combo, std::vector<T> values, const TSetting<T>& setting,
                 bool (*enabled)(const TSGPort&))
        : TField(combo), FCombo(combo), FValues(std::move(values)), FSetting(setting), FEnabled(enabled) {}
    void Apply(TSGPort& port) override {
        const int index = FCombo.currentIndex();
        if (index >= 0 && index < static_cast<int>(FValues.size()))
            set(FSetting, port, FValues[static_cast<size_t>(index)]);
    }

protected:
    void Fill(const TSGPort& port) override {
        const auto value = std::find(FValues.begin(), FValues.end(), get(FSetting, port));
        if (value != FValues.end())
            FCombo.setCurrentIndex(static_cast<int>(value - FValues.begin()));
        if (FEnabled)
            FCombo.setEnabled(FEnabled(port));
    }
    QString Shown() const override { return FCombo.currentText(); }

private:
    QComboBox& FCombo;
    std::vector<T> FValues;
    const TSetting<T>& FSetting;
    bool (*FEnabled)(const TSGPort&);
};

// A port number: 1 to 65535, kept with the digits as typed ("015005"); anything else is refused.
class TPortNumberField final : public TInterfaceSheet::TField {
public:
    TPortNumberField(QLineEdit& edit, QLabel& report, const TSetting<std::string>& setting)
        : TField(edit), FEdit(edit), FReport(report), FSetting(setting) {}
    void Apply(TSGPort& port) override {
        const QString typed = FEdit.text().trimmed();
        const TTypedNumber<int32_t> number = ReadTypedInt(typed, TInterfaceSheet::kUdpPortBounds);
        if (number.Taken())
            set(FSetting, port, typed.toStdString());
        // Leaving the field after a refusal keeps the report.
        if (FEdit.isModified())
            ShowReport(FReport, nullptr, number.Refusal);
        const QString taken = toQString(get(FSetting, port));
        if (FEdit.text() != taken)
            FEdit.setText(taken);
        FEdit.setModified(false);
    }
    void ClearReport() override { ShowReport(FReport, nullptr, QString()); }

protected:
    void Fill(const TSGPort& port) override {
        FEdit.setText(toQString(get(FSetting, port)));
        FEdit.setModified(false);
    }
    QString Shown() const override { return FEdit.text(); }

private:
    QLineEdit& FEdit;
    QLabel& FReport;
    const TSetting<std::string>& FSetting;
};

// A number within bounds, in a spin box that takes no other.
class TNumberField final : public TInterfaceSheet::TField {
public:
    TNumberField(QSpinBox& spin, const TSetting<int32_t>& setting, bool (*enabled)(const TSGPort&))
        : TField(spin), FSpin(spin), FSetting(setting), FEnabled(enabled) {}
    void Apply(TSGPort& port) override {
        // What is typed counts once it is confirmed (Enter, leaving the field), not per digit.
        FSpin.interpretText();
        set(FSetting, port, FSpin.value());
    }

protected:
    void Fill(const TSGPort& port) override {
        FSpin.setValue(get(FSetting, port));
        if (FEnabled)
            FSpin.setEnabled(FEnabled(port));
    }
    QString Shown() const override { return FSpin.text(); }

private:
    QSpinBox& FSpin;
    const TSetting<int32_t>& FSetting;
    bool (*FEnabled)(const TSGPort&);
};

// A typed text. Only an edit is applied, so that showing a port never writes to it (a password
// field reads from the user's settings).
class TTextField final : public TInterfaceSheet::TField {
public:
    TTextField(QLineEdit& edit, const TSetting<std::string>& setting)
        : TField(edit), FEdit(edit), FSetting(setting) {}
    void Apply(TSGPort& port) override {
        if (FEdit.isModified())
            set(FSetting, port, FEdit.text().toStdString());
        FEdit.setModified(false);
        Fill(port);
    }

protected:
    void Fill(const TSGPort& port) override {
        FEdit.setText(toQString(get(FSetting, port)));
        FEdit.setModified(false);
    }
    QString Shown() const override { return FEdit.text(); }

private:
    QLineEdit& FEdit;
    const TSetting<std::string>& FSetting;
};

// A check box.
class TFlagField final : public TInterfaceSheet::TField {
public:
    TFlagField(QCheckBox& check, const TSetting<bool>& setting)
        : TField(check), FCheck(check), FSetting(setting) {}
    void Apply(TSGPort& port) override { set(FSetting, port, FCheck.isChecked()); }

protected:
    void Fill(const TSGPort& port) override { FCheck.setChecked(get(FSetting, port)); }
    QString Shown() const override { return FCheck.isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

private:
    QCheckBox& FCheck;
    const TSetting<bool>& FSetting;
};

// The names' channels as "Temp=1;Hum=2", with the assignment as the port describes it below.
// Only an edit is applied: the port's thread may have assigned names since the field was filled.
class TAssignmentField final : public TInterfaceSheet::TField {
public:
    TAssignmentField(QLineEdit& edit, QLabel& shown, const TSetting<std::string>& setting,
                     std::string (*describe)(const TSGPort&))
        : TField(edit), FEdit(edit), FDescription(shown), FSetting(setting), FDescribe(describe) {}
    void Apply(TSGPort& port) override {
        if (FEdit.isModified())
            set(FSetting, port, FEdit.text().toStdString());
        FEdit.setModified(false);
        FEdit.setText(toQString(get(FSetting, port)));
        Describe(port);
    }

protected:
    void Fill(const TSGPort& port) override {
        FEdit.setText(toQString(get(FSetting, port)));
        FEdit.setModified(false);
    }
    QString Shown() const override { return FEdit.text(); }
    // Names the port assigns while the field is being edited show here at once.
    void Describe(const TSGPort& port) override { FDescription.setText(toQString(FDescribe(port))); }

private:
    QLineEdit& FEdit;
    QLabel& FDescription;
    const TSetting<std::string>& FSetting;
    std::string (*FDescribe)(const TSGPort&);
};

} // namespace

// Builds one kind's page: a group per Group call, a row per field, each bound to its setting
// and applying the page when its edit is done.
class TInterfaceSheet::TPageBuilder final : public TPortPageBuilder {
public:
    TPageBuilder(TInterfaceSheet& sheet, TKindPage& page) : FSheet(sheet), FPage(page) {}

    int Bottom() const { return FBottom; }

    void Group(const char* heading, int x, int y, int width, int height) override {
        FForm = makeGroup(FPage.Page, EngineText(heading), QRect(x, y, width, height));
        FBottom = std::max(FBottom, y + height);
    }

    void Device(const char* name, const char* caption, const TSetting<std::string>& setting) override {
        QComboBox* combo = addCombo(name, caption, UsualPortNames(), true);
        combo->setEditText(combo->itemText(0));
        FSheet.ComboBoxPort = combo;
        applyOnEdit(combo);
        add(std::make_unique<TTextListField>(*combo, setting));
    }

    void PresentDevices() override {
        QWidget* area = FForm->parentWidget();
        FSheet.Memo1 = new QPlainTextEdit(QStringLiteral("-"), area);
        FSheet.Memo1->setObjectName(QStringLiteral("Memo1"));
        FSheet.Memo1->setReadOnly(true);
        FSheet.ButtonRefresh = new QPushButton(TTexts::tr("Aktualisieren"), area);
        FSheet.ButtonRefresh->setObjectName(QStringLiteral("ButtonRefresh"));
        FForm->addRow(FSheet.Memo1);
        FForm->addRow(FSheet.ButtonRefresh);
        connect(FSheet.ButtonRefresh, &QPushButton::clicked, &FSheet, &TInterfaceSheet::ButtonRefreshClick);
    }

    void NumberChoice(const char* name, const char* caption, const std::vector<int32_t>& items,
                      TBounds<int32_t> bounds, const TSetting<int32_t>& setting,
                      const char* reportName) override {
        QStringList texts;
        for (const int32_t item : items)
            texts << QString::number(item);
        QComboBox* combo = addCombo(name, caption, texts, true);
        QLabel* report = addReportLine(*FForm, reportName);
        applyOnEdit(combo);
        add(std::make_unique<TNumberListField>(*combo, *report, bounds, setting));
    }

    void IntChoice(const char* name, const char* caption, const std::vector<TChoice<int32_t>>& items,
                   const TSetting<int32_t>& setting, bool (*enabled)(const TSGPort&)) override {
        addChoice<int32_t>(name, caption, items, setting, enabled);
    }

    void TextChoice(const char* name, const char* caption, const std::vector<TChoice<const char*>>& items,
                    const TSetting<std::string>& setting) override {
        std::vector<TChoice<std::string>> texts;
        for (const auto& item : items)
            texts.push_back({item.Caption, item.Value});
        addChoice<std::string>(name, caption, texts, setting, nullptr);
    }

    void Address(const char* name, const char* caption, const TSetting<std::string>& setting) override {
        QComboBox* combo = addCombo(name, caption, {}, true);
        applyOnEdit(combo);
        add(std::make_unique<TTextListField>(*combo, setting));
    }

    void PortNumber(const char* name, const char* caption, const TSetting<std::string>& setting,
                    const char* reportName) override {
        auto* edit = new QLineEdit(FForm->parentWidget());
        edit->setObjectName(QString::fromLatin1(name));
        FForm->addRow(EngineText(caption), edit);
        QLabel* report = addReportLine(*FForm, reportName);
        connect(edit, &QLineEdit::editingFinished, &FSheet, &TInterfaceSheet::ApplyPage);
        add(std::make_unique<TPortNumberField>(*edit, *report, setting));
    }

    void Number(const char* name, const char* caption, TBounds<int32_t> bounds,
                const TSetting<int32_t>& setting, bool (*enabled)(const TSGPort&)) override {
        auto* spin = new QSpinBox(FForm->parentWidget());
        spin->setObjectName(QString::fromLatin1(name));
        spin->setRange(bounds.Low, bounds.High);
        // A port that runs reopens with a new number: not at every digit typed.
        spin->setKeyboardTracking(false);
        FForm->addRow(EngineText(caption), spin);
        connect(spin, &QSpinBox::valueChanged, &FSheet, &TInterfaceSheet::ApplyPage);
        add(std::make_unique<TNumberField>(*spin, setting, enabled));
    }

    void Text(const char* name, const char* caption, const TSetting<std::string>& setting) override {
        addText(name, caption, setting);
    }

    void Password(const char* name, const char* caption, const TSetting<std::string>& setting) override {
        addText(name, caption, setting)->setEchoMode(QLineEdit::Password);
    }

    void Flag(const char* name, const char* caption, const TSetting<bool>& setting) override {
        auto* check = new QCheckBox(EngineText(caption), FForm->parentWidget());
        check->setObjectName(QString::fromLatin1(name));
        FForm->addRow(QString(), check);
        connect(check, &QCheckBox::toggled, &FSheet, &TInterfaceSheet::ApplyPage);
        add(std::make_unique<TFlagField>(*check, setting));
    }

    void Note(const char* name, const char* text) override {
        auto* note = new QLabel(EngineText(text), FForm->parentWidget());
        note->setObjectName(QString::fromLatin1(name));
        note->setWordWrap(true);
        FForm->addRow(note);
    }

    void Assignment(const char* name, const char* caption, const TSetting<std::string>& setting,
                    std::string (*describe)(const TSGPort&)) override {
        auto* edit = new QLineEdit(FForm->parentWidget());
        edit->setObjectName(QString::fromLatin1(name));
        FForm->addRow(EngineText(caption), edit);
        auto* shown = new QLabel(FForm->parentWidget());
        shown->setObjectName(QString::fromLatin1(name) + QStringLiteral("Shown"));
        shown->setWordWrap(true);
        shown->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        FForm->addRow(shown);
        connect(edit, &QLineEdit::editingFinished, &FSheet, &TInterfaceSheet::ApplyPage);
        add(std::make_unique<TAssignmentField>(*edit, *shown, setting, describe));
    }

private:
    QLineEdit* addText(const char* name, const char* caption, const TSetting<std::string>& setting) {
        auto* edit = new QLineEdit(FForm->parentWidget());
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(static_cast<int>(std::min<std::size_t>(setting.MaxLength(), 32767)));
        FForm->addRow(EngineText(caption), edit);
        connect(edit, &QLineEdit::editingFinished, &FSheet, &TInterfaceSheet::ApplyPage);
        add(std::make_unique<TTextField>(*edit, setting));
        return edit;
    }

    QComboBox* addCombo(const char* name, const char* caption, const QStringList& items, bool editable) {
        QComboBox* combo = makeCombo(FForm->parentWidget(), name, items, editable);
        FForm->addRow(EngineText(caption), combo);
        return combo;
    }

    void applyOnEdit(QComboBox* combo) {
        connect(combo->lineEdit(), &QLineEdit::editingFinished, &FSheet, &TInterfaceSheet::ApplyPage);
        connect(combo, &QComboBox::activated, &FSheet, &TInterfaceSheet::ApplyPage);
    }

    template <class T, class Item>
    void addChoice(const char* name, const char* caption, const std::vector<Item>& items,
                   const TSetting<T>& setting, bool (*enabled)(const TSGPort&)) {
        QStringList texts;
        std::vector<T> values;
        for (const auto& item : items) {
            texts << EngineText(item.Caption);
            values.push_back(item.Value);
        }
        QComboBox* combo = addCombo(name, caption, texts, false);
        combo->setCurrentIndex(0);
        connect(combo, &QComboBox::currentIndexChanged, &FSheet, &TInterfaceSheet::ApplyPage);
        add(std::make_unique<TChoiceField<T, Item>>(*combo, std::move(values), setting, enabled));
    }

    void add(std::unique_ptr<TField> field) { FPage.Fields.push_back(std::move(field)); }

    TInterfaceSheet& FSheet;
    TKindPage& FPage;
    QFormLayout* FForm = nullptr;
    int FBottom = 0;
};

// ---------------------------------------------------------------------------------------------
// Port boxes

TPortBox::TPortBox(TInterfaceSheet& sheet, TSGPort& port, const TPortKind& kind)
    : QFrame(sheet.FColumn), Kind(kind), Port(&port), FSheet(&sheet) {
    setFrameShape(QFrame::NoFrame);
    setBackground(this, kBoxColor);
    setFocusPolicy(Qt::ClickFocus);
    resize(sheet.FColumn->width(), kHeight);

    // The picture is painted when the box is first shown.
    Icon = new QLabel(this);
    Icon->setGeometry(kPictureLeft, kPictureTop, 44, 12);
    TitleLabel = new QLabel(EngineText(kind.Record.Caption), this);
    TitleLabel->move(kLabelLeft, kTitleTop);
    TitleLabel->adjustSize();
    InfoLabel = new QLabel(this);
    InfoLabel->move(kLabelLeft, kInfoTop);
    StateLabel = new QLabel(this);
    StateLabel->setObjectName(QStringLiteral("StateLabel"));
    NoteLabel = new QLabel(this);
    NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
    setTextColor(NoteLabel, kStateFailed);
    SwitchButton = new QPushButton(this);
    SwitchButton->setObjectName(QStringLiteral("SwitchButton"));
    SwitchButton->setFocusPolicy(Qt::NoFocus);
    connect(SwitchButton, &QPushButton::clicked, this, &TPortBox::SwitchButtonClick);
    // What a receiving port's device sent, line by line.
    if (kind.Record.Receives) {
        RawDataButton = new QPushButton(TTexts::tr("Rohdaten"), this);
        RawDataButton->setObjectName(QStringLiteral("RawDataButton"));
        RawDataButton->setFocusPolicy(Qt::NoFocus);
        connect(RawDataButton, &QPushButton::clicked, this, &TPortBox::RawDataButtonClick);
    }
    placeChildren();
    // A click on the picture or a label is a click on the box.
    for (QWidget* child :
         {static_cast<QWidget*>(Icon), static_cast<QWidget*>(TitleLabel), static_cast<QWidget*>(InfoLabel),
          static_cast<QWidget*>(StateLabel), static_cast<QWidget*>(NoteLabel)})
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
    if (Kind.Info) {
        const QString text = toQString(Kind.Info(*Port));
        if (InfoLabel->text() != text) {
            InfoLabel->setText(text);
            InfoLabel->adjustSize();
        }
    }
    updateState();
}

void TPortBox::updateState() {
    const TPortState state = FSheet ? FSheet->FPorts.StateOf(*Port) : TPortState::Closed;
    QString text;
    QColor color = kStateClosed;
    switch (state) {
    case TPortState::Connected:
        text = TTexts::tr("Verbunden");
        color = kStateConnected;
        break;
    case TPortState::Connecting:
        text = TTexts::tr("Verbinden...");
        color = kStateOpening;
        break;
    case TPortState::Waiting:
        text = TTexts::tr("Warte auf Gerät…");
        color = kStateOpening;
        break;
    case TPortState::Failed:
        text = TTexts::tr("Fehlgeschlagen");
        color = kStateFailed;
        break;
    case TPortState::Closed:
        text = TTexts::tr("Getrennt");
        break;
    }
    QString note;
    if (const auto* receiver = dynamic_cast<const TReceivingPort*>(Port))
        text += readingText(*receiver, state == TPortState::Connected, note);
    // Cut to the box's width; the whole line is the tool tip.
    const QString shownState =
        StateLabel->fontMetrics().elidedText(text, Qt::ElideRight, StateLabel->width());
    if (StateLabel->text() != shownState)
        StateLabel->setText(shownState);
    if (StateLabel->toolTip() != text)
        StateLabel->setToolTip(text);
    if (StateLabel->palette().color(QPalette::WindowText) != color)
        setTextColor(StateLabel, color);
    // Why it failed or was lost, for as long as it is not connected again; otherwise what is
    // wrong with what it reads.
    const bool reasonShown = state == TPortState::Failed || state == TPortState::Waiting ||
                             (state == TPortState::Connecting && !Port->Live.Reason.empty());
    if (reasonShown)
        note = toQString(Port->Live.Reason);
    if (FSheet && !reasonShown) {
        const QString clashes = toQString(ClashText(ChannelClashes(FSheet->FPorts), *Port));
        if (!clashes.isEmpty())
            note += (note.isEmpty() ? QString() : QStringLiteral("; ")) + clashes;
    }
    showNote(note);

    // Each port has its own switch while the ports run each on their own.
    const bool own = FSheet && !FSheet->FPorts.AllOrNone();
    SwitchButton->setVisible(own);
    const bool open =
        state == TPortState::Connected || state == TPortState::Connecting || state == TPortState::Waiting;
    const QString caption = open ? TTexts::tr("Trennen") : TTexts::tr("Verbinden");
    if (SwitchButton->text() != caption)
        SwitchButton->setText(caption);
}

QString TPortBox::readingText(const TReceivingPort& port, bool connected, QString& note) {
    const TReadStats stats = port.ReadStats();
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    // Values a second over the time since the last look, at least a second.
    if (FRateSinceMs < 0 || stats.Values < FRateValues) {
        FRateSinceMs = now;
        FRateValues = stats.Values;
    } else if (now - FRateSinceMs >= 1000) {
        FRate = static_cast<double>(stats.Values - FRateValues) * 1000.0 /
                static_cast<double>(now - FRateSinceMs);
        FRateSinceMs = now;
        FRateValues = stats.Values;
    }
    // What it could not read goes on the red line below, where it is not cut off.
    if (port.EveryLineRejected())
        note = TTexts::tr("Keine Zeile lesbar – siehe „Rohdaten“");
    else if (stats.Rejected > 0)
        note = TTexts::tr("%1 Zeilen nicht lesbar").arg(stats.Rejected);
    if (!connected)
        return {};
    const QLocale locale;
    QString text = QStringLiteral(" · ") + TTexts::tr("%1 Werte/s").arg(locale.toString(FRate, 'f', 1));
    if (stats.LastValueMs >= 0)
        text += QStringLiteral(" · ") +
                TTexts::tr("letzter Wert vor %1 s")
                    .arg(locale.toString(
                        static_cast<double>(std::max<int64_t>(0, now - stats.LastValueMs)) / 1000.0, 'f', 1));
    return text;
}

void TPortBox::RawDataButtonClick() {
    if (auto* receiver = dynamic_cast<TReceivingPort*>(Port))
        TRawDataView::ShowFor(*receiver, window());
}

void TPortBox::showNote(const QString& note) {
    const QString shown = NoteLabel->fontMetrics().elidedText(note, Qt::ElideRight, NoteLabel->width());
    if (NoteLabel->text() != shown)
        NoteLabel->setText(shown);
    if (NoteLabel->toolTip() != note) {
        NoteLabel->setToolTip(note);
        setToolTip(note);
    }
}

void TPortBox::SwitchButtonClick() {
    if (!FSheet || !Port || !Port->Context().Terminal)
        return;
    TTerminal& terminal = *Port->Context().Terminal;
    const int32_t index = FSheet->FPorts.IndexOf(Port);
    const TPortState state = FSheet->FPorts.StateOf(*Port);
    if (state == TPortState::Connected || state == TPortState::Connecting || state == TPortState::Waiting)
        terminal.DisconnectPort(index);
    else
        terminal.ConnectPort(index);
    updateState();
}

void TPortBox::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    placeChildren();
}

void TPortBox::placeChildren() {
    const int right = width() - kBoxRight;
    SwitchButton->setGeometry(right - kBoxButtonWidth, kTitleTop - 2, kBoxButtonWidth, kBoxButtonHeight);
    StateLabel->setGeometry(kLabelLeft, kStateTop, std::max(0, right - kLabelLeft), kLineHeight);
    int noteRight = right;
    if (RawDataButton) {
        RawDataButton->setGeometry(right - kBoxButtonWidth, kNoteTop - 2, kBoxButtonWidth, kBoxButtonHeight);
        noteRight = right - kBoxButtonWidth - kBoxRight;
    }
    NoteLabel->setGeometry(kLabelLeft, kNoteTop, std::max(0, noteRight - kLabelLeft), kLineHeight);
}

void TPortBox::showEvent(QShowEvent* event) {
    if (Icon->pixmap().isNull())
        Icon->setPixmap(Picture(QString::fromLatin1(Kind.Record.Picture)));
    QFrame::showEvent(event);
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

// ---------------------------------------------------------------------------------------------
// What a port connects with

namespace {

// Walks a kind's page and writes down every setting its fields show (the password too, which
// the project file does not hold), except the names' channels, which the port's thread changes
// while it reads and which reach it without a reconnect.
class TSettingsPrint final : public TPortPageBuilder {
public:
    explicit TSettingsPrint(const TSGPort& port) : FPort(port) {}
    std::string Printed;

    void Group(const char*, int, int, int, int) override {}
    void Device(const char*, const char*, const TSetting<std::string>& setting) override { text(setting); }
    void PresentDevices() override {}
    void NumberChoice(const char*, const char*, const std::vector<int32_t>&, TBounds<int32_t>,
                      const TSetting<int32_t>& setting, const char*) override {
        number(setting);
    }
    void IntChoice(const char*, const char*, const std::vector<TChoice<int32_t>>&,
                   const TSetting<int32_t>& setting, bool (*)(const TSGPort&)) override {
        number(setting);
    }
    void TextChoice(const char*, const char*, const std::vector<TChoice<const char*>>&,
                    const TSetting<std::string>& setting) override {
        text(setting);
    }
    void Address(const char*, const char*, const TSetting<std::string>& setting) override { text(setting); }
    void PortNumber(const char*, const char*, const TSetting<std::string>& setting, const char*) override {
        text(setting);
    }
    void Number(const char*, const char*, TBounds<int32_t>, const TSetting<int32_t>& setting,
                bool (*)(const TSGPort&)) override {
        number(setting);
    }
    void Text(const char*, const char*, const TSetting<std::string>& setting) override { text(setting); }
    void Password(const char*, const char*, const TSetting<std::string>& setting) override { text(setting); }
    void Flag(const char*, const char*, const TSetting<bool>& setting) override {
        Printed += get(setting, FPort) ? "1\n" : "0\n";
    }
    void Note(const char*, const char*) override {}
    void Assignment(const char*, const char*, const TSetting<std::string>&,
                    std::string (*)(const TSGPort&)) override {}

private:
    void text(const TSetting<std::string>& setting) { Printed += get(setting, FPort) + '\n'; }
    void number(const TSetting<int32_t>& setting) { Printed += std::to_string(get(setting, FPort)) + '\n'; }

    const TSGPort& FPort;
};

std::string settingsPrint(const TPortKind& kind, const TSGPort& port) {
    TSettingsPrint print(port);
    if (kind.BuildPage)
        kind.BuildPage(print);
    return print.Printed;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The sheet

TInterfaceSheet::TInterfaceSheet(TPortList& ports, QWidget* parent)
    : TInterfaceSheet(ports, PortKinds(), parent) {}

TInterfaceSheet::TInterfaceSheet(TPortList& ports, const std::vector<const TPortKind*>& kinds,
                                 QWidget* parent)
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
    // Every kind has its page from the start; its fields are made when a port of the kind is
    // first selected.
    FPages.reserve(kinds.size());
    for (const TPortKind* kind : kinds) {
        TKindPage& page = FPages.emplace_back();
        page.Kind = kind;
        page.Page = new QWidget;
        page.Page->setObjectName(QStringLiteral("Page") + QString::fromLatin1(kind->Record.SectionName));
        Notebook1->addWidget(page.Page);
    }
    Notebook1->setGeometry(kNotebookRect);
    fitNotebook();
    Notebook1->hide();

    // Names a port assigns while it reads show on its box and its page.
    FRefresh = new QTimer(this);
    FRefresh->setObjectName(QStringLiteral("RefreshTimer"));
    FRefresh->setInterval(kRefreshMs);
    connect(FRefresh, &QTimer::timeout, this, &TInterfaceSheet::refreshNames);
    FRefresh->start();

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

void TInterfaceSheet::buildPage(TKindPage& page) {
    if (page.Built)
        return;
    page.Built = true;
    if (!page.Kind->BuildPage)
        return;
    const bool filling = FFilling;
    FFilling = true;
    TPageBuilder builder(*this, page);
    page.Kind->BuildPage(builder);
    page.Page->setMinimumHeight(builder.Bottom());
    FFilling = filling;
    fitNotebook();
    // The devices looked up before the serial page existed.
    showPresentPorts();
}

void TInterfaceSheet::buildAllPages() {
    for (TKindPage& page : FPages)
        buildPage(page);
}

void TInterfaceSheet::fitNotebook() {
    QRect notebook = Notebook1->geometry();
    for (const TKindPage& page : FPages)
        if (page.Built)
            notebook.setHeight(std::max(notebook.height(), page.Page->childrenRect().bottom() + 1));
    Notebook1->setGeometry(notebook);
    // Scrolls only when the settings pages would be cut.
    if (QWidget* area = Background->widget())
        area->setMinimumSize(notebook.right() + 1 + kMargin, notebook.bottom() + 1);
}

const QWidget* TInterfaceSheet::pagesArea() const {
    return Notebook1;
}

QWidget* TInterfaceSheet::Page(int32_t kindCode) {
    for (TKindPage& page : FPages)
        if (page.Kind->Record.KindCode == kindCode) {
            buildPage(page);
            return page.Page;
        }
    return nullptr;
}

TInterfaceSheet::TKindPage* TInterfaceSheet::pageOf(const TPortBox* box) {
    if (!box)
        return nullptr;
    for (TKindPage& page : FPages)
        if (page.Kind == &box->Kind)
            return &page;
    return nullptr;
}

std::unique_ptr<TPortBoxLink> TInterfaceSheet::MakeBox(TSGPort& port) {
    const TKindPage* page = nullptr;
    for (const TKindPage& candidate : FPages)
        if (candidate.Kind->Record.KindCode == port.Kind())
            page = &candidate;
    if (!page)
        return nullptr;
    auto box = std::make_unique<TPortBox>(*this, port, *page->Kind);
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

void TInterfaceSheet::refreshNames() {
    if (!isVisible())
        return;
    UpdateView();
    const TKindPage* page = pageOf(FSelectedBox);
    if (!page || !FSelectedBox->Port || !page->Kind->Record.Receives || Notebook1->isHidden())
        return;
    FFilling = true;
    // A field the user is at keeps what it holds; the others show what the port has now.
    for (const auto& field : page->Fields)
        field->Refresh(*FSelectedBox->Port);
    FFilling = false;
}

void TInterfaceSheet::SetRefreshInterval(int ms) {
    FRefresh->setInterval(ms);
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

    TKindPage* page = pageOf(box);
    if (!page || !box->Port)
        return;
    buildPage(*page);
    FFilling = true;
    // What was refused for the port shown before is no news for another one.
    if (another)
        for (const TKindPage& other : FPages)
            for (const auto& field : other.Fields)
                field->ClearReport();
    fillPage(*page, *box->Port);
    FFilling = false;
    Notebook1->setCurrentWidget(page->Page);
    Notebook1->show();
}

void TInterfaceSheet::fillPage(const TKindPage& page, const TSGPort& port) {
    for (const auto& field : page.Fields)
        field->Show(port);
}

bool TInterfaceSheet::pageEdited() {
    const TKindPage* page = pageOf(FSelectedBox);
    if (!page || Notebook1->isHidden())
        return false;
    return std::any_of(page->Fields.begin(), page->Fields.end(),
                       [](const auto& field) { return field->Edited(); });
}

void TInterfaceSheet::ApplyPage() {
    const TKindPage* page = pageOf(FSelectedBox);
    if (FFilling || !page || !FSelectedBox->Port)
        return;
    TSGPort& port = *FSelectedBox->Port;
    const std::string before = settingsPrint(*page->Kind, port);
    const auto* receiver = dynamic_cast<const TReceivingPort*>(&port);
    const bool assigned = receiver && AssignsChannels(receiver->Input.Format);
    FFilling = true;
    for (const auto& field : page->Fields)
        field->Apply(port);
    // A port switched from the command protocol to a format that assigns channels leaves the
    // channels of the other ports.
    if (receiver && !assigned && AssignsChannels(receiver->Input.Format))
        MoveToFreeChannelBlock(FPorts, port);
    // Rows that mean something only for some values follow what was applied.
    fillPage(*page, port);
    FFilling = false;
    // A port that runs takes its new settings at once, alone.
    if (settingsPrint(*page->Kind, port) != before) {
        FPorts.SettingsChanged(&port);
        if (TTerminal* terminal = port.Context().Terminal)
            terminal->PortsChanged();
    }
    FSelectedBox->UpdateView();
    changed();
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
    FPresentPorts = ListPorts ? ListPorts() : std::vector<std::string>();
    FPortsLooked = true;
    showPresentPorts();
}

void TInterfaceSheet::showPresentPorts() {
    // The serial page shows them once it is made.
    if (!FPortsLooked || !Memo1 || !ComboBoxPort)
        return;
    const std::vector<std::string>& names = FPresentPorts;
    QStringList present;
    const size_t shown = std::min(names.size(), static_cast<size_t>(kMaxListedPorts));
    for (size_t i = 0; i < shown; ++i)
        present << toQString(names[i]);
    Memo1->setPlainText(present.isEmpty() ? TTexts::tr("Keine Schnittstellen verfügbar")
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

void TInterfaceSheet::ApplyPendingEdit() {
    if (pageEdited())
        ApplyPage();
}

void TInterfaceSheet::changed() const {
    if (Changed)
        Changed();
}

void TInterfaceSheet::ButtonRefreshClick() {
    UpdatePorts();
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
    // A text dropped into a field never had the focus, and a field of an inactive window keeps
    // it: what they hold still belongs to the port shown so far.
    if (pageEdited())
        ApplyPage();
}

void TInterfaceSheet::forgetBox(TPortBox* box) {
    FPortBoxList.removeAll(box);
    changed();
    if (FSelectedBox != box)
        return;
    FSelectedBox = nullptr;
    HideSettings();
}
