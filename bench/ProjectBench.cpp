// Cost of saving a project of N numeric displays to a file and loading it back; the cost per
// section should stay flat as N grows.
#include "project/FileLoad.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Settings of a numeric display: texts, integers, flags, a position and size, a font, colours.
class TBenchDisplay : public TConfigurable {
public:
    // Each setting has a getter that fills its argument and a setter that takes it by const
    // reference; these pairs are the members handed to the Add calls below, read from a display
    // when saving and written into a new one when loading.
    void GetDenom(std::string& v) const { v = FDenom; }
    void SetDenom(const std::string& v) { FDenom = v; }
    void GetSource(std::string& v) const { v = FSource; }
    void SetSource(const std::string& v) { FSource = v; }
    void GetUnit(std::string& v) const { v = FUnit; }
    void SetUnit(const std::string& v) { FUnit = v; }
    void GetLeft(int32_t& v) const { v = FLeft; }
    void SetLeft(const int32_t& v) { FLeft = v; }
    void GetTop(int32_t& v) const { v = FTop; }
    void SetTop(const int32_t& v) { FTop = v; }
    void GetWidth(int32_t& v) const { v = FWidth; }
    void SetWidth(const int32_t& v) { FWidth = v; }
    void GetHeight(int32_t& v) const { v = FHeight; }
    void SetHeight(const int32_t& v) { FHeight = v; }
    void GetShowName(bool& v) const { v = FShowName; }
    void SetShowName(const bool& v) { FShowName = v; }
    void GetShowSource(bool& v) const { v = FShowSource; }
    void SetShowSource(const bool& v) { FShowSource = v; }
    void GetShowUnit(bool& v) const { v = FShowUnit; }
    void SetShowUnit(const bool& v) { FShowUnit = v; }
    void GetDecimal(int32_t& v) const { v = FDecimal; }
    void SetDecimal(const int32_t& v) { FDecimal = v; }
    void GetFixedDecimal(bool& v) const { v = FFixedDecimal; }
    void SetFixedDecimal(const bool& v) { FFixedDecimal = v; }
    void GetFont(TFontData& v) const { v = FFont; }
    void SetFont(const TFontData& v) { FFont = v; }
    void GetBckGndColor(TColor& v) const { v = FBckGndColor; }
    void SetBckGndColor(const TColor& v) { FBckGndColor = v; }
    void GetFrameColor(TColor& v) const { v = FFrameColor; }
    void SetFrameColor(const TColor& v) { FFrameColor = v; }
    void GetFrameWidth(int32_t& v) const { v = FFrameWidth; }
    void SetFrameWidth(const int32_t& v) { FFrameWidth = v; }

private:
    // Every display starts with these defaults, so all N saved sections hold identical values.
    std::string FDenom = "Anzeige";
    std::string FSource = "#1*2+#3";
    std::string FUnit = "mbar";
    int32_t FLeft = 24;
    int32_t FTop = 16;
    int32_t FWidth = 120;
    int32_t FHeight = 48;
    bool FShowName = true;
    bool FShowSource = false;
    bool FShowUnit = true;
    int32_t FDecimal = 2;
    bool FFixedDecimal = false;
    TFontData FFont{"DejaVu Sans", 14, 0x00000000, fsBold};
    TColor FBckGndColor = 0x00FFFFFF;
    TColor FFrameColor = 0x00808080;
    int32_t FFrameWidth = 1;
};

using D = TBenchDisplay;

void BM_ProjectRoundTrip(benchmark::State& state) {
    // Either 1000 or 10000, from the Arg calls at the registration.
    const auto sections = static_cast<std::size_t>(state.range(0));
    // mkdtemp overwrites the trailing XXXXXX in place, so the pattern must be a writable array
    // rather than a pointer to a literal.
    char pattern[] = "/tmp/signalo-bench-XXXXXX";
    // On failure nothing has been created yet, so the benchmark is skipped before its timing loop
    // starts.
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path dir = pattern;

    // These displays own the objects that items point to and stay alive for the whole run.
    std::vector<std::unique_ptr<TBenchDisplay>> saved(sections);
    for (auto& display : saved)
        display = std::make_unique<TBenchDisplay>();
    // Declared before files, so it is destroyed after it and outlives the factory lambda that
    // captures it by reference.
    std::vector<std::unique_ptr<TBenchDisplay>> loaded;

    TFileLoad files;
    const TFLSet& set = files
                            .AddSet("SGNUMERICDISP",
                                    [&loaded] {
                                        // Called once per section read by LoadFile; the new
                                        // display is owned by loaded and only a raw pointer goes
                                        // back.
                                        loaded.push_back(std::make_unique<TBenchDisplay>());
                                        return loaded.back().get();
                                    })
                            .Add<TFLEString>("denom", &D::GetDenom, &D::SetDenom)
                            .Add<TFLEString>("source", &D::GetSource, &D::SetSource)
                            .Add<TFLEString>("unit", &D::GetUnit, &D::SetUnit)
                            .Add<TFLEIntXY>("position", &D::GetLeft, &D::SetLeft, &D::GetTop, &D::SetTop)
                            .Add<TFLEIntXY>("size", &D::GetWidth, &D::SetWidth, &D::GetHeight, &D::SetHeight)
                            .Add<TFLEBool>("showName", &D::GetShowName, &D::SetShowName)
                            .Add<TFLEBool>("showSource", &D::GetShowSource, &D::SetShowSource)
                            .Add<TFLEBool>("showUnit", &D::GetShowUnit, &D::SetShowUnit)
                            .Add<TFLEInteger>("decimal", &D::GetDecimal, &D::SetDecimal)
                            .Add<TFLEBool>("fixedDecimal", &D::GetFixedDecimal, &D::SetFixedDecimal)
                            .Add<TFLEFont>("font", &D::GetFont, &D::SetFont)
                            .Add<TFLEColor>("bckGndColor", &D::GetBckGndColor, &D::SetBckGndColor)
                            .Add<TFLEColor>("frameColor", &D::GetFrameColor, &D::SetFrameColor)
                            .Add<TFLEInteger>("framewidth", &D::GetFrameWidth, &D::SetFrameWidth);
    // One project item per saved display, each pointing at the shared set; items therefore depends
    // on set and saved staying alive.
    std::vector<TProjectItem> items;
    for (const auto& display : saved)
        items.push_back({display.get(), &set, false});
    // The lambda returns the vector by value, so every call hands out a copy of items.
    files.SetProjectObjects([&items] { return items; });
    files.SetFileName((dir / "bench.sgnl").string());

    // Each iteration writes the same file and reads it straight back.
    for (auto _ : state) {
        // Without this, loaded would keep growing across iterations: with N = 1000 it would hold
        // 2000 after the second load, and the size check would fail.
        loaded.clear();
        bool saveOk = false;
        files.SaveFile(saveOk);
        bool loadOk = false;
        files.LoadFile(loadOk);
        // Any failed step or a section count that differs from N ends the run, because the timing
        // would no longer describe a full round trip.
        if (!saveOk || !loadOk || loaded.size() != sections) {
            state.SkipWithError("round trip failed");
            break;
        }
    }
    // Counting sections rather than iterations makes the reported rate per section, so 5
    // iterations at N = 1000 count as 5000 items.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sections));

    // The error_code overload keeps a failed cleanup from throwing.
    std::error_code error;
    std::filesystem::remove_all(dir, error);
}

// Two sizes ten times apart show whether the time per section stays flat.
BENCHMARK(BM_ProjectRoundTrip)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
