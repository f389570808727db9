#pragma once

#include "ports/Port.h"

#include <string>

// Passwords kept in the user's own settings (QSettings), never in a project file: a port's
// password is there again for the next project that names the same broker and user.
class TUserPasswords final : public TPasswordStore {
public:
    std::string Find(const std::string& key) const override;
    void Keep(const std::string& key, const std::string& password) override;
};
