/*
 * Keeps each password in the user's QSettings under the Passwords group, one entry per
 * percent-encoded key: Find reads an entry back, and Keep writes it or, for an empty password,
 * removes it.
 */
#include "ui/UserPasswords.h"

#include "ui/MainForm.h"

#include <QSettings>
#include <QUrl>

namespace {

// A key of the settings' password group; escaped, since "/" would open a group of its own.
QString settingsKey(const std::string& key) {
    // For example, key "a/b" becomes "Passwords/a%2Fb", staying one entry.
    return QStringLiteral("Passwords/") +
           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(key)));
}

} // namespace

std::string TUserPasswords::Find(const std::string& key) const {
    const QSettings settings(TMainForm::SettingsOrganization(), TMainForm::SettingsApplication());
    // A key never kept gives an invalid value, so the result is an empty string.
    return settings.value(settingsKey(key)).toString().toStdString();
}

void TUserPasswords::Keep(const std::string& key, const std::string& password) {
    QSettings settings(TMainForm::SettingsOrganization(), TMainForm::SettingsApplication());
    // An empty password erases the entry, so a later Find again returns empty.
    if (password.empty()) {
        settings.remove(settingsKey(key));
        return;
    }
    settings.setValue(settingsKey(key), QString::fromStdString(password));
}
