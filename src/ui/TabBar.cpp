/*
 * Draws a row of tabs as child widgets that each paint a cached picture of their face, over a bar
 * that paints only its own cached background with a bottom border line. Widths, Captions and Lefts
 * are indexed by tab and sized to Count in the constructor; Layout turns Widths into positions,
 * hands each tab its caption and places the current tab selected, so it must run after Widths and
 * Captions are set. A press on a tab reaches the bar through the tab's OnPress. selectTab then
 * returns the old tab to its normal bounds, enlarges and raises the new one, and fires OnChange.
 */
#include "ui/TabBar.h"

#include "ui/Fonts.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kCaptionPixelSize = 12;
constexpr int32_t kMinTabWidth = 72;
constexpr int32_t kMaxTabWidth = 100;
constexpr int32_t kCaptionRoom = 20;

// The grey of row `row` of a normal face: 245 at the top, 3 levels darker per row down to 221,
// then slowly darker towards the bottom.
int faceGrey(int row, int height) {
    if (row <= 8)
        return 245 - 3 * row;
    // Worked example for height 24: rows 0 to 8 give 245 down to 221, rest is 15, row 9 gives 220
    // and row 23 gives 220 - 14 * 12 / 15 = 209; the max keeps the division defined for a height
    // of 9 or less.
    const int rest = std::max(1, height - 9);
    return 220 - (row - 9) * 12 / rest;
}

} // namespace

TTabElement::TTabElement(QWidget* parent) : QWidget(parent) {
    setFont(UiFont(kCaptionPixelSize));
}

void TTabElement::ResetFaces() {
    // A zero size would give a null picture that NormalFace would redraw on every paint, hence at
    // least 1; the caption is copied, so a later change of Caption shows only after the next
    // reset.
    FNormalSize = QSize(std::max(1, width()), std::max(1, height()));
    FFaceCaption = Caption;
    FNormalFace = QPixmap();
    FSelectedFace = QPixmap();
    update();
}

const QPixmap& TTabElement::NormalFace() {
    if (!FNormalFace.isNull())
        return FNormalFace;
    const int w = FNormalSize.width();
    const int h = FNormalSize.height();
    FNormalFace = QPixmap(w, h);
    QPainter painter(&FNormalFace);
    // One horizontal line per row makes the top-to-bottom gradient.
    for (int row = 0; row < h; ++row) {
        const int grey = faceGrey(row, h);
        painter.setPen(QColor(grey, grey, grey));
        painter.drawLine(0, row, w - 1, row);
    }
    painter.setPen(kBorderColor);
    painter.drawRect(0, 0, w - 1, h - 1);
    painter.setPen(Qt::black);
    painter.setFont(font());
    painter.drawText(QRect(0, 0, w, h), Qt::AlignCenter, FFaceCaption);
    return FNormalFace;
}

const QPixmap& TTabElement::SelectedFace() {
    if (!FSelectedFace.isNull())
        return FSelectedFace;
    // Open at the bottom, so that the selected tab joins the tool page below it.
    const int sw = FNormalSize.width() + 4;
    // The 4 extra pixels match selectedBounds: 2 on each side and the kTop strip above the normal
    // tab.
    const int sh = FNormalSize.height() + 4;
    FSelectedFace = QPixmap(sw, sh);
    QPainter painter(&FSelectedFace);
    painter.fillRect(0, 0, sw, sh, Qt::white);
    painter.setPen(kBorderColor);
    painter.drawLine(0, 0, sw - 1, 0);
    painter.drawLine(0, 0, 0, sh - 1);
    painter.drawLine(sw - 1, 0, sw - 1, sh - 1);
    painter.setPen(Qt::black);
    painter.setFont(font());
    painter.drawText(QRect(0, 0, sw, sh), Qt::AlignCenter, FFaceCaption);
    return FSelectedFace;
}

void TTabElement::paintEvent(QPaintEvent*) {
    // The widget has the size of its face, so the picture covers it exactly.
    const QPixmap& face = Selected ? SelectedFace() : NormalFace();
    QPainter painter(this);
    painter.drawPixmap(0, 0, face);
}

void TTabElement::mousePressEvent(QMouseEvent* event) {
    if (OnPress)
        OnPress(this);
    // Accepted so the press does not also go on to the bar.
    event->accept();
}

int32_t TTabBar::FittingWidth(const QString& caption) {
    const QFontMetrics metrics(UiFont(kCaptionPixelSize));
    // Example: a caption 40 pixels wide gives 60, raised to 72; one 90 wide gives 110, cut to 100.
    return std::clamp(metrics.horizontalAdvance(caption) + kCaptionRoom, kMinTabWidth, kMaxTabWidth);
}

TTabBar::TTabBar(QWidget* owner, int32_t count) : QWidget(owner), Count(std::max(0, count)) {
    // The background picture covers the whole bar, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    const auto n = static_cast<size_t>(Count);
    // Every tab starts 100 wide until the owner sets Widths and calls Layout.
    Widths.assign(n, 100);
    Captions.assign(n, QString());
    Lefts.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        auto* tab = new TTabElement(this);
        tab->Index = static_cast<int32_t>(i);
        tab->show();
        Tabs.push_back(tab);
    }
}

const QPixmap& TTabBar::Background() {
    const QSize size(std::max(1, width()), std::max(1, height()));
    if (FBackground.size() == size)
        return FBackground;
    FBackground = QPixmap(size);
    QPainter painter(&FBackground);
    painter.fillRect(FBackground.rect(), palette().color(QPalette::Window));
    painter.setPen(TTabElement::kBorderColor);
    // The selected tab reaches the bottom row and is filled white there, so it covers this line
    // where it joins the page.
    painter.drawLine(0, size.height() - 1, size.width() - 1, size.height() - 1);
    return FBackground;
}

QRect TTabBar::normalBounds(int32_t index) const {
    const auto i = static_cast<size_t>(index);
    return QRect(Lefts[i], kTop, Widths[i], height() - kTop);
}

QRect TTabBar::selectedBounds(int32_t index) const {
    const auto i = static_cast<size_t>(index);
    return QRect(Lefts[i] - 2, 0, Widths[i] + 4, height());
}

void TTabBar::Layout() {
    // Cleared so Background draws afresh even when the size has not changed.
    FBackground = QPixmap();
    for (int32_t i = 0; i < Count; ++i) {
        const auto at = static_cast<size_t>(i);
        // Example: widths 80 and 90 give lefts 2, 83 and 174, with a 1-pixel gap between tabs.
        Lefts[at] = i == 0 ? kFirstLeft : Lefts[at - 1] + Widths[at - 1] + 1;
    }
    for (int32_t i = 0; i < Count; ++i) {
        TTabElement* tab = Tabs[static_cast<size_t>(i)];
        tab->Index = i;
        tab->Caption = Captions[static_cast<size_t>(i)];
        tab->setObjectName(QStringLiteral("Tab%1").arg(i));
        tab->OnPress = [this](TTabElement* pressed) { tabPressed(pressed); };
        tab->Selected = false;
        tab->setGeometry(normalBounds(i));
        tab->ResetFaces();
    }
    // With Current out of range every tab stays normal.
    if (Current < 0 || Current >= Count)
        return;
    TTabElement* current = Tabs[static_cast<size_t>(Current)];
    current->Selected = true;
    current->setGeometry(selectedBounds(Current));
    // Raised so the wider selected tab overlaps its neighbours.
    current->raise();
    update();
}

void TTabBar::SelectTab(int32_t index) {
    if (index < 0 || index >= Count)
        return;
    selectTab(index);
}

void TTabBar::tabPressed(TTabElement* tab) {
    // SelectTab does not make this check, so selecting the current tab from code still fires
    // OnChange.
    if (tab->Index == Current)
        return;
    selectTab(tab->Index);
}

void TTabBar::selectTab(int32_t index) {
    if (Current >= 0 && Current < Count) {
        TTabElement* old = Tabs[static_cast<size_t>(Current)];
        old->Selected = false;
        old->hide();
        old->setGeometry(normalBounds(Current));
        old->show();
    }
    Current = index;
    TTabElement* tab = Tabs[static_cast<size_t>(index)];
    tab->Selected = true;
    tab->setGeometry(selectedBounds(index));
    tab->raise();
    tab->update();
    // Current is already updated, so the handler can read the new tab from sender->Current.
    if (OnChange)
        OnChange(this);
}

void TTabBar::paintEvent(QPaintEvent*) {
    const QPixmap& background = Background();
    QPainter painter(this);
    painter.drawPixmap(0, 0, background);
}
