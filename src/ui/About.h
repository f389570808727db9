#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The About window: version, date and the liability disclaimer. Shown non-modal.
class TFormAbout : public QDialog {
public:
    explicit TFormAbout(QWidget* parent = nullptr);

    void Button1Click();

    QLabel* Heading = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;
};
