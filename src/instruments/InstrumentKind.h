#pragma once

#include "instruments/Setting.h"

#include <cstdint>

class TSGElement;
class TSheetBuilder;
class TInstrumentHost;

// What start-up and the base need to know of a kind, all in one record.
struct TKindRecord {
    int32_t KindCode = 0;
    // Class tag ("SGNumericDisp") and project-file section name ("SGNUMERICDISP").
    const char* TypeName = "";
    const char* SectionName = "";
    int32_t FormulaKind = 1;
    bool WantsTick = false;
    bool WantsStream = false;
    bool HiddenInRun = false;
    int DefaultWidth = 0;
    int DefaultHeight = 0;
    // Object name of the edit page's "+ …" button that adds one.
    const char* AddButton = "";
};

// One instrument kind as the program sees it: its record, its settings in file order, its
// property sheet and how to make one. Each kind defines one of these in its own source file.
struct TInstrumentKind {
    TKindRecord Record;
    TSettingList Section;
    void (*BuildSheet)(TSheetBuilder& sheet) = nullptr;
    // A bare new instrument of the kind; CreateInstrument finishes it.
    TSGElement* (*Construct)(TInstrumentHost& host) = nullptr;
};
