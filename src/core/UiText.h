#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Marks a German text of the engine that the user reads, so that the translation tools collect
// it; the text itself is unchanged. The context is the one every text of the program is kept
// under: "Signalo".
#define SG_TEXT(context, text) text

// Turns a German text of the program into the language the user chose; installed once at start-up
// by the user interface, before any thread is started. Returns the text unchanged when it knows
// no translation.
using TUiTextTranslator = std::string (*)(const char* german);

// Installs the translator; null keeps every text German (the program's own language).
void SetUiTextTranslator(TUiTextTranslator translator);
// Whether texts are shown in another language than German.
bool UiTextTranslated();
// A marked text in the user's language.
std::string UiText(const char* german);
// A marked template in the user's language with %1, %2, ... replaced by the values in order
// ("Verbindung zu %1 verloren: %2"). The values themselves are not translated.
std::string UiText(const char* german, std::initializer_list<std::string_view> values);
// Replaces %1 to %9 in a template by the values in order; a %n without a value stays as it is.
std::string FillText(std::string_view pattern, std::initializer_list<std::string_view> values);
