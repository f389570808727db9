// Loads arbitrary bytes as a project with sections of every entry kind, then checks that a
// saved project, once normalised by one save and load, saves to the same text again.
#include "project/FileLoad.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A test object with one setting of every entry kind.
class TFuzzObject : public TConfigurable {
public:
    void GetText(std::string& v) const { v = FText; }
    void SetText(const std::string& v) { FText = v; }
    void GetNumber(int32_t& v) const { v = FNumber; }
    void SetNumber(const int32_t& v) { FNumber = v; }
    void GetReal(double& v) const { v = FReal; }
    void SetReal(const double& v) { FReal = v; }
    void GetFlag(bool& v) const { v = FFlag; }
    void SetFlag(const bool& v) { FFlag = v; }
    void GetColor(TColor& v) const { v = FColor; }
    void SetColor(const TColor& v) { FColor = v; }
    void GetLeft(int32_t& v) const { v = FLeft; }
    void SetLeft(const int32_t& v) { FLeft = v; }
    void GetTop(int32_t& v) const { v = FTop; }
    void SetTop(const int32_t& v) { FTop = v; }
    void GetFont(TFontData& v) const { v = FFont; }
    void SetFont(const TFontData& v) { FFont = v; }

private:
    std::string FText = "text";
    int32_t FNumber = 1;
    double FReal = 0.5;
    bool FFlag = true;
    TColor FColor = kColorDefault;
    int32_t FLeft = 10;
    int32_t FTop = 20;
    TFontData FFont;
};

struct TProject {
    TProject() {
        const auto create = [this] {
            objects.push_back(std::make_unique<TFuzzObject>());
            return objects.back().get();
        };
        for (const char* name : {"SGNUMERICDISP", "SGLED", "SGLEDX"}) {
            files.AddSet(name, create)
                .Add<TFLEString>("denom", &TFuzzObject::GetText, &TFuzzObject::SetText)
                .Add<TFLEInteger>("decimal", &TFuzzObject::GetNumber, &TFuzzObject::SetNumber)
                .Add<TFLEReal>("scaleTMin", &TFuzzObject::GetReal, &TFuzzObject::SetReal)
                .Add<TFLEBool>("showName", &TFuzzObject::GetFlag, &TFuzzObject::SetFlag)
                .Add<TFLEColor>("frameColor", &TFuzzObject::GetColor, &TFuzzObject::SetColor)
                .Add<TFLEIntXY>("position", &TFuzzObject::GetLeft, &TFuzzObject::SetLeft,
                                &TFuzzObject::GetTop, &TFuzzObject::SetTop)
                .Add<TFLEFont>("font", &TFuzzObject::GetFont, &TFuzzObject::SetFont);
        }
        files.SetProjectObjects([this] {
            std::vector<TProjectItem> items;
            for (const auto& object : objects)
                items.push_back({object.get(), files.SetList().front().get(), false});
            return items;
        });
    }

    std::string roundTrip(std::string text) {
        objects.clear();
        files.LoadFromText(std::move(text));
        return files.SaveToText();
    }

    TFileLoad files;
    std::vector<std::unique_ptr<TFuzzObject>> objects;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TProject project;
    const std::string first = project.roundTrip(std::string(reinterpret_cast<const char*>(data), size));
    const std::string second = project.roundTrip(first);
    const std::string third = project.roundTrip(second);
    if (third != second)
        std::abort();
    project.objects.clear();
    return 0;
}
