#include "instruments/ChartKinds.h"

#include "instruments/SGMultiTimeChart.h"
#include "instruments/SGTimeChart.h"

#include <dlfcn.h>

namespace {

// Found by the program's library path (RUNPATH), in the build folder and where it is installed;
// a program that links it already (tests) has it loaded.
constexpr const char* kModuleFile = "libsignalo_charts.so";

struct TOpened {
    const TChartModule* Module = nullptr;
    std::string Error;
};

TOpened open() {
    TOpened opened;
    void* handle = ::dlopen(kModuleFile, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        opened.Error = reason ? reason : kModuleFile;
        return opened;
    }
    const auto entry = reinterpret_cast<TChartModuleEntry>(::dlsym(handle, kChartModuleEntry));
    if (!entry) {
        const char* reason = ::dlerror();
        opened.Error = reason ? reason : kChartModuleEntry;
        return opened;
    }
    opened.Module = entry();
    return opened;
}

const TOpened& opened() {
    // Opened once for the program's run; a module that is missing stays missing.
    static const TOpened module = open();
    return module;
}

// The program's chart kind hands its property sheet and its factory over to the module's.
template <const TInstrumentKind* TChartModule::*Kind> void buildSheet(TSheetBuilder& sheet) {
    if (const TChartModule* module = ChartModule())
        (module->*Kind)->BuildSheet(sheet);
}

template <const TInstrumentKind* TChartModule::*Kind> TSGElement* construct(TInstrumentHost& host) {
    const TChartModule* module = ChartModule();
    return module ? (module->*Kind)->Construct(host) : nullptr;
}

} // namespace

const TChartModule* ChartModule(std::string* error) {
    const TOpened& module = opened();
    if (!module.Module && error)
        *error = module.Error;
    return module.Module;
}

const TInstrumentKind& TimeChartKind() {
    static const TInstrumentKind kind{TSGTimeChart::kRecord,
                                      {},
                                      &buildSheet<&TChartModule::TimeChart>,
                                      &construct<&TChartModule::TimeChart>};
    return kind;
}

const TInstrumentKind& MultiTimeChartKind() {
    static const TInstrumentKind kind{TSGMultiTimeChart::kRecord,
                                      {},
                                      &buildSheet<&TChartModule::MultiTimeChart>,
                                      &construct<&TChartModule::MultiTimeChart>};
    return kind;
}

bool IsChartKind(const TInstrumentKind& kind) {
    return kind.Record.KindCode == TSGTimeChart::kRecord.KindCode ||
           kind.Record.KindCode == TSGMultiTimeChart::kRecord.KindCode;
}

const TInstrumentKind* OpenChartKind(const TInstrumentKind& kind, std::string* error) {
    if (!IsChartKind(kind))
        return &kind;
    const TChartModule* module = ChartModule(error);
    if (!module)
        return nullptr;
    return kind.Record.KindCode == TSGTimeChart::kRecord.KindCode ? module->TimeChart
                                                                  : module->MultiTimeChart;
}
