#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class TTabBar;

// One tab of the tab bar: paints the face of its state, each drawn once into a picture when it
// is first needed.
class TTabElement : public QWidget {
public:
    static inline const QColor kBorderColor{143, 143, 143};

    explicit TTabElement(QWidget* parent = nullptr);

    // Takes the tab's present size as its normal size and the caption as it is now; both faces
    // are drawn anew for them when next needed.
    void ResetFaces();
    // The face of the normal tab and that of the selected one, 4 pixels wider and higher.
    const QPixmap& NormalFace();
    const QPixmap& SelectedFace();

    int32_t Index = 0;
    bool Selected = false;
    QString Caption;
    // The bar's press handler.
    std::function<void(TTabElement*)> OnPress;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QSize FNormalSize{1, 1};
    QString FFaceCaption;
    QPixmap FNormalFace;
    QPixmap FSelectedFace;
};

// The row of program-drawn tabs that chooses the window's mode. Selecting a tab fires OnChange
// with the bar as sender; pressing the tab already selected does nothing.
class TTabBar : public QWidget {
public:
    static constexpr int32_t kTop = 4;
    static constexpr int32_t kFirstLeft = 2;

    TTabBar(QWidget* owner, int32_t count);

    // The width of a tab that shows `caption` with some room on both sides, from 72 to 100.
    static int32_t FittingWidth(const QString& caption);

    // Places the tabs by their widths and draws their faces; the current tab shows selected.
    void Layout();
    // Selects a tab from code and fires OnChange; an index out of range is ignored.
    void SelectTab(int32_t index);

    std::vector<TTabElement*> Tabs;
    std::vector<int32_t> Widths;
    std::vector<QString> Captions;
    std::function<void(TTabBar*)> OnChange;
    int32_t Current = 0;
    int32_t Count = 0;
    std::vector<int32_t> Lefts;
    // The bar's background at its present size, drawn when first needed at that size.
    const QPixmap& Background();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tabPressed(TTabElement* tab);
    void selectTab(int32_t index);
    QRect normalBounds(int32_t index) const;
    QRect selectedBounds(int32_t index) const;

    QPixmap FBackground;
};
