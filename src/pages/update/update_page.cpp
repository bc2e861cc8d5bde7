#include "update_page.h"

#include "theme.h"

#include <QLabel>
#include <QLayout>

namespace pages {

// The page's content arrives with its own feature; until then it shows its title.
void UpdatePage::build() {
    auto* heading = new QLabel(title(), this);
    theme::set_role(heading, "Title");
    layout()->addWidget(heading);
    static_cast<QBoxLayout*>(layout())->addStretch(1);
}

} // namespace pages
