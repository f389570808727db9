// Loads arbitrary bytes as a project into a whole program on the offscreen platform: every
// section the program registers (the three ports' and every instrument kind's) reads its lines
// into real objects, which are then shown on their property sheets and settings pages, compiled
// and ticked in run mode and painted, their edit-mode snapshots included. A saved project, once
// normalised by one save and load, must save to the same text again.
//
// The sections are the program's own list, so a kind registered later is fuzzed without a change
// here. Besides the raw bytes, each input is also read as the body of one section chosen by its
// first byte, so that every kind's keys are reached from the start.
//
// `project_fuzz --write-corpus=DIR` writes a project with one default object of every registered
// section, and one file per section, into DIR and ends (./scripts/fuzz starts with it).
#include "app/Startup.h"
#include "core/Terminal.h"
#include "instruments/SGElement.h"
#include "project/FileLoad.h"
#include "ui/EditMode.h"
#include "ui/FileHandling.h"
#include "ui/InterfaceSheet.h"
#include "ui/MainForm.h"
#include "ui/PropertyForm.h"
#include "ui/SheetSelect.h"
#include "ui/TabBar.h"
#include "ui/WorksheetHost.h"

#include <QApplication>
#include <QPixmap>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Made once: the application and the program live for the whole run.
QApplication* application = nullptr;
TProgram* program = nullptr;

// Empties the project as "Neues Projekt" does, without its question.
void clearProject(TProgram& p) {
    p.PropertyForm->HidePanel();
    p.InterfaceSheet->RemoveAll();
    p.Host->DestroyInstruments();
}

std::string load(TProgram& p, std::string text) {
    clearProject(p);
    p.FileLoad->LoadFromText(std::move(text));
    // The report of what was passed over is only text here; the window never sees it.
    static_cast<void>(LoadReportText(p.FileLoad->LoadReport()));
    return p.FileLoad->SaveToText();
}

// Everything the program does with what it read, short of connecting.
void exercise(TProgram& p) {
    // The panel shows the sheet of every instrument the user can mark; companions have none.
    for (TSGElementBase* element : *p.InstrumentList)
        if (!element->FIsSubElement)
            p.PropertyForm->ShowObject(element);
    p.PropertyForm->HidePanel();
    for (TPortBox* box : p.InterfaceSheet->Boxes())
        p.InterfaceSheet->SelectBox(box);
    p.InterfaceSheet->Deselect();

    p.TabBar->SelectTab(kTabRun);
    p.Terminal->Tick();
    QCoreApplication::processEvents();
    static_cast<void>(p.MainForm->grab());
    p.TabBar->SelectTab(kTabEdit);
    QCoreApplication::processEvents();
    // Each overlay's snapshot is a picture of its whole instrument.
    for (TEditComp* overlay : p.EditPanel->EditCompList())
        static_cast<void>(overlay->Picture());
    static_cast<void>(p.MainForm->grab());
}

void writeFile(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
}

// One default object of every registered section, all in one project and one per file.
void writeCorpus(TProgram& p, const std::string& folder) {
    std::string every;
    for (const auto& set : p.FileLoad->SetList()) {
        const std::string one = load(p, set->Name() + "\r\n");
        writeFile(folder + "/section_" + set->Name() + ".sgnl", one);
        every += one;
    }
    writeFile(folder + "/every_section.sgnl", every);
    clearProject(p);
}

void runOnce(TProgram& p, std::string text) {
    const std::string first = load(p, std::move(text));
    exercise(p);
    const std::string second = load(p, first);
    const std::string third = load(p, second);
    if (third != second)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static char name[] = "project_fuzz";
    static char* qtArgv[] = {name, nullptr};
    application = new QApplication(qtArgc, qtArgv);
    program = new TProgram;
    program->Init();
    // Nobody answers a box here: a message would wait forever.
    program->PropertyForm->ShowMessage = [](const QString&) {};
    program->FileHandling->ShowError = [](const QString&) {};
    program->FileHandling->AskOverwriteDamaged = [](const QString&) { return false; };
    program->FileHandling->AskSaveChanges = [] { return TSaveAnswer::Discard; };
    program->MainForm->show();
    QCoreApplication::processEvents();

    constexpr std::string_view kWriteCorpus = "--write-corpus=";
    for (int i = 1; i < *argc; ++i) {
        const std::string_view argument((*argv)[i]);
        if (!argument.starts_with(kWriteCorpus))
            continue;
        writeCorpus(*program, std::string(argument.substr(kWriteCorpus.size())));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    runOnce(*program, text);
    // The same bytes as the lines of one section, chosen by the first byte.
    const auto& sets = program->FileLoad->SetList();
    if (size > 0 && !sets.empty())
        runOnce(*program, sets[data[0] % sets.size()]->Name() + "\r\n" + text.substr(1));
    clearProject(*program);
    return 0;
}
