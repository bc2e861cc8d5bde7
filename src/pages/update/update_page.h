#pragma once

#include "page.h"

namespace pages {

class UpdatePage : public Page {
    Q_OBJECT
public:
    using Page::Page;
    QString title() const override { return QStringLiteral("Update"); }
    bool wants_io() const override { return false; }
    bool needs_board() const override { return false; }

protected:
    void build() override;
};

} // namespace pages
