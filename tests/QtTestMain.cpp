// The main of the tests that need widgets: GoogleTest with a QApplication on Qt's offscreen
// platform, so that no test needs a display. The user's settings (the window placement kept
// between runs) and the user's data folder (the recovery copy of unsaved work) go to a temporary
// folder, so that tests neither read nor change the real ones.
#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir settings;
    if (!settings.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", QFile::encodeName(settings.filePath(QStringLiteral("data"))));
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    return RUN_ALL_TESTS();
}
