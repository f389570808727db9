// What a new user meets in the first hour: the README's walkthrough, German standard dialogs,
// a window that cannot be made so small that tabs drop out of reach, and a window that comes
// back where it was left.
#include "ProgramFixture.h"
#include "instruments/SGNumericDisp.h"
#include "instruments/Shape.h"
#include "ports/ComPort.h"
#include "ui/IconButton.h"
#include "ui/InterfaceSheet.h"
#include "ui/RunSheet.h"
#include "ui/SheetSelect.h"
#include "ui/Translations.h"
#include "ui/WindowPlacement.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTextBlock>
#include <QtMath>

#include <memory>
#include <string>

namespace {

// Types over a field's text and confirms with Enter, as the README tells the user to.
void typeAndEnter(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The height a read-only text needs at its box's present width.
int laidOutHeight(const QPlainTextEdit& text) {
    QTextDocument* document = text.document();
    qreal height = 2 * document->documentMargin();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        height += document->documentLayout()->blockBoundingRect(block).height();
    return qCeil(height);
}

class FirstUseTest : public ProgramTest {};

// "Trying it out" as the README words it: the start-up serial port "COM5" is removed first,
// since connecting opens all ports or none, then a UDP receive port on 127.0.0.1 connects and
// the demonstration display shows channel 5 with the system's decimal separator.
TEST_F(FirstUseTest, TheReadmeWalkthroughShowsAValueSentOverUdp) {
    TInterfaceSheet& sheet = *program->InterfaceSheet;

    clickTab(kTabInterface);
    ASSERT_EQ(sheet.Boxes().size(), 1);
    TPortBox* serial = sheet.Boxes()[0];
    ASSERT_NE(serial, nullptr);
    ASSERT_EQ(dynamic_cast<TComPort&>(*serial->Port).PortName, "COM5");
    click(serial);
    click(form().BitBtnEntf);
    ASSERT_EQ(ports().Count(), 0);

    click(form().findChild<QPushButton*>(QStringLiteral("BitBtnUdpRecv")));
    ASSERT_EQ(sheet.Boxes().size(), 1);
    click(sheet.Boxes()[0]);
    ASSERT_TRUE(sheet.Page(TUDPRecv::kKindCode)->isVisible());
    typeAndEnter(sheet.Field<QComboBox>("ComboBoxUdpRecvIP")->lineEdit(), QString::fromLatin1(kLoopback));
    // The README keeps the port 15005; the test takes a free one, so that it cannot meet a
    // program that already listens there.
    const std::string port = freeLoopbackPort();
    typeAndEnter(sheet.Field<QLineEdit>("EditUDPRecvPort"), QString::fromStdString(port));
    auto* receiver = dynamic_cast<TUDPRecv*>(ports()[0]);
    ASSERT_NE(receiver, nullptr);
    EXPECT_EQ(receiver->IP, kLoopback);
    EXPECT_EQ(receiver->Port, port);
    EXPECT_EQ(sheet.Boxes()[0]->InfoLabel->text(), QStringLiteral("127.0.0.1 | %1 |").arg(port.c_str()));

    clickTab(kTabRun);
    click(form().ButtonConnect);
    ASSERT_EQ(status(), QStringLiteral("Verbunden"));

    TSGNumericDisp* display = nullptr;
    for (TSGElementBase* element : *program->InstrumentList)
        if (!display)
            display = dynamic_cast<TSGNumericDisp*>(element);
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(display->FSource, "#5");
    TUdpSocket device;
    ASSERT_TRUE(device.SetRemote(kLoopback, port));
    ASSERT_TRUE(device.Send("#5F12,3;"));
    const QString separator = QLocale::system().decimalPoint() == QStringLiteral(",") ? QStringLiteral(",")
                                                                                      : QStringLiteral(".");
    const QString expected = QStringLiteral("12") + separator + QStringLiteral("3");
    EXPECT_TRUE(QTest::qWaitFor([&] { return display->FValueLabel->text() == expected; }, kWaitMs))
        << display->FValueLabel->text().toStdString();
}

// A user who has never connected sees one line below the worksheet on how to start: it fits the
// smallest window, goes at the first connect and stays away in every later run.
TEST_F(FirstUseTest, TheStartHintShowsUntilTheFirstConnect) {
    ProgramTest::TearDown();
    newUser = true;
    ProgramTest::SetUp();
    QLabel* hint = program->RunSheet->StartHint;
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(),
              QString::fromUtf8("Ausprobieren: signalo-demo starten, unter „Über Signalo“ das "
                                "Beispielprojekt öffnen, „Verbinden“ – oder auf „Schnittstelle“ "
                                "den seriellen Port wählen."));
    form().resize(TMainForm::kMinClientWidth, TMainForm::kMinClientHeight);
    QCoreApplication::processEvents();
    EXPECT_LE(hint->fontMetrics().horizontalAdvance(hint->text()), hint->contentsRect().width())
        << "the hint is cut in the smallest window";
    EXPECT_GT(hint->geometry().top(), program->RunSheet->ScrollBox1->geometry().bottom())
        << "the hint covers no instrument";

    // The first connect ends it.
    removeDefaultPort();
    addLoopbackReceiver();
    clickTab(kTabRun);
    EXPECT_TRUE(hint->isVisible());
    click(form().ButtonConnect);
    ASSERT_EQ(status(), QStringLiteral("Verbunden"));
    EXPECT_FALSE(hint->isVisible());
    click(form().ButtonDisconnect);
    EXPECT_FALSE(hint->isVisible());

    // The next run remembers it.
    ProgramTest::TearDown();
    newUser = false;
    QSettings settings(TMainForm::SettingsOrganization(), TMainForm::SettingsApplication());
    EXPECT_TRUE(settings.value(TMainForm::ConnectedOnceKey()).toBool());
    program = std::make_unique<TProgram>();
    program->SerialDevices = std::make_shared<TFakeSerialDevices>();
    program->Init();
    form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    EXPECT_FALSE(program->RunSheet->StartHint->isVisible());
}

// The standard dialogs' buttons speak the program's language whatever the system's, and the
// German ones go again when English comes.
TEST(QtTexts, TheStandardButtonsSpeakTheChosenLanguage) {
    struct TCase {
        QDialogButtonBox::StandardButton Button;
        const char* German;
        const char* English;
    };
    const TCase cases[] = {
        {QDialogButtonBox::Cancel, "Abbrechen", "Cancel"},
        {QDialogButtonBox::Open, "Öffnen", "Open"},
        {QDialogButtonBox::Save, "Speichern", "Save"},
        {QDialogButtonBox::Close, "Schließen", "Close"},
        {QDialogButtonBox::Yes, "Ja", "Yes"},
        {QDialogButtonBox::No, "Nein", "No"},
    };
    for (const TLanguage language : {TLanguage::German, TLanguage::English, TLanguage::German}) {
        const bool english = language == TLanguage::English;
        ASSERT_TRUE(InstallTexts(language))
            << "qtbase_" << LanguageCode(language).toStdString() << ".qm in "
            << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
        EXPECT_EQ(InstalledLanguage(), language);
        QDialogButtonBox box;
        for (const TCase& c : cases)
            box.addButton(c.Button);
        for (const TCase& c : cases)
            EXPECT_EQ(box.button(c.Button)->text().remove(QLatin1Char('&')),
                      QString::fromUtf8(english ? c.English : c.German))
                << c.German;
    }
    // The other tests run as the program's texts are written, without catalogues.
    RemoveTexts();
    QDialogButtonBox plain(QDialogButtonBox::Cancel);
    EXPECT_EQ(plain.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"))
        << "without the catalogue Qt speaks English";
}

// Made as small as it goes, the window still shows every tab whole, clickable, left of the
// status area, and every tool page with its help text whole.
TEST_F(FirstUseTest, AtItsSmallestTheWindowKeepsEveryTabAndTheStatusInReach) {
    EXPECT_EQ(form().minimumSize(), QSize(TMainForm::kMinClientWidth, TMainForm::kMinClientHeight));
    form().resize(640, 300);
    ASSERT_EQ(form().size(), form().minimumSize());
    const QRect window = form().rect();
    const QRect status = form().ConnectStatus3->geometry();
    EXPECT_TRUE(window.contains(status));
    EXPECT_TRUE(window.contains(form().IconButton5->geometry()));
    EXPECT_TRUE(window.contains(form().Alive->geometry()));
    EXPECT_FALSE(program->TabBar->geometry().intersects(status));
    const QRect bar = program->TabBar->geometry();

    // From the last tab to the first, so that every tab is clicked while another one is selected.
    for (int32_t i = program->TabBar->Count - 1; i >= 0; --i) {
        SCOPED_TRACE(i);
        QWidget* tab = program->TabBar->Tabs[static_cast<size_t>(i)];
        const QRect place(tab->mapTo(&form(), QPoint(0, 0)), tab->size());
        EXPECT_TRUE(bar.contains(place)) << "whole within the tab bar";
        EXPECT_LT(place.right(), status.left());
        const QPoint centre = place.center();
        QWidget* hit = form().childAt(centre);
        ASSERT_EQ(hit, tab);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&form(), centre));
        ASSERT_EQ(program->TabBar->Current, i);

        QWidget* page = form().Notebook1->currentWidget();
        for (const QWidget* control : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            EXPECT_LE(control->geometry().right(), page->width() - 1) << control->objectName().toStdString();
        for (const QPlainTextEdit* help : page->findChildren<QPlainTextEdit*>())
            EXPECT_LE(laidOutHeight(*help), help->viewport()->height()) << help->objectName().toStdString();
    }
}

// At the window's designed size the interface sheet shows its settings whole, without scroll bars.
TEST_F(FirstUseTest, AtTheDesignedSizeTheInterfaceSheetNeedsNoScrollBars) {
    ASSERT_EQ(form().size(), QSize(TMainForm::kClientWidth, TMainForm::kClientHeight));
    clickTab(kTabInterface);
    click(program->InterfaceSheet->Boxes()[0]);
    QScrollArea* background = program->InterfaceSheet->Background;
    // The scroll area sets its bars when it lays out, from the events pending now.
    QCoreApplication::processEvents();
    EXPECT_FALSE(background->verticalScrollBar()->isVisible());
    EXPECT_FALSE(background->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(program->InterfaceSheet->Notebook1->isVisible());
}

// Closing the window keeps its size and position; the next run restores them. The tests keep
// the settings in a folder of their own.
TEST_F(FirstUseTest, TheWindowComesBackWhereTheUserLeftIt) {
    {
        QSettings settings(QSettings::UserScope, QStringLiteral("Signalo"), QStringLiteral("Signalo"));
        settings.clear();
        EXPECT_FALSE(settings.fileName().startsWith(QDir::homePath())) << settings.fileName().toStdString();
    }
    {
        TMainForm fresh;
        EXPECT_FALSE(RestoreWindowPlacement(fresh)) << "nothing kept yet";
        EXPECT_EQ(fresh.size(), QSize(TMainForm::kClientWidth, TMainForm::kClientHeight));
    }

    const QRect left(5, 50, 830, 420);
    form().setGeometry(left);
    ASSERT_EQ(form().geometry(), left);
    ASSERT_TRUE(form().close());

    TProgram next;
    next.Init();
    ASSERT_TRUE(RestoreWindowPlacement(*next.MainForm));
    // Restored before it is shown, as at start; the frame is placed when it shows.
    next.MainForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(next.MainForm.get()));
    EXPECT_EQ(next.MainForm->geometry(), left);
    EXPECT_FALSE(next.MainForm->isMaximized());
    EXPECT_EQ(next.MainForm->minimumSize(), QSize(TMainForm::kMinClientWidth, TMainForm::kMinClientHeight));
}

// A place kept on a screen that is gone, or a size below today's minimum, is mended rather
// than taken.
TEST_F(FirstUseTest, AKeptPlaceOffEveryScreenOrBelowTheMinimumIsMended) {
    {
        QSettings settings(QSettings::UserScope, QStringLiteral("Signalo"), QStringLiteral("Signalo"));
        settings.setValue(QStringLiteral("MainWindow/Position"), QPoint(-5000, -5000));
        settings.setValue(QStringLiteral("MainWindow/Size"), QSize(300, 200));
        settings.setValue(QStringLiteral("MainWindow/Maximized"), false);
    }
    TMainForm fresh;
    const QPoint before = fresh.pos();
    ASSERT_TRUE(RestoreWindowPlacement(fresh));
    EXPECT_EQ(fresh.pos(), before);
    EXPECT_EQ(fresh.size(), QSize(TMainForm::kMinClientWidth, TMainForm::kMinClientHeight));
}

} // namespace
