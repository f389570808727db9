#pragma once

#include "ports/Port.h"

#include <map>
#include <string>

// A password store of the test's own: what the user's settings would keep.
class TKeptPasswords final : public TPasswordStore {
public:
    std::string Find(const std::string& key) const override {
        const auto kept = Kept.find(key);
        return kept == Kept.end() ? std::string() : kept->second;
    }
    void Keep(const std::string& key, const std::string& password) override { Kept[key] = password; }

    std::map<std::string, std::string> Kept;
};
