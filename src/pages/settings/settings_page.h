#pragma once

#include "page.h"

namespace pages {

class SettingsPage : public Page {
    Q_OBJECT
public:
    using Page::Page;
    QString title() const override { return QStringLiteral("Settings"); }
    bool wants_io() const override { return false; }
    bool needs_board() const override { return true; }

protected:
    void build() override;
};

} // namespace pages
