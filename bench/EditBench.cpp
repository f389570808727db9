// Cost of dragging in edit mode: one pointer-move step while a hundred marked overlays follow
// the pointer, with and without the repaint that follows it, and letting go of the group; and
// what keeping the drags for undo adds to them.
#include "instruments/SGElement.h"
#include "ui/EditHistory.h"
#include "ui/EditMode.h"
#include "ui/RunSheet.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kMarked = 100;
// The drag steps of one run of the undo benchmarks, in drags of kStepsPerDrag pointer moves.
constexpr int kDragSteps = 10000;
constexpr int kStepsPerDrag = 10;

// A small painted instrument, like a numeric display without its value.
class TBenchBox : public TSGElement {
public:
    static constexpr TKindRecord kRecord{.KindCode = 2, .DefaultWidth = 48, .DefaultHeight = 24};
    static const TInstrumentKind& Kind() {
        static const TInstrumentKind kind{
            kRecord, {}, nullptr, [](TInstrumentHost& host) -> TSGElement* { return new TBenchBox(host); }};
        return kind;
    }

    explicit TBenchBox(TInstrumentHost& host) : TSGElement(host, kRecord) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(255, 255, 220));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("12,3"));
    }
};

// A worksheet with its edit layer and a hundred instruments, all marked, one of them gripped.
class TDragScene : public TInstrumentHost {
public:
    // With `grip`, the group is taken at once.
    explicit TDragScene(bool grip = true) {
        FWindow = std::make_unique<QWidget>();
        FWindow->resize(1200, 900);
        auto* layout = new QVBoxLayout(FWindow.get());
        layout->setContentsMargins(0, 0, 0, 0);
        FSheet = new TRunSheet;
        layout->addWidget(FSheet);
        FPanel = new TEditPanel(*FSheet, FList);
        FPanel->InitEditPanel();
        FWindow->show();
        FPanel->SetEditMode(true);
        for (int i = 0; i < kMarked; ++i) {
            TSGElement* box = TSGElement::Create(TBenchBox::Kind(), *this, nullptr);
            box->SetLeft(10 + 100 * (i % 10));
            box->SetTop(10 + 60 * (i / 10));
        }
        QCoreApplication::processEvents();
        for (TEditComp* overlay : FPanel->EditCompList())
            FPanel->AddMark(overlay);
        FGrip = FPanel->EditCompList().first();
        FGripped = grip;
        if (grip)
            Grip();
    }
    ~TDragScene() override {
        if (FGripped)
            Drop();
        FWindow.reset();
    }
    TDragScene(const TDragScene&) = delete;
    TDragScene& operator=(const TDragScene&) = delete;

    // One step of the pointer, back and forth by 3 pixels.
    void Step() {
        FForth = !FForth;
        send(QEvent::MouseMove, FStart + QPoint(FForth ? 3 : 0, FForth ? 2 : 0), Qt::NoButton,
             Qt::LeftButton);
    }
    // Takes the group at its first overlay, with Ctrl so that the press keeps every mark, and
    // leaves the dead zone: from then on every step moves the whole group.
    void Grip() {
        const QPoint start = FGrip->pos() + QPoint(10, 10);
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        FStart = start + QPoint(6, 0);
        send(QEvent::MouseMove, FStart, Qt::NoButton, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // Lets go: every instrument takes its overlay's place and the overlays are renewed.
    void Drop() { send(QEvent::MouseButtonRelease, FStart, Qt::LeftButton, Qt::NoButton); }
    int MarkCount() const { return FPanel->MarkCount(); }

    // From now on the drags are kept for undo.
    void Keep(TEditHistory& history) {
        FPanel->History = &history;
        history.EditPanel = FPanel;
    }

    // One whole drag of the group, press to release, in `steps` pointer moves; the drags go
    // right and left by turns, so that the group stays where it was.
    void DragOnce(int steps) {
        const QPoint start = FGrip->pos() + QPoint(10, 10);
        const int direction = FRight ? 1 : -1;
        FRight = !FRight;
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        for (int step = 1; step <= steps; ++step)
            send(QEvent::MouseMove, start + QPoint(direction * step, step % 2), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, start + QPoint(direction * steps, 0), Qt::LeftButton, Qt::NoButton);
    }

    QWidget* Surface() override { return FSheet->Surface(); }
    TInstrumentList& Instruments() override { return FList; }
    std::unique_ptr<TOverlayLink> CreateOverlay(TSGElement& element) override {
        return FPanel ? FPanel->CreateOverlay(element) : nullptr;
    }
    void UpdateMarkFrames() override {
        if (FPanel)
            FPanel->UpdateMarkFrames();
    }
    void Send(const std::string&) override {}
    bool IsConnected() const override { return false; }
    std::string ProjectFolder() const override { return {}; }
    void InstrumentDestroyed(TSGElement& element) override {
        if (FPanel)
            FPanel->ElementDestroyed(element);
    }

private:
    void send(QEvent::Type type, QPoint sheetPoint, Qt::MouseButton button, Qt::MouseButtons held,
              Qt::KeyboardModifiers modifiers = {}) {
        const QPoint local = FGrip->mapFrom(FSheet->Surface(), sheetPoint);
        QMouseEvent event(type, local, FGrip->mapToGlobal(local), button, held, modifiers);
        QCoreApplication::sendEvent(FGrip, &event);
    }

    TInstrumentList FList;
    TRunSheet* FSheet = nullptr;
    QPointer<TEditPanel> FPanel;
    TEditComp* FGrip = nullptr;
    QPoint FStart;
    bool FForth = false;
    bool FRight = true;
    bool FGripped = false;
    std::unique_ptr<QWidget> FWindow;
};

// The handler alone: a hundred overlays take their new places.
void BM_DragStep(benchmark::State& state) {
    TDragScene scene;
    if (scene.MarkCount() != kMarked)
        state.SkipWithError("not every overlay is marked");
    for (auto _ : state)
        scene.Step();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

// The step as the user sees it: the handler and the repaint of the worksheet.
void BM_DragStepPainted(benchmark::State& state) {
    TDragScene scene;
    if (scene.MarkCount() != kMarked)
        state.SkipWithError("not every overlay is marked");
    for (auto _ : state) {
        scene.Step();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_DragStepPainted)->Unit(benchmark::kMicrosecond);

// Letting go of the dragged group: a hundred instruments move and renew their overlays.
void BM_DropHundred(benchmark::State& state) {
    TDragScene scene;
    if (scene.MarkCount() != kMarked)
        state.SkipWithError("not every overlay is marked");
    for (auto _ : state) {
        scene.Drop();
        QCoreApplication::processEvents();
        state.PauseTiming();
        scene.Grip();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DropHundred)->Unit(benchmark::kMillisecond);

// kDragSteps pointer moves in whole drags of the hundred marked instruments, kept nowhere.
void BM_DragStepsWithoutUndo(benchmark::State& state) {
    TDragScene scene(false);
    if (scene.MarkCount() != kMarked)
        state.SkipWithError("not every overlay is marked");
    for (auto _ : state)
        for (int drag = 0; drag < kDragSteps / kStepsPerDrag; ++drag)
            scene.DragOnce(kStepsPerDrag);
    state.SetItemsProcessed(state.iterations() * kDragSteps);
}
BENCHMARK(BM_DragStepsWithoutUndo)->Unit(benchmark::kMillisecond);

// The same drags kept for undo, one step per drag, then every one of them undone.
void BM_UndoDragSteps(benchmark::State& state) {
    TDragScene scene(false);
    TEditHistory history(scene.Instruments());
    scene.Keep(history);
    if (scene.MarkCount() != kMarked)
        state.SkipWithError("not every overlay is marked");
    for (auto _ : state) {
        for (int drag = 0; drag < kDragSteps / kStepsPerDrag; ++drag)
            scene.DragOnce(kStepsPerDrag);
        if (history.Stack().count() != kDragSteps / kStepsPerDrag)
            state.SkipWithError("a drag did not make exactly one step");
        while (history.CanUndo())
            history.Undo();
        history.Clear();
    }
    state.SetItemsProcessed(state.iterations() * kDragSteps);
}
BENCHMARK(BM_UndoDragSteps)->Unit(benchmark::kMillisecond);

} // namespace
