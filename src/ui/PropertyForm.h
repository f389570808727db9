#pragma once

#include "core/Settings.h"
#include "ui/Fonts.h"
#include "ui/PropertyRows.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class QGridLayout;
class QScrollArea;
class TPropertyForm;
class TSGElementBase;
class TSheetBuilder;

// What the panel shows when an instrument kind has no sheet.
inline constexpr const char* kNoListingMessage =
    QT_TRANSLATE_NOOP("Signalo", "EEInit in Unit uInit nicht aufgerufen!");

// Base of the property sheets: reaches the panel they are shown on.
class TPropertyEditor {
public:
    explicit TPropertyEditor(TPropertyForm& form) : FForm(form) {}
    virtual ~TPropertyEditor() = default;
    TPropertyEditor(const TPropertyEditor&) = delete;
    TPropertyEditor& operator=(const TPropertyEditor&) = delete;

    // Applies a pending edit and hides the panel.
    void HidePanel();

protected:
    TPropertyForm& FForm;
};

// The property sheet of one instrument kind: its rows in display order, on a scroll box of
// their own that is visible only while the sheet is shown.
class TEEListing : public TPropertyEditor {
public:
    explicit TEEListing(TPropertyForm& form);

    // Shows the sheet of the instrument's kind, filled with its values.
    void ShowObject(TSGElementBase* obj);

    std::vector<TEEEintrag*> Entries;
    QScrollArea* Box = nullptr;
};

// The property panel's form: holds one sheet per instrument kind, built once at start and
// rebound to whichever instrument is shown; changed fields apply to that instrument at once.
class TPropertyForm : public QWidget {
public:
    static constexpr int kDesignWidth = 400;
    static constexpr int kDesignHeight = 240;
    // The rows' font (PanelFont): narrower than the window's, so that captions fit their places.
    static constexpr int kFontPixels = kPanelFontPixels;
    // Class codes 0 to 10 have a place from the start; higher ones get one when registered.
    static constexpr int32_t kInitialCodes = 11;

    using TShowMessage = std::function<void(const QString&)>;
    // A dialog answers nullopt when the user cancels it.
    using TChooseColor = std::function<std::optional<QColor>(const QColor& initial)>;
    using TChooseFont = std::function<std::optional<TFontData>(const TFontData& initial)>;
    using TChooseFile = std::function<std::optional<QString>(const QString& folder)>;

    // The panel is what ShowObject shows and HidePanel hides; without one, the form itself.
    TPropertyForm(QWidget* parent, QWidget* panel);
    ~TPropertyForm() override;
    TPropertyForm(const TPropertyForm&) = delete;
    TPropertyForm& operator=(const TPropertyForm&) = delete;

    // Constructs a listing owned by the form; it becomes the listing under construction.
    TEEListing& NewListing();
    // Files the listing under the class code; its rows go onto its box from now on.
    void RegisterListing(TEEListing& listing, int32_t code);
    // The listing of a class code, built now if it was only filed so far; or null.
    TEEListing* ListingAt(int32_t code);
    // Files an instrument kind's sheet under the kind's code. It is built row by row the first
    // time it is asked for: a sheet nobody looks at costs nothing at start-up.
    void BuildSheet(int32_t code, void (*build)(TSheetBuilder& sheet));

    void ShowObject(TSGElementBase* obj);
    void HidePanel();
    QWidget* Panel() const { return FPanel; }
    // A setting of an instrument changed from elsewhere (keys, a drag, a menu, a file): if it is
    // the one on the sheet, every row shows its value again, except a row whose field holds typed
    // text not yet applied.
    void ElementChanged(TSGElementBase* element);
    // Applies what is typed in a field of the sheet but not yet confirmed, and leaves the field
    // to the user (saving a project takes every edit with it).
    void ApplyPendingEdit();

    // Marks a change a row makes itself, so that the sheet is not refilled for it.
    class TApplying {
    public:
        explicit TApplying(TPropertyForm& form) : FForm(form), FWas(form.FApplying) { FForm.FApplying = true; }
        ~TApplying() { FForm.FApplying = FWas; }
        TApplying(const TApplying&) = delete;
        TApplying& operator=(const TApplying&) = delete;

    private:
        TPropertyForm& FForm;
        bool FWas;
    };

    // Row-adding operations: each row takes the next place of the listing under construction.
    TEEETitel* AddTitel(const QString& caption) { return Add<TEEETitel>(caption); }
    TEEELinie* AddLinie() { return Add<TEEELinie>(); }
    TEEEBeschreibung* AddBeschreibung(int height, const QString& text) {
        return Add<TEEEBeschreibung>(height, text);
    }

    template <class CT, class CC>
    TEEEZeichenUAuswahl*
    AddZeichenUAuswahl(const QString& caption, const QString& checkCaption,
                       void (CT::*textGetter)(std::string&) const, void (CT::*textSetter)(const std::string&),
                       void (CC::*checkGetter)(bool&) const, void (CC::*checkSetter)(const bool&)) {
        return Add<TEEEZeichenUAuswahl>(caption, checkCaption, MakeAccessor(textGetter, textSetter),
                                        MakeAccessor(checkGetter, checkSetter));
    }

    template <class CT, class CC>
    TEEEEingangUAuswahl*
    AddEingangUAuswahl(void (CT::*textGetter)(std::string&) const, void (CT::*textSetter)(const std::string&),
                       void (CC::*checkGetter)(bool&) const, void (CC::*checkSetter)(const bool&)) {
        return Add<TEEEEingangUAuswahl>(MakeAccessor(textGetter, textSetter),
                                        MakeAccessor(checkGetter, checkSetter));
    }

    template <class CT, class CC>
    TEEEAusgangUAuswahl*
    AddAusgangUAuswahl(void (CT::*textGetter)(std::string&) const, void (CT::*textSetter)(const std::string&),
                       void (CC::*checkGetter)(bool&) const, void (CC::*checkSetter)(const bool&)) {
        return Add<TEEEAusgangUAuswahl>(MakeAccessor(textGetter, textSetter),
                                        MakeAccessor(checkGetter, checkSetter));
    }

    template <class C1, class C2>
    TEEEIntPaar* AddIntPaar(const QString& caption, const QString& caption1, const QString& caption2,
                            void (C1::*getter1)(int32_t&) const, void (C1::*setter1)(const int32_t&),
                            void (C2::*getter2)(int32_t&) const, void (C2::*setter2)(const int32_t&)) {
        return Add<TEEEIntPaar>(caption, caption1, caption2, MakeAccessor(getter1, setter1),
                                MakeAccessor(getter2, setter2));
    }

    template <class C>
    TEEEIntFeld* AddIntFeld(const QString& caption, void (C::*getter)(int32_t&) const,
                            void (C::*setter)(const int32_t&)) {
        return Add<TEEEIntFeld>(caption, MakeAccessor(getter, setter));
    }

    template <class C>
    TEEEFarbe* AddFarbe(const QString& caption, void (C::*getter)(TColor&) const,
                        void (C::*setter)(const TColor&)) {
        return Add<TEEEFarbe>(caption, MakeAccessor(getter, setter));
    }

    template <class C>
    TEEEFont* AddFont(const QString& caption, void (C::*getter)(TFontData&) const,
                      void (C::*setter)(const TFontData&)) {
        return Add<TEEEFont>(caption, MakeAccessor(getter, setter));
    }

    template <class C>
    TEEEAuswahlFeld* AddAuswahlFeld(const QString& caption, const QString& checkCaption,
                                    void (C::*getter)(bool&) const, void (C::*setter)(const bool&)) {
        return Add<TEEEAuswahlFeld>(caption, checkCaption, MakeAccessor(getter, setter));
    }

    template <class C>
    TEEEDateiauswahl* AddDateiauswahl(const QString& caption, void (C::*getter)(std::string&) const,
                                      void (C::*setter)(const std::string&)) {
        return Add<TEEEDateiauswahl>(caption, MakeAccessor(getter, setter));
    }

    // Any row kind, constructed with its captions and accessors (MakeAccessor) and placed like
    // the rows above; the kinds without an adding operation are put on a sheet this way.
    template <class TRow, class... TArgs> TRow* Add(TArgs&&... args) {
        static_assert(std::is_base_of_v<TEEEintrag, TRow>, "only rows go on a sheet");
        // Owned by the sheet widget it is placed on.
        return new TRow(*this, std::forward<TArgs>(args)...);
    }

    // Where a row under construction is created: the box under construction's sheet.
    QWidget* RowParent();
    // Puts a new row at NextRowTop, appends it to the listing under construction, advances.
    void PlaceRow(TEEEintrag& row, int height);

    // Whether the rows are being filled by the framework rather than edited by the user.
    bool Loading() const { return FLoading; }

    // The framework's state; a test builds an independent form with its own.
    std::vector<TEEListing*> ListingTable;
    int32_t CurrentClassCode = 0;
    TEEListing* ListingUnderConstruction = nullptr;
    QScrollArea* BoxUnderConstruction = nullptr;
    int NextRowTop = 0;
    // The instrument on the sheet; every accessor is invoked on it. Callers hide the panel
    // before they free the instrument it shows.
    TSGElementBase* ShownObject = nullptr;
    // The form's own scroll box; stays hidden and empty.
    QScrollArea* ScrollBox1 = nullptr;

    // The message box and the dialogs, replaceable for tests.
    TShowMessage ShowMessage;
    TChooseColor ChooseColor;
    TChooseFont ChooseFont;
    TChooseFile ChooseSaveFile;
    // The folder of the current project (with its trailing separator), or empty.
    std::function<std::string()> ProjectPath;
    // Carries out a change a row makes to the instrument on the sheet (the function given), so
    // that it can be undone; none: the change is made as it is.
    std::function<void(TSGElementBase&, const std::function<void()>&)> RecordChange;

private:
    void addBox(QScrollArea& box);
    // Moves the keyboard focus onto the sheet's box so that a field being edited reports its
    // text now; unless forced, only when such a field has the focus.
    void takeFocusFromRows(TEEListing& listing, bool force);

    // The listing of a code only if it is built already.
    TEEListing* builtListing(int32_t code) const;

    QWidget* FPanel = nullptr;
    QGridLayout* FLayout = nullptr;
    // The sheets filed but not built yet, by class code.
    std::vector<void (*)(TSheetBuilder&)> FPendingSheets;
    std::vector<std::unique_ptr<TEEListing>> FListings;
    bool FLoading = false;
    bool FApplying = false;
};
