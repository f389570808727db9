#include "ui/About.h"

#include "ui/Fonts.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kAboutText = "Version: V0.34\n"
                               "Datum: 04.03.2016\n"
                               "\n"
                               "Haftungsausschluss:\n"
                               "Diese Software wird ohne jede Gewährleistung zur Verfügung gestellt, so wie "
                               "sie ist. Der Autor haftet nicht für Schäden an Geräten, Daten oder Anlagen, "
                               "die aus ihrer Benutzung entstehen. Befehle, die das Programm an "
                               "angeschlossene Geräte sendet, geschehen auf eigene Verantwortung des "
                               "Anwenders. Das Programm ist nicht für sicherheitskritische Anwendungen "
                               "bestimmt.";

} // namespace

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QString::fromUtf8("Über Signalo"));
    setModal(false);
    setFont(UiFont(12));
    resize(420, 300);

    Heading = new QLabel(QString::fromUtf8("Signalo V0.34 (Vorversion)"), this);
    Heading->setObjectName(QStringLiteral("Heading"));
    Heading->setFont(UiFont(16, true));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QString::fromUtf8(kAboutText));

    Button1 = new QPushButton(QString::fromUtf8("Schließen"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &TFormAbout::Button1Click);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Heading);
    layout->addWidget(Memo1, 1);
    layout->addWidget(Button1, 0, Qt::AlignRight);
}

void TFormAbout::Button1Click() {
    close();
}
