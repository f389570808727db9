/*
 * Runs the property panel: every instrument kind's sheet is filed as a build function and built
 * into a TEEListing scroll box the first time it is needed. One sheet is shown at a time, bound to
 * the shown instrument. ShowObject first applies any unconfirmed text of the previous sheet, hides
 * it, builds or finds the new sheet and loads each row under FLoading. ElementChanged reloads rows
 * whose fields hold no pending text, while HidePanel and ApplyPendingEdit push pending text to the
 * instrument. Building needs an order: NewListing sets the listing under construction and resets
 * NextRowTop, RegisterListing sets its box and code, then each Add places a row through RowParent
 * and PlaceRow.
 */
#include "ui/PropertyForm.h"

#include "core/ElementBase.h"
#include "instruments/SheetBuilder.h"
#include "instruments/Texts.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace {

// Whether a field of the row holds text that is not yet applied (rows' fields report it applied
// or refused at once and clear their modified flag).
bool holdsPendingText(const QWidget& row) {
    // findChildren searches every descendant, so fields nested deep inside a row count too.
    const QList<QLineEdit*> edits = row.findChildren<QLineEdit*>();
    return std::any_of(edits.begin(), edits.end(), [](const QLineEdit* edit) { return edit->isModified(); });
}

// Applies the texts of the row fields below `root` that are not yet applied: a field that is
// dropped into keeps no focus, so it never reports on losing it.
void reportPendingTexts(QWidget& root) {
    // Only TRowEdit fields report; a plain QLineEdit holding modified text is passed over.
    for (QLineEdit* edit : root.findChildren<QLineEdit*>())
        if (auto* rowEdit = dynamic_cast<TRowEdit*>(edit); rowEdit && rowEdit->isModified())
            rowEdit->ReportEditingDone();
}

// Sets a flag for the lifetime of the guard.
class TFlagGuard {
public:
    // Restores the earlier value rather than false, so guards can nest without clearing an outer
    // guard's flag.
    explicit TFlagGuard(bool& flag) : FFlag(flag), FWas(flag) { FFlag = true; }
    ~TFlagGuard() { FFlag = FWas; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& FFlag;
    bool FWas;
};

// The property panel's side of a kind's sheet: each row operation adds that row kind.
class TFormSheetBuilder final : public TSheetBuilder {
public:
    // Each operation adds one row to whichever listing is under construction on the form, so it
    // must be used only between RegisterListing and the end of the build.
    explicit TFormSheetBuilder(TPropertyForm& form) : FForm(form) {}

    void Title(const QString& caption) override { FForm.AddTitel(caption); }
    void Line() override { FForm.AddLinie(); }
    void Help(int height, const QString& text) override { FForm.AddBeschreibung(height, text); }
    void Text(const QString& caption, const TSetting<std::string>& text) override {
        limitLength(FForm.Add<TEEEZeichenfeld>(caption, text.Accessor())->Edit, text);
    }
    void Formula(const TSetting<std::string>& formula) override {
        FForm.Add<TEEEEingang>(formula.Accessor());
    }
    void TextWithCheck(const QString& caption, const QString& checkCaption, const TSetting<std::string>& text,
                       const TSetting<bool>& check) override {
        limitLength(FForm.Add<TEEEZeichenUAuswahl>(caption, checkCaption, text.Accessor(), check.Accessor())->Edit,
                    text);
    }
    void FormulaWithCheck(const TSetting<std::string>& formula, const TSetting<bool>& check) override {
        FForm.Add<TEEEEingangUAuswahl>(formula.Accessor(), check.Accessor());
    }
    void CaptionedFormulaWithCheck(const QString& caption, const QString& checkCaption,
                                   const TSetting<std::string>& formula, const TSetting<bool>& check) override {
        // The row is built without captions, so they are set on its label and check box
        // afterwards.
        auto* row = FForm.Add<TEEEEingangUAuswahl>(formula.Accessor(), check.Accessor());
        row->Label->setText(caption);
        row->Check->setText(checkCaption);
    }
    void OutputWithCheck(const TSetting<std::string>& output, const TSetting<bool>& check) override {
        FForm.Add<TEEEAusgangUAuswahl>(output.Accessor(), check.Accessor());
    }
    void IntPair(const QString& caption, const QString& caption1, const QString& caption2,
                 const TSetting<int32_t>& first, const TSetting<int32_t>& second) override {
        FForm.Add<TEEEIntPaar>(caption, caption1, caption2, first.Accessor(), second.Accessor());
    }
    void RealPair(const QString& caption, const QString& caption1, const QString& caption2,
                  const TSetting<double>& first, const TSetting<double>& second) override {
        FForm.Add<TEEERealPaar>(caption, caption1, caption2, first.Accessor(), second.Accessor());
    }
    void IntField(const QString& caption, const TSetting<int32_t>& value) override {
        FForm.Add<TEEEIntFeld>(caption, value.Accessor());
    }
    void RealField(const QString& caption, const TSetting<double>& value) override {
        FForm.Add<TEEERealFeld>(caption, value.Accessor());
    }
    void IntDouble(const QString& caption1, const QString& caption2, const TSetting<int32_t>& first,
                   const TSetting<int32_t>& second) override {
        FForm.Add<TEEEIntDoppel>(caption1, caption2, first.Accessor(), second.Accessor());
    }
    void RealDouble(const QString& caption1, const QString& caption2, const TSetting<double>& first,
                    const TSetting<double>& second) override {
        FForm.Add<TEEERealDoppel>(caption1, caption2, first.Accessor(), second.Accessor());
    }
    void Check(const QString& caption, const QString& checkCaption, const TSetting<bool>& value) override {
        FForm.Add<TEEEAuswahlFeld>(caption, checkCaption, value.Accessor());
    }
    void Color(const QString& caption, const TSetting<TColor>& value) override {
        FForm.Add<TEEEFarbe>(caption, value.Accessor());
    }
    void Font(const QString& caption, const TSetting<TFontData>& value) override {
        FForm.Add<TEEEFont>(caption, value.Accessor());
    }
    void FileChoice(const QString& caption, const TSetting<std::string>& value) override {
        limitLength(FForm.Add<TEEEDateiauswahl>(caption, value.Accessor())->Edit, value);
    }

private:
    // The field takes no more than the setting keeps.
    static void limitLength(QLineEdit* edit, const TSetting<std::string>& setting) {
        // The setting's MaxLength is narrowed to the int that QLineEdit takes.
        edit->setMaxLength(static_cast<int>(setting.MaxLength()));
    }

    TPropertyForm& FForm;
};

} // namespace

void TPropertyEditor::HidePanel() {
    FForm.HidePanel();
}

// The sheet starts zero pixels tall and grows in PlaceRow as rows are added. Constructing the
// listing makes it the listing under construction and restarts rows at the top.
TEEListing::TEEListing(TPropertyForm& form) : TPropertyEditor(form), Box(new QScrollArea(&form)) {
    Box->setFrameShape(QFrame::NoFrame);
    Box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* sheet = new QWidget;
    sheet->resize(kRowWidth, 0);
    Box->setWidget(sheet);
    Box->hide();
    form.ListingUnderConstruction = this;
    form.NextRowTop = 0;
}

void TEEListing::ShowObject(TSGElementBase* obj) {
    FForm.ShowObject(obj);
}

TPropertyForm::TPropertyForm(QWidget* parent, QWidget* panel)
    : QWidget(parent, Qt::FramelessWindowHint), ListingTable(kInitialCodes, nullptr),
      FPanel(panel ? panel : this) {
    setObjectName(QStringLiteral("PropertyForm"));
    resize(kDesignWidth, kDesignHeight);
    setFont(PanelFont());

    FLayout = new QGridLayout(this);
    FLayout->setContentsMargins(0, 0, 0, 0);
    // Every box is added to grid cell 0,0, so all boxes overlap there and only the one shown is
    // visible.
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->hide();
    addBox(*ScrollBox1);

    ShowMessage = [this](const QString& text) {
        QMessageBox::information(this, QGuiApplication::applicationDisplayName(), text);
    };
    // The colour dialog returns an invalid colour when cancelled, and that becomes nullopt.
    ChooseColor = [this](const QColor& initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, this);
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    };
    ChooseFont = [this](const TFontData& initial) -> std::optional<TFontData> {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, ToQFont(initial), this);
        if (!ok)
            return std::nullopt;
        // The font dialog carries no colour, so the initial colour is kept.
        return FromQFont(chosen, initial.Color);
    };
    ChooseSaveFile = [this](const QString& folder) -> std::optional<QString> {
        const QString name = QFileDialog::getSaveFileName(this, TTexts::tr("Dateiname"), folder, QString(),
                                                          nullptr, QFileDialog::DontConfirmOverwrite);
        if (name.isEmpty())
            return std::nullopt;
        return name;
    };
}

TPropertyForm::~TPropertyForm() {
    // A field losing its focus while the form goes would report to a form that is gone.
    SilenceRowFields(*this);
    ListingUnderConstruction = nullptr;
    ShownObject = nullptr;
}

TEEListing& TPropertyForm::NewListing() {
    // FListings owns the listing; its box is a child widget of the form.
    FListings.push_back(std::make_unique<TEEListing>(*this));
    addBox(*FListings.back()->Box);
    return *FListings.back();
}

void TPropertyForm::RegisterListing(TEEListing& listing, int32_t code) {
    // A negative code files nothing, and neither the box nor the current code changes.
    if (code < 0)
        return;
    // Example: code 14 with 11 places grows the table to 15, leaving places 11 to 13 null.
    if (static_cast<size_t>(code) >= ListingTable.size())
        ListingTable.resize(static_cast<size_t>(code) + 1, nullptr);
    ListingTable[static_cast<size_t>(code)] = &listing;
    BoxUnderConstruction = listing.Box;
    CurrentClassCode = code;
}

// Filing a code again before it is built replaces the build function; once it is built, ListingAt
// returns the built listing and a newly filed function is never run.
void TPropertyForm::BuildSheet(int32_t code, void (*build)(TSheetBuilder& sheet)) {
    if (code < 0 || !build)
        return;
    if (static_cast<size_t>(code) >= FPendingSheets.size())
        FPendingSheets.resize(static_cast<size_t>(code) + 1, nullptr);
    if (static_cast<size_t>(code) >= ListingTable.size())
        ListingTable.resize(static_cast<size_t>(code) + 1, nullptr);
    FPendingSheets[static_cast<size_t>(code)] = build;
}

TEEListing* TPropertyForm::builtListing(int32_t code) const {
    if (code < 0 || static_cast<size_t>(code) >= ListingTable.size())
        return nullptr;
    return ListingTable[static_cast<size_t>(code)];
}

TEEListing* TPropertyForm::ListingAt(int32_t code) {
    if (TEEListing* built = builtListing(code))
        return built;
    if (code < 0 || static_cast<size_t>(code) >= FPendingSheets.size() || !FPendingSheets[static_cast<size_t>(code)])
        return nullptr;
    // The pending slot is cleared before building, so each build function runs at most once.
    const auto build = std::exchange(FPendingSheets[static_cast<size_t>(code)], nullptr);
    TEEListing& listing = NewListing();
    RegisterListing(listing, code);
    TFormSheetBuilder builder(*this);
    build(builder);
    // Stays hidden until ShowObject shows it.
    listing.Box->hide();
    return &listing;
}

void TPropertyForm::ShowObject(TSGElementBase* obj) {
    if (!obj)
        return;
    FPanel->show();
    TEEListing* previous = builtListing(CurrentClassCode);
    // A field still being edited belongs to the instrument shown so far: it reports first.
    if (previous) {
        // Not forced: the focus moves only if a field of the old sheet has it.
        takeFocusFromRows(*previous, false);
        reportPendingTexts(*previous->Box);
    }
    // A newly shown instrument's sheet starts at its top, whatever the last one scrolled to.
    const bool newObject = obj != ShownObject;
    ShownObject = obj;
    {
        // Hiding the old box can move the focus and make fields report, and ElementChanged ignores
        // everything while FLoading is set.
        const TFlagGuard loading(FLoading);
        if (previous)
            previous->Box->hide();
        CurrentClassCode = obj->FKindCode;
    }
    // May build the sheet now, on its first use.
    TEEListing* listing = ListingAt(CurrentClassCode);
    if (!listing) {
        if (ShowMessage)
            ShowMessage(EngineText(kNoListingMessage));
        return;
    }
    // Rows read Loading() to tell their own filling apart from user edits.
    const TFlagGuard loading(FLoading);
    for (TEEEintrag* row : listing->Entries)
        row->LoadValue(obj);
    listing->Box->show();
    // The same instrument shown again keeps its scroll position.
    if (newObject)
        listing->Box->verticalScrollBar()->setValue(0);
}

void TPropertyForm::HidePanel() {
    if (FPanel->isHidden())
        return;
    if (TEEListing* listing = builtListing(CurrentClassCode)) {
        // Forced, so the focus moves onto the box even when no field of it has the focus.
        takeFocusFromRows(*listing, true);
        reportPendingTexts(*listing->Box);
    }
    FPanel->hide();
}

void TPropertyForm::ElementChanged(TSGElementBase* element) {
    // Ignores changes the panel made itself (FApplying), changes made while rows load, other
    // instruments and a hidden panel.
    if (!element || element != ShownObject || FApplying || FLoading || FPanel->isHidden())
        return;
    TEEListing* listing = builtListing(CurrentClassCode);
    if (!listing)
        return;
    // A field holding text not yet applied keeps it, and its row its values: typed, pasted or
    // dropped in, with the focus or without. A field that only has the focus follows, so that
    // leaving it applies what it shows now and never an old value.
    const TFlagGuard loading(FLoading);
    for (TEEEintrag* row : listing->Entries)
        if (!holdsPendingText(*row))
            row->LoadValue(element);
}

void TPropertyForm::ApplyPendingEdit() {
    if (FPanel->isHidden())
        return;
    TEEListing* listing = builtListing(CurrentClassCode);
    if (!listing)
        return;
    // The window's focus field; it is handled only if it sits inside this sheet's box.
    QWidget* focus = listing->Box->window()->focusWidget();
    // Check boxes apply at every change; only a text field can hold something unconfirmed.
    if (auto* edit = dynamic_cast<TRowEdit*>(focus); edit && listing->Box->isAncestorOf(focus))
        edit->ReportEditingDone();
    // Then every other modified field of the sheet reports too.
    reportPendingTexts(*listing->Box);
}

QWidget* TPropertyForm::RowParent() {
    // With no box under construction, rows are created on the form itself and PlaceRow hides them.
    return BoxUnderConstruction ? BoxUnderConstruction->widget() : this;
}

void TPropertyForm::PlaceRow(TEEEintrag& row, int height) {
    // Rows stack downwards: heights 20 and 30 give tops 0 and 20 and leave NextRowTop at 50.
    row.setGeometry(0, NextRowTop, kRowWidth, height);
    NextRowTop += height;
    if (ListingUnderConstruction)
        ListingUnderConstruction->Entries.push_back(&row);
    QWidget* sheet = row.parentWidget();
    if (!BoxUnderConstruction || sheet != BoxUnderConstruction->widget()) {
        // Without a registered listing there is no sheet to show the row on.
        row.hide();
        return;
    }
    // geometry().bottom() is top + height - 1, so a row at 20 with height 30 makes the sheet at
    // least 50 tall. The sheet never shrinks here.
    sheet->resize(kRowWidth, std::max(sheet->height(), row.geometry().bottom() + 1));
    // A row added while the sheet is visible must be shown itself, or it stays hidden.
    if (sheet->isVisible())
        row.show();
}

void TPropertyForm::addBox(QScrollArea& box) {
    FLayout->addWidget(&box, 0, 0);
}

void TPropertyForm::takeFocusFromRows(TEEListing& listing, bool force) {
    QScrollArea* box = listing.Box;
    // The window's focus field, also while the window is inactive.
    QWidget* pending = box->window()->focusWidget();
    // A focus field outside the box is not this sheet's and is ignored.
    if (pending && !box->isAncestorOf(pending))
        pending = nullptr;
    if (!force && !pending)
        return;
    // Read before setFocus: an active window tells the field it lost the focus itself, so it needs
    // no report here.
    const bool active = box->isActiveWindow();
    box->setFocus(Qt::OtherFocusReason);
    if (active || !pending)
        return;
    // An inactive window moves its focus without telling the field; it reports here instead.
    if (auto* edit = dynamic_cast<TRowEdit*>(pending))
        edit->ReportEditingDone();
    if (auto* check = dynamic_cast<TRowCheck*>(pending))
        check->ReportEditingDone();
}
