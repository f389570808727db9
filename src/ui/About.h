#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The About window: the program's version and build date, its licence and where its text is,
// the libraries it uses with theirs, the liability disclaimer, the way to the example project and
// the choice of language. Shown non-modal.
class TFormAbout : public QDialog {
public:
    explicit TFormAbout(QWidget* parent = nullptr);

    void Button1Click();
    void ButtonExampleClick();
    // Keeps the language chosen for the next start and says so.
    void LanguageChoiceSelect(int index);

    // Opens the example project (a copy of the user's); empty: the button is off.
    void SetOpenExample(std::function<void()> openExample);

    QLabel* Heading = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* ButtonExample = nullptr;
    QPushButton* Button1 = nullptr;
    // "Sprache / Language": Deutsch or English, from the next start on.
    QComboBox* LanguageChoice = nullptr;

private:
    std::function<void()> FOpenExample;
};

// The program's version, as the build gives it ("0.34").
QString ProgramVersion();
// The day the program was built ("17.12.2026").
QString ProgramBuildDate();
// Where the licence's full text is: the LICENSE installed with the program or in its source
// tree, else the licence's page on the web.
QString LicenceTextPlace();
// The About window's text.
QString AboutText();
