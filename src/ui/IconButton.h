#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

// A flat picture button of the title strip: lights up under the pointer, looks pressed while
// held, and clicks on release.
class TIconButton : public QWidget {
    Q_OBJECT

public:
    static inline const QColor kHoverColor{210, 237, 251};
    static inline const QColor kPressedColor{194, 231, 250};

    explicit TIconButton(QWidget* parent = nullptr);

    // The picture is copied; it is drawn stretched to the button's size minus a 1-pixel margin.
    void SetPicture(const QPixmap& picture);
    // One of the program's pictures by its name, painted when the button is first painted.
    void SetPicture(const QString& name);
    const QPixmap& Picture() const;
    // The colour of the picture that is left transparent.
    void SetAlpha(const QColor& alpha);
    QColor Alpha() const { return FAlpha; }

    void SetColor(const QColor& color);
    QColor Color() const { return FColor; }
    bool Lowered() const { return FLowered; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Forgets the stretched picture: it is stretched again when next painted.
    void dropScaled();
    // The picture at the button's size, its alpha colour left out.
    const QPixmap& scaled();

    QString FPictureName;
    mutable QPixmap FPicture;
    QColor FAlpha{192, 192, 192};
    QPixmap FScaled;
    // The colour before the pointer came, and the one before the button went down: kept apart,
    // so that leaving after a click returns to the colour before the pointer came.
    QColor FSavedColor;
    QColor FPressSavedColor;
    QColor FColor{192, 192, 192};
    bool FLowered = false;
};
