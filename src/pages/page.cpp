#include "page.h"

#include <QCoreApplication>
#include <QVBoxLayout>

namespace pages {

vlink::Fail Host::default_fail() {
    // A job asked of a connected board that fails after the board has gone
    // (its wait ends with "gone", or its next request finds the port closed)
    // is not news: the window has already said the board went away, or the
    // user disconnected.
    const bool asked_connected = link().is_open();
    return [this, asked_connected](const std::exception& e) {
        if (asked_connected && !link().is_open())
            return;
        say(first_line(QString::fromUtf8(e.what())), QStringLiteral("bad"));
    };
}

vlink::Fail Host::fail_or_cut_off(std::function<void()> cut_off) {
    return [cut_off = std::move(cut_off), other = default_fail()](const std::exception& e) {
        if (dynamic_cast<const vlink::Torn*>(&e) && cut_off)
            cut_off();
        else
            other(e);
    };
}

QString first_line(const QString& text) {
    const auto cut = text.indexOf(QLatin1Char('\n'));
    return cut < 0 ? text : text.left(cut);
}

QStringList cut_list(const QStringList& lines, int shown, const QString& bullet) {
    QStringList out;
    for (qsizetype i = 0; i < lines.size() && i < shown; ++i)
        out.append(bullet + lines[i]);
    if (lines.size() > shown)
        out.append(QCoreApplication::translate("pages", "… and %1 more").arg(lines.size() - shown));
    return out;
}

Page::Page(Host& host, QWidget* parent) : QFrame(parent), _host(host) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(18, 18, 18, 18);
    box->setSpacing(0);
}

void Page::setup() {
    prepare();
    build();
    _built = true;
}

void Page::setup_later() {
    prepare();
}

void Page::ensure_built() {
    if (_built)
        return;
    build();
    _built = true;
    on_built();
}

} // namespace pages
