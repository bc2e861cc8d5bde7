#pragma once

#include "page.h"

namespace pages {

class GeneralPage : public Page {
    Q_OBJECT
public:
    using Page::Page;
    QString title() const override { return QStringLiteral("General"); }
    bool wants_io() const override { return true; }
    bool needs_board() const override { return true; }

protected:
    void build() override;
};

} // namespace pages
