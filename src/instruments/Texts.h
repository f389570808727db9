#pragma once

#include <QCoreApplication>
#include <QString>

#include <string>

// The program's texts in the language the user chose: TTexts::tr("Verbinden") gives "Connect"
// in the English program. German is the language the texts are written in; every text is kept
// under the one context "Signalo", so that a word is translated the same wherever it appears.
struct TTexts {
    Q_DECLARE_TR_FUNCTIONS(Signalo)
};

// A text the engine marked with SG_TEXT (or a kind's caption given as plain characters), in the
// user's language.
QString EngineText(const char* german);
QString EngineText(const std::string& german);
