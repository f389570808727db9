/*
 * Looks up engine texts under the shared "Signalo" translation context.
 */
#include "instruments/Texts.h"

QString EngineText(const char* german) {
    return QCoreApplication::translate("Signalo", german);
}

QString EngineText(const std::string& german) {
    return EngineText(german.c_str());
}
