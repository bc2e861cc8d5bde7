#include "rig_offer.h"

#include "dialogs.h"
#include "page.h"
#include "theme.h"

#include <QCoreApplication>
#include <QDir>

namespace pages {

void offer_rig(Page& page, const QString& path, const presets::Preset& rig) {
    if (!page.app().identity())
        return;
    const QString file = QDir::toNativeSeparators(path);
    if (!page.app().dialogs().ok_cancel(
            &page, QCoreApplication::translate("pages::UpdatePage", "Put the rig back"),
            QCoreApplication::translate(
                "pages::UpdatePage",
                "The board came back with another rig than the one saved before the "
                "update.\n\nApply %1 now? It is applied as My setup applies a preset; "
                "save afterwards to keep it.")
                .arg(file)))
        return;
    auto* lk = &page.link();
    // My setup's apply, against the parts this firmware lists now.
    page.call(
        [rig, lk] {
            const auto known = ctl::rows_as<ctl::Device>(lk->request(ctl::verb::DEV_LIST, {}).rows);
            return presets::apply(rig, *lk, known);
        },
        [&page, label = rig.label(), file](const presets::Applied& got) {
            // A rig put back only in part is not one to save over the board's
            // own: a restart brings back what the board last saved.
            if (!got.done.isEmpty() && got.stopped.isEmpty())
                page.app().changed(
                    QCoreApplication::translate("pages::UpdatePage", "%1 applied").arg(label));
            for (const auto& line : got.renamed)
                page.say(line, theme::MUTED);
            if (got.ok())
                page.say(got.all_set(label), theme::GOOD);
            else
                page.say(QStringLiteral("%1: %2").arg(file, got.why()), theme::BAD);
        });
}

} // namespace pages
