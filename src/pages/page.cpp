#include "page.h"

#include <QVBoxLayout>

namespace pages {

vlink::Fail Host::default_fail() {
    return [this](const std::exception& e) {
        say(first_line(QString::fromUtf8(e.what())), QStringLiteral("bad"));
    };
}

QString first_line(const QString& text) {
    const auto cut = text.indexOf(QLatin1Char('\n'));
    return cut < 0 ? text : text.left(cut);
}

Page::Page(Host& host, QWidget* parent) : QFrame(parent), _host(host) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(18, 18, 18, 18);
    box->setSpacing(0);
}

void Page::setup() {
    build();
}

} // namespace pages
