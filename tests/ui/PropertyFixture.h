/*
 * Sets up a shared test bed for the property panel. It provides an instrument whose every setter
 * records "Key=value" in Calls, a second kind with one flag, and two builders that register a
 * sheet for each kind and add its rows in order. The fixture lays a worksheet and the panel side
 * by side in one window and replaces the form's message and dialog hooks with lambdas that record
 * their argument and return an answer the test sets beforehand. Both sheets are built hidden and
 * the panel starts hidden, so a test shows an instrument before it touches any row.
 */
#pragma once

#include "core/Conversions.h"
#include "core/ElementBase.h"
#include "ui/PropertyForm.h"
#include "ui/PropertyRows.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Upper bound, in milliseconds, for QTest::qWaitFor polls on layout and scroll bars that settle
// only after the event loop has run.
inline constexpr int kWaitMs = 5000;
// Kind codes that select a sheet; the two instrument classes put one of them into FKindCode.
inline constexpr int32_t kTestKind = 2;
inline constexpr int32_t kOtherKind = 9;
// Neither builder registers a sheet under this code, so showing an instrument of it takes the
// form's missing-sheet path unless a test files a sheet for it.
inline constexpr int32_t kKindWithoutListing = 7;

// An instrument with a setting of every value type a row can show; each setter of its own
// logs "Key=value", so a test sees exactly what a row applied and in which order.
class TTestInstrument : public TSGElementBase {
public:
    // The kind code is taken from the caller, so one class can also stand for an unregistered
    // kind, as the tests for a missing or lazily built sheet do.
    explicit TTestInstrument(int32_t kindCode = kTestKind) { FKindCode = kindCode; }

    void GetUnit(std::string& v) const { v = Unit; }
    // Each setter stores first and logs second, so Calls lists setter runs in the order the rows
    // made them; getters log nothing, which is how a test proves that loading a sheet applied
    // nothing.
    void SetUnit(const std::string& v) {
        Unit = v;
        log("Unit", v);
    }
    void GetShowUnit(bool& v) const { v = ShowUnit; }
    void SetShowUnit(const bool& v) {
        ShowUnit = v;
        log("ShowUnit", v);
    }
    void GetShowSource(bool& v) const { v = ShowSource; }
    void SetShowSource(const bool& v) {
        ShowSource = v;
        log("ShowSource", v);
    }
    void GetOutput(std::string& v) const { v = Output; }
    void SetOutput(const std::string& v) {
        Output = v;
        log("Output", v);
    }
    void GetShowOutput(bool& v) const { v = ShowOutput; }
    void SetShowOutput(const bool& v) {
        ShowOutput = v;
        log("ShowOutput", v);
    }
    void GetLeft(int32_t& v) const { v = Left; }
    void SetLeft(const int32_t& v) {
        Left = v;
        log("Left", v);
    }
    void GetTop(int32_t& v) const { v = Top; }
    void SetTop(const int32_t& v) {
        Top = v;
        log("Top", v);
    }
    void GetMin(double& v) const { v = Min; }
    void SetMin(const double& v) {
        Min = v;
        log("Min", v);
    }
    void GetMax(double& v) const { v = Max; }
    void SetMax(const double& v) {
        Max = v;
        log("Max", v);
    }
    void GetDecimals(int32_t& v) const { v = Decimals; }
    void SetDecimals(const int32_t& v) {
        Decimals = v;
        log("Decimals", v);
    }
    void GetScale(double& v) const { v = Scale; }
    void SetScale(const double& v) {
        Scale = v;
        log("Scale", v);
    }
    void GetWidth(int32_t& v) const { v = Width; }
    void SetWidth(const int32_t& v) {
        Width = v;
        log("Width", v);
    }
    void GetHeight(int32_t& v) const { v = Height; }
    void SetHeight(const int32_t& v) {
        Height = v;
        log("Height", v);
    }
    void GetLow(double& v) const { v = Low; }
    void SetLow(const double& v) {
        Low = v;
        log("Low", v);
    }
    void GetHigh(double& v) const { v = High; }
    void SetHigh(const double& v) {
        High = v;
        log("High", v);
    }
    void GetColor(TColor& v) const { v = Color; }
    void SetColor(const TColor& v) {
        Color = v;
        // Logged through ColorToText so tests can compare against text such as "$004080FF" rather
        // than a raw integer.
        log("Color", ColorToText(v));
    }
    void GetFont(TFontData& v) const { v = Font; }
    void SetFont(const TFontData& v) {
        Font = v;
        // Logs name, size, colour and style joined by "/", with the style as an integer: fsBold
        // comes out as 1 and fsItalic as 2 in the tests.
        log("Font", v.Name + "/" + std::to_string(v.Size) + "/" + ColorToText(v.Color) + "/" +
                        std::to_string(v.Style));
    }
    void GetFrame(bool& v) const { v = Frame; }
    void SetFrame(const bool& v) {
        Frame = v;
        log("Frame", v);
    }
    void GetFileName(std::string& v) const { v = FileName; }
    void SetFileName(const std::string& v) {
        FileName = v;
        log("FileName", v);
    }

    // The starting values are what the loading test expects each field to show; reals appear with
    // the fixture's comma separator, so Min 0.5 shows as "0,5".
    std::string Unit = "V";
    bool ShowUnit = false;
    bool ShowSource = true;
    std::string Output = "12";
    bool ShowOutput = false;
    int32_t Left = 10;
    int32_t Top = 20;
    double Min = 0.5;
    double Max = 2.25;
    int32_t Decimals = 3;
    double Scale = 1.5;
    int32_t Width = 100;
    int32_t Height = 50;
    double Low = -1.25;
    double High = 8.0;
    // The swatch shows this value as QColor(255, 128, 64), so the lowest byte is read as red and
    // the third byte as blue.
    TColor Color = 0x004080FF;
    TFontData Font{"Courier", 9, 0x00112233, fsBold};
    bool Frame = false;
    std::string FileName = "record.dat";

    // Setter log in call order; tests clear it after showing the sheet so only the calls under
    // test remain.
    std::vector<std::string> Calls;

private:
    // Formats through operator<<, so bools come out as 1 or 0 and doubles in default stream form,
    // e.g. 1.5 as "1.5" and -1e300 as "-1e+300".
    template <class T> void log(const char* key, const T& value) {
        std::ostringstream text;
        text << key << '=' << value;
        Calls.push_back(text.str());
    }
};

// A second kind with a sheet of its own.
class TOtherInstrument : public TSGElementBase {
public:
    // Its setter logs nothing; tests only read Blink and the check box state.
    TOtherInstrument() { FKindCode = kOtherKind; }
    void GetBlink(bool& v) const { v = Blink; }
    // Stores without logging, so a test can only see this flag through the field itself.
    void SetBlink(const bool& v) { Blink = v; }
    bool Blink = true;
};

// The rows of the test kind's sheet, one of every kind.
struct TTestRows {
    // Non-owning pointers into the form's widget tree, valid only while the fixture's Form exists.
    TEEListing* Listing = nullptr;
    TEEETitel* Titel = nullptr;
    TEEEZeichenfeld* Name = nullptr;
    TEEEEingang* Source = nullptr;
    TEEEEingangUAuswahl* Input = nullptr;
    TEEEAusgangUAuswahl* Output = nullptr;
    TEEEZeichenUAuswahl* Unit = nullptr;
    TEEELinie* Linie = nullptr;
    TEEEIntPaar* Position = nullptr;
    TEEERealPaar* Range = nullptr;
    TEEEIntFeld* Decimals = nullptr;
    TEEERealFeld* Scale = nullptr;
    TEEEIntDoppel* Size = nullptr;
    TEEERealDoppel* Limits = nullptr;
    TEEEFarbe* Color = nullptr;
    TEEEFont* Font = nullptr;
    TEEEAuswahlFeld* Frame = nullptr;
    TEEEDateiauswahl* File = nullptr;
    TEEEBeschreibung* Help = nullptr;
};

// Height of the help row; every row added after it starts that many pixels lower.
inline constexpr int kHelpHeight = 140;
// The bounds the test kind declares, as the program's kinds declare theirs.
inline constexpr TBounds<int32_t> kTestPlaceBounds{-1000000, 1000000};
// Bounds for the number of decimals; a typed 16 or -5 is refused with "Erlaubt: 0 bis 15".
inline constexpr TBounds<int32_t> kTestDecimalsBounds{0, 15};
// Bounds shared by both fields of the size row, so either one refuses a negative or 100000.
inline constexpr TBounds<int32_t> kTestExtentBounds{0, 4000};

// Builds the test kind's sheet the way an instrument kind builds its own at start.
inline TTestRows buildTestListing(TPropertyForm& form) {
    using T = TTestInstrument;
    // NewListing and RegisterListing come first because each Add places its row in the listing
    // under construction at NextRowTop; the order of the calls below is therefore the
    // top-to-bottom order of the rows.
    TTestRows rows;
    rows.Listing = &form.NewListing();
    form.RegisterListing(*rows.Listing, kTestKind);
    rows.Titel = form.AddTitel(QStringLiteral("Testinstrument"));
    rows.Name = form.Add<TEEEZeichenfeld>(QStringLiteral("Name"), MakeAccessor(&T::GetName, &T::SetName));
    rows.Source = form.Add<TEEEEingang>(MakeAccessor(&T::GetSource, &T::SetSource));
    // Shares GetSource and SetSource with the row above, so both formula rows edit the same
    // FSource.
    rows.Input = form.AddEingangUAuswahl(&T::GetSource, &T::SetSource, &T::GetShowSource, &T::SetShowSource);
    rows.Output = form.AddAusgangUAuswahl(&T::GetOutput, &T::SetOutput, &T::GetShowOutput, &T::SetShowOutput);
    rows.Unit = form.AddZeichenUAuswahl(QStringLiteral("Einheit"), QStringLiteral("Zeigen"), &T::GetUnit,
                                        &T::SetUnit, &T::GetShowUnit, &T::SetShowUnit);
    rows.Linie = form.AddLinie();
    // Both fields carry the place bounds; each field checks and applies its own accessor.
    rows.Position = form.Add<TEEEIntPaar>(QStringLiteral("Position"), QStringLiteral("X"), QStringLiteral("Y"),
                                          MakeAccessor(&T::GetLeft, &T::SetLeft, kTestPlaceBounds),
                                          MakeAccessor(&T::GetTop, &T::SetTop, kTestPlaceBounds));
    // No bounds are passed here, so any number that parses is accepted.
    rows.Range =
        form.Add<TEEERealPaar>(QStringLiteral("Bereich"), QStringLiteral("Min"), QStringLiteral("Max"),
                               MakeAccessor(&T::GetMin, &T::SetMin), MakeAccessor(&T::GetMax, &T::SetMax));
    rows.Decimals = form.Add<TEEEIntFeld>(QStringLiteral("Nachkommastellen"),
                                          MakeAccessor(&T::GetDecimals, &T::SetDecimals, kTestDecimalsBounds));
    rows.Scale = form.Add<TEEERealFeld>(QStringLiteral("Faktor"), MakeAccessor(&T::GetScale, &T::SetScale));
    rows.Size = form.Add<TEEEIntDoppel>(QStringLiteral("Breite"), QStringLiteral("Höhe"),
                                        MakeAccessor(&T::GetWidth, &T::SetWidth, kTestExtentBounds),
                                        MakeAccessor(&T::GetHeight, &T::SetHeight, kTestExtentBounds));
    rows.Limits = form.Add<TEEERealDoppel>(QStringLiteral("Unten"), QStringLiteral("Oben"),
                                           MakeAccessor(&T::GetLow, &T::SetLow),
                                           MakeAccessor(&T::GetHigh, &T::SetHigh));
    rows.Color = form.AddFarbe(QStringLiteral("Farbe"), &T::GetColor, &T::SetColor);
    rows.Font = form.AddFont(QStringLiteral("Schrift"), &T::GetFont, &T::SetFont);
    rows.Frame =
        form.AddAuswahlFeld(QStringLiteral("Rahmen"), QStringLiteral("Ja"), &T::GetFrame, &T::SetFrame);
    rows.File = form.AddDateiauswahl(QStringLiteral("Datei"), &T::GetFileName, &T::SetFileName);
    rows.Help = form.AddBeschreibung(kHelpHeight, QStringLiteral("Ein Instrument zum Testen aller Zeilen."));
    // The sheet is hidden after building; only ShowObject for an instrument of this kind makes it
    // visible.
    rows.Listing->Box->hide();
    return rows;
}

// The second kind's sheet: a title, the name and one flag.
struct TOtherRows {
    TEEListing* Listing = nullptr;
    TEEEZeichenfeld* Name = nullptr;
    TEEEAuswahlFeld* Blink = nullptr;
};

// Builds a smaller sheet in the same way; its title row is not kept because no test looks at it.
inline TOtherRows buildOtherListing(TPropertyForm& form) {
    TOtherRows rows;
    rows.Listing = &form.NewListing();
    form.RegisterListing(*rows.Listing, kOtherKind);
    form.AddTitel(QStringLiteral("LED"));
    rows.Name = form.Add<TEEEZeichenfeld>(
        QStringLiteral("Name"), MakeAccessor(&TOtherInstrument::GetName, &TOtherInstrument::SetName));
    rows.Blink = form.AddAuswahlFeld(QStringLiteral("Blinken"), QStringLiteral("Ja"),
                                     &TOtherInstrument::GetBlink, &TOtherInstrument::SetBlink);
    rows.Listing->Box->hide();
    return rows;
}

// A main window with an empty worksheet on the left and the property panel on the right, the
// test kind's and the second kind's sheets built, the panel hidden as after start-up, and the
// dialogs answered by the test.
class PropertyFixture : public ::testing::Test {
protected:
    // SetDecimalSeparator(',') makes reals show with a comma, which every expected text relies on.
    // The worksheet takes focus on click, so clicking it takes the focus from a field and fires
    // that field's apply on focus loss. The hooks are set before the sheets are built, HidePanel
    // runs after, and the wait for an active window lets later clicks and key presses reach their
    // widgets.
    PropertyFixture() {
        SetDecimalSeparator(',');
        Gauge.FName = "Gauge";
        Gauge.FSource = "#5+1";
        Window.resize(900, 1000);
        Worksheet = new QWidget(&Window);
        Worksheet->setGeometry(0, 0, 500, 1000);
        Worksheet->setFocusPolicy(Qt::ClickFocus);
        Panel = new QWidget(&Window);
        Panel->setGeometry(500, 0, 400, 1000);
        auto* layout = new QVBoxLayout(Panel);
        layout->setContentsMargins(0, 0, 0, 0);
        // The form is put into the panel's layout so it fills the panel; the Panel argument is
        // what Form->Panel() returns and what ShowObject and HidePanel make visible or hidden.
        Form = new TPropertyForm(Panel, Panel);
        layout->addWidget(Form);
        // Each hook records what it was called with and returns the answer field; an empty
        // optional stands for a cancelled dialog.
        Form->ShowMessage = [this](const QString& text) { Messages.push_back(text); };
        Form->ChooseColor = [this](const QColor& initial) {
            ColorDialogOpenedWith.push_back(initial);
            return ColorAnswer;
        };
        Form->ChooseFont = [this](const TFontData& initial) {
            FontDialogOpenedWith.push_back(initial);
            return FontAnswer;
        };
        Form->ChooseSaveFile = [this](const QString& folder) {
            FileDialogOpenedIn.push_back(folder);
            return FileAnswer;
        };
        Form->ProjectPath = [this] { return ProjectPath; };
        // Built in this order, the second kind's sheet is the one still under construction when
        // the constructor ends.
        Rows = buildTestListing(*Form);
        Other = buildOtherListing(*Form);
        Form->HidePanel();
        Window.show();
        Window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
    }

    // Clicks into the field, selects its text and types over it, as a user would.
    static void typeInto(QLineEdit* edit, const QString& text, bool enter = true) {
        QTest::mouseClick(edit, Qt::LeftButton);
        EXPECT_TRUE(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
        if (enter)
            QTest::keyClick(edit, Qt::Key_Return);
    }

    // Clicks well inside the worksheet so the focus leaves the panel and a focused field applies
    // its text.
    void clickWorksheet() { QTest::mouseClick(Worksheet, Qt::LeftButton, {}, QPoint(100, 100)); }

    // Shows the gauge's sheet and forgets what showing it did.
    void showGauge() {
        Form->ShowObject(&Gauge);
        // Loading the sheet logs nothing itself, but clearing here makes the log start empty for
        // the steps under test.
        Gauge.Calls.clear();
    }

    // Declared before the window, so they outlive the sheets that point to them.
    TTestInstrument Gauge;
    TTestInstrument SecondGauge;
    TOtherInstrument Led;

    // Owns the worksheet and the panel as child widgets, and the form sits in the panel, so
    // deleting the window deletes every row.
    QWidget Window;
    QWidget* Worksheet = nullptr;
    QWidget* Panel = nullptr;
    TPropertyForm* Form = nullptr;
    TTestRows Rows;
    TOtherRows Other;

    std::vector<QString> Messages;
    // Left empty unless a test sets them, so a dialog counts as cancelled by default.
    std::optional<QColor> ColorAnswer;
    std::optional<TFontData> FontAnswer;
    std::optional<QString> FileAnswer;
    // Arguments each hook was called with, one entry per opening, in order.
    std::vector<QColor> ColorDialogOpenedWith;
    std::vector<TFontData> FontDialogOpenedWith;
    std::vector<QString> FileDialogOpenedIn;
    // An empty path stands for no project folder, which also sends the file dialog to the working
    // folder.
    std::string ProjectPath;
};
