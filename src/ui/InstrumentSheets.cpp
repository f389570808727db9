/*
 * Fills a property form with the rows of the numeric display's sheet, each row bound to a getter
 * and setter pair of the display or its base classes. The listing is made and registered under the
 * display's kind code before any row is added, and its box is left hidden once every row is in.
 */
#include "ui/InstrumentSheets.h"

#include "instruments/SGNumericDisp.h"
#include "ui/PropertyForm.h"

#include <QScrollArea>

namespace {

constexpr int kHelpHeight = 140;

// Turns a UTF-8 literal into a QString, so that the umlauts in captions such as "Abmaße" come
// through.
QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

void BuildNumericDispSheet(TPropertyForm& form) {
    using Display = TSGNumericDisp;
    TEEListing& listing = form.NewListing();
    form.RegisterListing(listing, Display::kKindCode);
    form.AddTitel(text("Numerische Digitalanzeige"));
    form.AddLinie();
    // The name row pairs a text field with a show check box; the source row below does the same
    // for the input.
    form.AddZeichenUAuswahl(text("Name"), text("Zeigen"), &TSGElementBase::GetName, &TSGElementBase::SetName,
                            &Display::GetShowName, &Display::SetShowName);
    form.AddEingangUAuswahl(&TSGElementBase::GetSource, &TSGElementBase::SetSource, &Display::GetShowSource,
                            &Display::SetShowSource);
    form.AddZeichenUAuswahl(text("Einheit"), text("Zeigen"), &Display::GetUnit, &Display::SetUnit,
                            &Display::GetShowUnit, &Display::SetShowUnit);
    form.AddLinie();
    // The position and size rows take the getters and setters of TSGElement rather than of the
    // display.
    form.AddIntPaar(text("Position"), text("X ="), text("Y ="), &TSGElement::GetLeft, &TSGElement::SetLeft,
                    &TSGElement::GetTop, &TSGElement::SetTop);
    form.AddIntPaar(text("Abmaße"), text("Breite"), text("Höhe"), &TSGElement::GetWidth,
                    &TSGElement::SetWidth, &TSGElement::GetHeight, &TSGElement::SetHeight);
    form.AddLinie();
    form.AddIntFeld(text("Nachkommastellen"), &Display::GetDecimals, &Display::SetDecimals);
    // This check box gets an empty second caption, unlike the name and unit rows.
    form.AddAuswahlFeld(text("Feste Kommastellen"), QString(), &Display::GetFixedDecimals,
                        &Display::SetFixedDecimals);
    form.AddLinie();
    form.AddFont(text("Schriftart"), &Display::GetFont, &Display::SetFont);
    form.AddFarbe(text("Hintergrundfarbe"), &Display::GetBackColor, &Display::SetBackColor);
    form.AddFarbe(text("Rahmenfarbe"), &Display::GetFrameColor, &Display::SetFrameColor);
    form.AddIntFeld(text("Rahmenbreite"), &Display::GetFrameWidth, &Display::SetFrameWidth);
    form.AddLinie();
    form.AddBeschreibung(kHelpHeight,
                         text("Zeigt Zahlenwert numerisch an, der sich aus der in Eingang definierten "
                              "Berechnungsvorschrift bestimmt. Eingangswerte müssen als Zahlenwert (\"F\") "
                              "formatiert sein \nBsp: Eingang \"#5+1\" führt mit Befehl \"#5F12,3;\" zur "
                              "Anzeige \"13,3\""));
    listing.Box->hide();
}
