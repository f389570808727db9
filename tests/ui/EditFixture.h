#pragma once

#include "instruments/SGElement.h"
#include "project/FileEntries.h"
#include "project/FileLoad.h"
#include "ui/CopyPaste.h"
#include "ui/EditMode.h"
#include "ui/RunSheet.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr int kWaitMs = 5000;
inline constexpr int kBoxWidth = 60;
inline constexpr int kBoxHeight = 30;

// A plain instrument kind for edit-mode tests: a filled box that shows its name, with a project
// section of its own so that it can be duplicated.
class TBoxInstrument : public TSGElement {
public:
    static constexpr TKindRecord kRecord{
        .KindCode = 2,
        .TypeName = "SGTestBox",
        .SectionName = "SGTESTBOX",
        .DefaultWidth = kBoxWidth,
        .DefaultHeight = kBoxHeight,
    };
    static constexpr int32_t kKindCode = kRecord.KindCode;
    static const TInstrumentKind& Kind() {
        static const TInstrumentKind kind{kRecord, {}, nullptr, [](TInstrumentHost& host) -> TSGElement* {
                                              return new TBoxInstrument(host);
                                          }};
        return kind;
    }

    explicit TBoxInstrument(TInstrumentHost& host) : TSGElement(host, kRecord) {}

    void GetFill(int32_t& value) const { value = FFill; }
    void SetFill(const int32_t& value) {
        FFill = value;
        SettingsChanged();
    }
    void UpdateCaption() override { update(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(static_cast<QRgb>(FFill)));
        painter.setPen(Qt::black);
        painter.drawText(rect(), Qt::AlignCenter, QString::fromStdString(FName));
    }

private:
    int32_t FFill = 0xE0C040;
};

// Records the keys pressed that reach a widget, i.e. that nobody on the way consumed.
class TKeyProbe : public QObject {
public:
    std::vector<int> Keys;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            Keys.push_back(static_cast<QKeyEvent*>(event)->key());
        return QObject::eventFilter(watched, event);
    }
};

// A worksheet with its edit layer in a window beside a line edit, acting as the program around
// the instruments: it hands out overlays and tells the layer when an instrument goes.
class TEditFixture : public ::testing::Test, public TInstrumentHost {
public:
    QWidget* Surface() override { return Sheet->Surface(); }
    TInstrumentList& Instruments() override { return List; }
    std::unique_ptr<TOverlayLink> CreateOverlay(TSGElement& element) override {
        if (!Panel)
            return nullptr;
        return Panel->CreateOverlay(element);
    }
    void UpdateMarkFrames() override {
        if (Panel)
            Panel->UpdateMarkFrames();
    }
    void InstrumentDestroyed(TSGElement& element) override {
        if (Panel)
            Panel->ElementDestroyed(element);
    }
    void Send(const std::string&) override {}
    bool IsConnected() const override { return false; }
    std::string ProjectFolder() const override { return {}; }

protected:
    void SetUp() override {
        TFLSet& set = FileLoad.AddSet("SGTESTBOX", [this]() -> TConfigurable* {
            return TSGElement::Create(TBoxInstrument::Kind(), *this, BoxSet);
        });
        set.Add<TFLEString>("denom", &TSGElementBase::GetName, &TSGElementBase::SetName);
        set.Add<TFLEString>("source", &TSGElementBase::GetSource, &TSGElementBase::SetSource);
        set.Add<TFLEInteger>("posx", &TSGElement::GetLeft, &TSGElement::SetLeft);
        set.Add<TFLEInteger>("posy", &TSGElement::GetTop, &TSGElement::SetTop);
        set.Add<TFLEInteger>("sizex", &TSGElement::GetWidth, &TSGElement::SetWidth);
        set.Add<TFLEInteger>("sizey", &TSGElement::GetHeight, &TSGElement::SetHeight);
        set.Add<TFLEInteger>("fill", &TBoxInstrument::GetFill, &TBoxInstrument::SetFill);
        BoxSet = &set;

        Window = std::make_unique<QWidget>();
        Window->resize(900, 700);
        auto* layout = new QHBoxLayout(Window.get());
        Sheet = new TRunSheet;
        layout->addWidget(Sheet, 1);
        Outside = new QLineEdit;
        Outside->setObjectName(QStringLiteral("PropertyField"));
        layout->addWidget(Outside);
        Panel = new TEditPanel(*Sheet, List);
        Panel->InitEditPanel();
        Panel->ShowObject = [this](TSGElementBase* object) { Shown.push_back(object); };
        Panel->HidePanel = [this] { ++HideCalls; };
        Panel->CopyPaste = &CopyPaste;
        Window->installEventFilter(&Probe);
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        // As the edit tab does it.
        Sheet->ScrollBox1->setFocus();
        Panel->RefreshAllOverlays();
        Panel->SetEditMode(true);
    }

    void TearDown() override {
        // No button stays held for the next test.
        for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton})
            if (Held.testFlag(button))
                QTest::mouseRelease(Panel.data(), button, {}, QPoint(1, 1));
        Sheet->PopupMenu1->hide();
        Sheet->PopupMenu2->hide();
        Window.reset();
    }

    TBoxInstrument* AddBox(int left, int top, int width = kBoxWidth, int height = kBoxHeight) {
        auto* box = static_cast<TBoxInstrument*>(TSGElement::Create(TBoxInstrument::Kind(), *this, BoxSet));
        box->SetLeft(left);
        box->SetTop(top);
        box->SetWidth(width);
        box->SetHeight(height);
        box->show();
        return box;
    }

    TEditComp* OverlayOf(const TSGElement* element) const { return Panel->OverlayOf(*element); }

    // Pointer actions at a point of the worksheet surface, delivered to the widget given.
    QPoint Local(QWidget* receiver, QPoint sheetPoint) const {
        return receiver->mapFrom(Sheet->Surface(), sheetPoint);
    }
    void Press(QWidget* receiver, QPoint sheetPoint, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(receiver, button, modifiers, Local(receiver, sheetPoint));
        Held.setFlag(button, true);
    }
    void Release(QWidget* receiver, QPoint sheetPoint, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseRelease(receiver, button, modifiers, Local(receiver, sheetPoint));
        Held.setFlag(button, false);
    }
    // A pointer move with the button still held.
    void MoveTo(QWidget* receiver, QPoint sheetPoint, Qt::MouseButton held = Qt::LeftButton) {
        const QPoint local = Local(receiver, sheetPoint);
        QMouseEvent move(QEvent::MouseMove, local, receiver->mapToGlobal(local), Qt::NoButton, held,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(receiver, &move);
    }
    // Press and release at a point inside the instrument's overlay, without moving.
    void Click(const TSGElement* element, Qt::KeyboardModifiers modifiers = {},
               Qt::MouseButton button = Qt::LeftButton) {
        TEditComp* overlay = OverlayOf(element);
        const QPoint point = overlay->geometry().topLeft() + QPoint(7, 5);
        Press(overlay, point, button, modifiers);
        Release(overlay, point, button, modifiers);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(Sheet->ScrollBox1, static_cast<Qt::Key>(key), modifiers);
    }

    // The mark frames on show, wherever they lie among the surface's children.
    std::vector<TMarkFrame*> VisibleFrames() const {
        std::vector<TMarkFrame*> frames;
        for (QObject* child : Sheet->Surface()->children())
            if (auto* frame = dynamic_cast<TMarkFrame*>(child); frame && !frame->isHidden())
                frames.push_back(frame);
        return frames;
    }
    static QRect Grown(const QRect& rect) { return rect.adjusted(-2, -2, 2, 2); }

    std::vector<const TSGElementBase*> ListOrder() const { return {List.begin(), List.end()}; }
    // The surface's children in stacking order, bottom first.
    int StackIndex(const QWidget* widget) const {
        return static_cast<int>(Sheet->Surface()->children().indexOf(widget));
    }
    // Every marked instrument's frame is its overlay grown by 2 pixels on every side, and no
    // other frame is on show.
    void ExpectFramesAround() const {
        ASSERT_EQ(static_cast<int>(VisibleFrames().size()), Panel->MarkCount());
        for (int i = 0; i < Panel->MarkCount(); ++i) {
            const TMarkFrame* frame = Panel->MarkFrameAt(i);
            ASSERT_NE(frame, nullptr);
            EXPECT_FALSE(frame->isHidden());
            EXPECT_EQ(frame->geometry(), Grown(Panel->MarkedAt(i)->geometry())) << "mark " << i;
        }
    }
    // Every instrument lies under the edit layer, every mark frame above it.
    void ExpectLayerOnTop() const {
        const int layer = StackIndex(Panel);
        for (TSGElementBase* element : List)
            EXPECT_LT(StackIndex(AsWidget(element)), layer);
        for (const TMarkFrame* frame : VisibleFrames())
            EXPECT_GT(StackIndex(frame), layer);
    }
    QAction* ActionOf(QMenu* menu, const QString& caption) const {
        for (QAction* action : menu->actions())
            if (action->text() == caption)
                return action;
        return nullptr;
    }

    // Declared first, so that everything the window's instruments reach outlives them.
    TInstrumentList List;
    TFileLoad FileLoad;
    const TFLSet* BoxSet = nullptr;
    TCopyPaste CopyPaste{List};
    std::vector<TSGElementBase*> Shown;
    int HideCalls = 0;
    TKeyProbe Probe;
    Qt::MouseButtons Held;
    TRunSheet* Sheet = nullptr;
    QLineEdit* Outside = nullptr;
    QPointer<TEditPanel> Panel;

    std::unique_ptr<QWidget> Window;
};
