// The main of the tests that need widgets: GoogleTest with a QApplication on Qt's offscreen
// platform, so that no test needs a display. The user's settings (the window placement kept
// between runs) and the user's data folder (the recovery copy of unsaved work) go to a temporary
// folder, and so do recordings of never-saved projects (the user's documents folder), so that
// tests neither read nor change the real ones.
#include <QApplication>
#include <QDir>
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
    const QString documents = settings.filePath(QStringLiteral("documents"));
    const QString config = settings.filePath(QStringLiteral("config"));
    QDir().mkpath(documents);
    QDir().mkpath(config);
    QFile userDirs(config + QStringLiteral("/user-dirs.dirs"));
    if (!userDirs.open(QIODevice::WriteOnly))
        return 1;
    userDirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documents) + "\"\n");
    userDirs.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    return RUN_ALL_TESTS();
}
