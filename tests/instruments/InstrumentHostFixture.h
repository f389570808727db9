#pragma once

#include "core/Conversions.h"
#include "instruments/InstrumentKind.h"
#include "instruments/SGElement.h"
#include "project/FileLoad.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// An overlay that counts how often it was renewed.
class TCountingOverlay : public TOverlayLink {
public:
    explicit TCountingOverlay(int& renewals) : FRenewals(renewals) {}
    void UpdateFromElement() override { ++FRenewals; }

private:
    int& FRenewals;
};

// A worksheet of its own for every test, acting as the program around the instruments: it
// registers the sections of the kinds it makes, records what the instruments tell it and
// what they send, and answers as connected or not as the test says.
class InstrumentHostTest : public ::testing::Test, public TInstrumentHost {
protected:
    void SetUp() override {
        SetDecimalSeparator(',');
        surface = std::make_unique<QWidget>();
        surface->resize(800, 600);
        surface->show();
    }

    void TearDown() override {
        // The instruments go while the lists they report to still exist.
        destroyAll();
        surface.reset();
        SetDecimalSeparator('.');
    }

    QWidget* Surface() override { return surface.get(); }
    TInstrumentList& Instruments() override { return instruments; }
    std::unique_ptr<TOverlayLink> CreateOverlay(TSGElement&) override {
        return std::make_unique<TCountingOverlay>(overlayRenewals);
    }
    void UpdateMarkFrames() override { ++markFrameUpdates; }
    void InstrumentDestroyed(TSGElement& element) override {
        destroyed.push_back(&element);
        destroyedStillListed.push_back(instruments.Contains(&element));
    }
    void Send(const std::string& command) override {
        if (connected)
            sent.push_back(command);
    }
    bool IsConnected() const override { return connected; }
    std::string ProjectFolder() const override { return projectFolder; }

    // The kind's section in this host's project file, registered on first use.
    const TFLSet& sectionFor(const TInstrumentKind& kind) {
        const auto found = sections.find(&kind);
        if (found != sections.end())
            return *found->second;
        TFLSet& set = fileLoad.AddSet(kind.Record.SectionName, [this, &kind]() -> TConfigurable* {
            return TSGElement::Create(kind, *this, sections.at(&kind));
        });
        for (const TSettingBase* setting : kind.Section)
            set.Add(setting->MakeEntry());
        sections[&kind] = &set;
        return set;
    }

    // A new default instrument of the kind, made as the program makes one.
    template <class T> T* add(const TInstrumentKind& kind) {
        return dynamic_cast<T*>(TSGElement::Create(kind, *this, &sectionFor(kind)));
    }

    // Every setting of the instrument as the project file writes it, the header included.
    std::string sectionOf(const TSGElement& element) {
        fileLoad.SetProjectObjects([&] {
            return std::vector<TProjectItem>{{&element, element.FFileSet, false}};
        });
        return fileLoad.SaveToText();
    }

    // Last to first, as the program clears its worksheet; companions go with their owner.
    void destroyAll() {
        for (int32_t i = instruments.Count() - 1; i >= 0; --i)
            if (i < instruments.Count() && !instruments[i]->FIsSubElement)
                AsWidget(instruments[i])->Destroy();
    }

    std::unique_ptr<QWidget> surface;
    TInstrumentList instruments;
    TFileLoad fileLoad;
    std::map<const TInstrumentKind*, const TFLSet*> sections;
    int overlayRenewals = 0;
    int markFrameUpdates = 0;
    std::vector<const TSGElement*> destroyed;
    std::vector<bool> destroyedStillListed;
    std::vector<std::string> sent;
    bool connected = false;
    std::string projectFolder;
};
