#pragma once

#include "ports/PortList.h"
#include "project/FileLoad.h"
#include "project/PortSections.h"

#include <vector>

// A port list with the sections of every port kind registered, saving its ports in list order.
struct TPortProject {
    // `context` for ports that need more than the defaults (a password store).
    explicit TPortProject(const TPortContext& context = {}) : Ports(context) {
        RegisterPortSections(Files, Ports);
        Files.SetProjectObjects([this] {
            std::vector<TProjectItem> items;
            for (int32_t i = 0; i < Ports.Count(); ++i)
                items.push_back(TProjectItem{Ports[i], Ports[i]->FileSet, false});
            return items;
        });
    }
    TPortList Ports;
    TFileLoad Files;
};
