#pragma once

#include "core/Settings.h"
#include "instruments/Shape.h"

#include <QCheckBox>
#include <QColor>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TPropertyForm;
class TSGElementBase;

inline constexpr int kRowWidth = 380;
inline constexpr int kRowHeight = 40;
inline constexpr int kLineRowHeight = 1;
// The rows of input formulas and output channels stand out in this tint.
inline const QColor kSignalRowColor{220, 237, 254};
inline const QColor kLineColor{192, 192, 192};
inline const QColor kSwatchPenColor{171, 173, 179};
// What a colour swatch shows until its row has loaded a value.
inline const QColor kSwatchStartColor{255, 128, 64};

// A one-line field of a row that tells the row when editing is done: on Enter, and on losing
// the focus to another control while its window stays active.
class TRowEdit : public QLineEdit {
public:
    explicit TRowEdit(QWidget* parent);

    void ReportEditingDone();
    std::function<void()> OnEditingDone;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// A check box of a row that reports editing done at every change of its state and when it
// loses the focus.
class TRowCheck : public QCheckBox {
public:
    explicit TRowCheck(QWidget* parent);

    void ReportEditingDone();
    // Shows a state without reporting it.
    void ShowChecked(bool checked);
    std::function<void()> OnEditingDone;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool FShowing = false;
};

// Cuts the fields below a widget off from their rows, for when the rows are being torn down.
void SilenceRowFields(QWidget& root);

// A colour rectangle that can be clicked: the outline, a white ring inside it, the colour.
class TSwatch : public TShape {
public:
    explicit TSwatch(QWidget* parent);

    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// One row of a property sheet: a panel with fixed-place controls that shows one setting of the
// instrument on the sheet and applies what the user changes.
class TEEEintrag : public QWidget {
public:
    // Places the row at the next free place of the sheet under construction.
    TEEEintrag(TPropertyForm& form, int height = kRowHeight);
    ~TEEEintrag() override;
    TEEEintrag(const TEEEintrag&) = delete;
    TEEEintrag& operator=(const TEEEintrag&) = delete;

    // Shows the current value of the instrument on the sheet.
    virtual void LoadValue(TSGElementBase* obj);

    // The red line under the fields: why a typed value was refused, or why the formula does not
    // compile; null in rows that refuse nothing.
    QLabel* Report = nullptr;

protected:
    TPropertyForm& Form() const { return FForm; }
    // Accessors are invoked on the instrument on the sheet, never on another one.
    template <class T> bool getValue(const TAccessor<T>* accessor, T& value) const;
    template <class T> bool setValue(const TAccessor<T>* accessor, const T& value) const;
    // Shows two numbers of the same type in two fields (pair and double rows).
    template <class T>
    void showNumbers(TRowEdit* edit1, const TAccessor<T>* accessor1, TRowEdit* edit2,
                     const TAccessor<T>* accessor2);
    // Shows the two numbers and clears the report line (a row showing an instrument's values).
    template <class T>
    void loadNumbers(TRowEdit* edit1, const TAccessor<T>* accessor1, TRowEdit* edit2,
                     const TAccessor<T>* accessor2);
    // Applies the number in the field through the accessor unless it is refused (not a number,
    // or outside the setting's bounds). Returns why it was refused, empty when it was applied;
    // nothing for a field not typed in since it was shown, which has nothing new to say.
    template <class T> std::optional<QString> applyNumber(TRowEdit* edit, const TAccessor<T>* accessor);
    // Tells on the report line why a typed value was refused; an empty text clears the line.
    void showRefusal(const QString& text);
    // Whether a field's report should be acted on (not while the sheet itself loads values).
    bool acceptsEdits() const;
    // The report line under the fields (Report).
    QLabel* addReportLabel();
    // Shows on the report line, and as the row's tooltip, why the formula does not compile as a
    // formula of the kind given (0: the kind of the instrument on the sheet); nothing for a formula
    // that compiles or is empty.
    void showFormulaReport(QLabel* report, const std::string& formula, int32_t formulaKind = 0);

    QLabel* addLabel(const QString& text, const QRect& place);
    // The "=" and "=>" before a formula field: placed at the given left and top, as wide as
    // its text needs.
    QLabel* addSymbol(const QString& text, const QRect& place);
    TRowEdit* addEdit(const QRect& place);
    TRowCheck* addCheck(const QString& text, const QRect& place);
    QPushButton* addArrowButton();
    TSwatch* addSwatch(const QRect& place);
    void tint();

private:
    TPropertyForm& FForm;
};

// A bold title.
class TEEETitel : public TEEEintrag {
public:
    TEEETitel(TPropertyForm& form, const QString& caption);

    QLabel* Label = nullptr;
};

// A thin silver line between groups of rows.
class TEEELinie : public TEEEintrag {
public:
    explicit TEEELinie(TPropertyForm& form);

    TShape* Line = nullptr;
};

// A help text; the row is as high as the caller asks.
class TEEEBeschreibung : public TEEEintrag {
public:
    TEEEBeschreibung(TPropertyForm& form, int height, const QString& text);

    QPlainTextEdit* Text = nullptr;
};

// A text setting, applied as typed.
class TEEEZeichenfeld : public TEEEintrag {
public:
    TEEEZeichenfeld(TPropertyForm& form, const QString& caption,
                    std::unique_ptr<TAccessor<std::string>> accessor);

    void LoadValue(TSGElementBase* obj) override;
    void EditDone();

    QLabel* Label = nullptr;
    TRowEdit* Edit = nullptr;
    std::unique_ptr<TAccessor<std::string>> Accessor;
};

// The input formula of an instrument.
class TEEEEingang : public TEEEintrag {
public:
    TEEEEingang(TPropertyForm& form, std::unique_ptr<TAccessor<std::string>> accessor);

    void LoadValue(TSGElementBase* obj) override;
    void EditDone();

    QLabel* Label = nullptr;
    QLabel* EqualsLabel = nullptr;
    TRowEdit* Edit = nullptr;
    std::unique_ptr<TAccessor<std::string>> Accessor;
};

// A text with a check box beside it, each applied on its own.
class TEEEZeichenUAuswahl : public TEEEintrag {
public:
    TEEEZeichenUAuswahl(TPropertyForm& form, const QString& caption, const QString& checkCaption,
                        std::unique_ptr<TAccessor<std::string>> textAccessor,
                        std::unique_ptr<TAccessor<bool>> checkAccessor);

    void LoadValue(TSGElementBase* obj) override;
    // The sender tells which of the two values to apply.
    void EditDone(QWidget* sender);

    QLabel* Label = nullptr;
    TRowEdit* Edit = nullptr;
    TRowCheck* Check = nullptr;
    std::unique_ptr<TAccessor<std::string>> TextAccessor;
    std::unique_ptr<TAccessor<bool>> CheckAccessor;

protected:
    // Makes the row one of a formula of the kind given (0: the instrument's): the field takes at
    // most as many characters as a formula keeps, and a report line tells why it does not compile.
    void makeFormulaRow(int32_t formulaKind);
    void showReport();

private:
    int32_t FReportKind = 0;
};

// The input formula with the flag that shows it on the instrument.
class TEEEEingangUAuswahl : public TEEEZeichenUAuswahl {
public:
    TEEEEingangUAuswahl(TPropertyForm& form, std::unique_ptr<TAccessor<std::string>> textAccessor,
                        std::unique_ptr<TAccessor<bool>> checkAccessor);

    QLabel* EqualsLabel = nullptr;
};

// The output channel with the flag that shows it on the instrument.
class TEEEAusgangUAuswahl : public TEEEZeichenUAuswahl {
public:
    TEEEAusgangUAuswahl(TPropertyForm& form, std::unique_ptr<TAccessor<std::string>> textAccessor,
                        std::unique_ptr<TAccessor<bool>> checkAccessor);

    QLabel* ArrowLabel = nullptr;
};

// Two small captioned fields in one row (a position, a range).
class TEEEPaarFeld : public TEEEintrag {
public:
    TEEEPaarFeld(TPropertyForm& form, const QString& caption, const QString& caption1,
                 const QString& caption2);

    virtual void EditDone(QWidget* sender);

    QLabel* Label = nullptr;
    QLabel* Label1 = nullptr;
    TRowEdit* Edit1 = nullptr;
    QLabel* Label2 = nullptr;
    TRowEdit* Edit2 = nullptr;

protected:
    // Applies the value of the field that reported unless it is refused; then both fields show
    // the instrument's values, and the report line why a typed value was refused.
    template <class T>
    void applyReported(QWidget* sender, const TAccessor<T>* accessor1, const TAccessor<T>* accessor2);
};

// Two integers; each field applies only its own value, then both show the instrument's values.
class TEEEIntPaar : public TEEEPaarFeld {
public:
    TEEEIntPaar(TPropertyForm& form, const QString& caption, const QString& caption1, const QString& caption2,
                std::unique_ptr<TAccessor<int32_t>> accessor1, std::unique_ptr<TAccessor<int32_t>> accessor2);

    void LoadValue(TSGElementBase* obj) override;
    void EditDone(QWidget* sender) override;

    std::unique_ptr<TAccessor<int32_t>> Accessor1;
    std::unique_ptr<TAccessor<int32_t>> Accessor2;
};

// Two reals; after every report both fields show the instrument's values again.
class TEEERealPaar : public TEEEPaarFeld {
public:
    TEEERealPaar(TPropertyForm& form, const QString& caption, const QString& caption1,
                 const QString& caption2, std::unique_ptr<TAccessor<double>> accessor1,
                 std::unique_ptr<TAccessor<double>> accessor2);

    void LoadValue(TSGElementBase* obj) override;
    void EditDone(QWidget* sender) override;

    std::unique_ptr<TAccessor<double>> Accessor1;
    std::unique_ptr<TAccessor<double>> Accessor2;
};

// One number field.
class TEEEEinfachFeld : public TEEEintrag {
public:
    TEEEEinfachFeld(TPropertyForm& form, const QString& caption);

    virtual void EditDone(QWidget* sender);

    QLabel* Label = nullptr;
    TRowEdit* Edit = nullptr;

protected:
    // Shared by the integer and the real field: show the value; apply a valid text, then
    // show the value in force and why a typed one was refused.
    template <class T> void showValue(const TAccessor<T>* accessor);
    template <class T> void loadValue(const TAccessor<T>* accessor);
    template <class T> void applyValue(const TAccessor<T>* accessor);
};

// One integer.
class TEEEIntFeld : public TEEEEinfachFeld {
public:
    TEEEIntFeld(TPropertyForm& form, const QString& caption, std::unique_ptr<TAccessor<int32_t>> accessor);

    void LoadValue(TSGElementBase* obj) override;
    void EditDone(QWidget* sender) override;

    std::unique_ptr<TAccessor<int32_t>> Accessor;
};

// One real.
class TEEERealFeld : public TEEEEinfachFeld {
public:
    TEEERealFeld(TPropertyForm& form, const QString& caption, std::unique_ptr<TAccessor<double>> accessor);

    void LoadValue(TSGElementBase* obj) override;
    void EditDone(QWidget* sender) override;

    std::unique_ptr<TAccessor<double>> Accessor;
};

// Two fields with a caption each, applied together whichever of them reports.
class TEEEDoppelFeld : public TEEEintrag {
public:
    TEEEDoppelFeld(TPropertyForm& form, const QString& caption1, const QString& caption2);

    virtual void EditDone(QWidget* sender);

    QLabel* Label1 = nullptr;
    TRowEdit* Edit1 = nullptr;
    QLabel* Label2 = nullptr;
    TRowEdit* Edit2 = nullptr;

protected:
    // Shared by the integer and the real kind: apply each valid text, then show the values in
    // force and why a typed one was refused.
    template <class T> void applyValues(const TAccessor<T>* accessor1, const TAccessor<T>* accessor2);
};

// Two integers applied together.
class TEEEIntDoppel : public TEEEDoppelFeld {
public:
    TEEEIntDoppel(TPropertyForm& form, const QString& caption1, const QString& caption2,
                  std::unique_ptr<TAccessor<int32_t>> accessor1,
                  std::unique_ptr<TAccessor<int32_t>> accessor2);

    void LoadValue(TSGElementBase* obj) override;
    void EditDone(QWidget* sender) override;

    std::unique_ptr<TAccessor<int32_t>> Accessor1;
    std::unique_ptr<TAccessor<int32_t>> Accessor2;
};

// Two reals applied together.
class TEEERealDoppel : public TEEEDoppelFeld {
public:
    TEEERealDoppel(TPropertyForm& form, const QString& caption1, const QString& caption2,
                   std::unique_ptr<TAccessor<double>> accessor1,
                   std::unique_ptr<TAccessor<double>> accessor2);

    void LoadValue(TSGElementBase* obj) override;
    void EditDone(QWidget* sender) override;

    std::unique_ptr<TAccessor<double>> Accessor1;
    std::unique_ptr<TAccessor<double>> Accessor2;
};

// A flag, applied at every click.
class TEEEAuswahlFeld : public TEEEintrag {
public:
    TEEEAuswahlFeld(TPropertyForm& form, const QString& caption, const QString& checkCaption,
                    std::unique_ptr<TAccessor<bool>> accessor);

    void LoadValue(TSGElementBase* obj) override;
    virtual void EditDone(QWidget* sender);

    QLabel* Label = nullptr;
    TRowCheck* Check = nullptr;
    std::unique_ptr<TAccessor<bool>> Accessor;
};

// A colour, typed as a number or picked in the colour dialog.
class TEEEFarbe : public TEEEintrag {
public:
    TEEEFarbe(TPropertyForm& form, const QString& caption, std::unique_ptr<TAccessor<TColor>> accessor);

    void LoadValue(TSGElementBase* obj) override;
    void EditDone();
    // Opens the colour dialog and applies what it holds when it closes.
    void ChooseClick();

    // The colour the dialog opens with.
    TColor DialogColor() const { return FDialogColor; }

    QLabel* Label = nullptr;
    TRowEdit* Edit = nullptr;
    TSwatch* Swatch = nullptr;
    QPushButton* Button = nullptr;
    std::unique_ptr<TAccessor<TColor>> Accessor;

private:
    void showColor(TColor color);

    TColor FDialogColor = 0;
};

// A font: name and size typed, colour and the rest from the dialogs.
class TEEEFont : public TEEEintrag {
public:
    TEEEFont(TPropertyForm& form, const QString& caption, std::unique_ptr<TAccessor<TFontData>> accessor);

    void LoadValue(TSGElementBase* obj) override;
    void EditDone();
    // The arrow button: the font dialog.
    void ButtonClick();
    // The swatch: the colour dialog for the font's colour.
    void SwatchClick();

    // The font the font dialog holds.
    const TFontData& DialogFont() const { return FDialogFont; }
    // The colour the colour dialog opens with.
    TColor DialogColor() const { return FDialogColor; }

    QLabel* Label = nullptr;
    TRowEdit* NameEdit = nullptr;
    TRowEdit* SizeEdit = nullptr;
    TSwatch* Swatch = nullptr;
    QPushButton* Button = nullptr;
    std::unique_ptr<TAccessor<TFontData>> Accessor;

private:
    TFontData FDialogFont;
    TColor FDialogColor = 0;
};

// A file name, typed or chosen in a save dialog.
class TEEEDateiauswahl : public TEEEintrag {
public:
    TEEEDateiauswahl(TPropertyForm& form, const QString& caption,
                     std::unique_ptr<TAccessor<std::string>> accessor);

    void LoadValue(TSGElementBase* obj) override;
    void EditDone();
    // The arrow button: the save dialog.
    void ButtonClick();

    // The last name shown or applied.
    const std::string& FileName() const { return FFileName; }
    // Where the dialog starts while there is no project folder: the working folder at build time.
    const QString& StartFolder() const { return FStartFolder; }

    QLabel* Label = nullptr;
    TRowEdit* Edit = nullptr;
    QPushButton* Button = nullptr;
    std::unique_ptr<TAccessor<std::string>> Accessor;

private:
    std::string FFileName;
    QString FStartFolder;
};
