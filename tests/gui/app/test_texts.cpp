// The window in the pseudo-translation (every text marked "⟦…⟧" and made about
// 40 % longer): every page shows no text that skipped the translation system,
// and none that the longer words cut off. VOREN_SCREENSHOTS=DIR keeps a
// picture of each page there, to look at.
#include "page.h"
#include "sim_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>

namespace {

// What is left of a text once every marked part is taken out, innermost first (a marked
// template may hold a marked word).
QString unmarked(QString text) {
    static const QRegularExpression marked(QStringLiteral("\u27E6[^\u27E6\u27E7]*\u27E7"));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    text.remove(tag);
    for (QString before; before != text;) {
        before = text;
        text.remove(marked);
    }
    return text;
}

// A word of English left in a text: two letters or more in a row. Units ("mV", "µs"),
// the product's name and texts the board sends are not words to translate.
bool has_words(const QString& rest) {
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    static const QRegularExpression allowed(
        QStringLiteral("\\b(mV|mA|µs|us|ms|Hz|kHz|KB|MB|ID|USB|CAN|LED|VOREN|One|Link|COM\\d*|"
                       "dev|tty\\w*|pts|sim\\w*|json|rfu|hello|ok|err)\\b"));
    QString r = rest;
    r.remove(allowed);
    return word.match(r).hasMatch();
}

// Whether a widget shows what the board, a file or the user wrote (not ours to translate).
bool shows_their_words(const QWidget* w) {
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p->property("their_words").toBool())
            return true;
    return false;
}

struct Found {
    QStringList unmarked, clipped;
};

void look(QWidget* root, const QString& page, Found& found) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || shows_their_words(w))
            continue;
        QString text;
        int needs = 0;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            text = l->text();
            // A line cut with "…" to fit (the message line) keeps the whole text as its tooltip.
            if (text.endsWith(QChar(0x2026)) && !l->toolTip().isEmpty())
                text = l->toolTip();
            if (!l->wordWrap() && l->textFormat() != Qt::RichText && l->pixmap().isNull() &&
                !text.contains(QLatin1Char('\n')) && l->minimumSizeHint().width() > 0)
                needs = l->sizeHint().width();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            text = b->text();
            needs = text.isEmpty() ? 0 : b->sizeHint().width();
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            text = g->title();
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            text = e->placeholderText();
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            text = c->placeholderText();
        }
        const QString where =
            QStringLiteral("%1: %2 \"%3\"")
                .arg(page, QString::fromLatin1(w->metaObject()->className()), text.left(60));
        if (has_words(unmarked(text)))
            found.unmarked << where;
        const QString tip = w->toolTip();
        if (!tip.isEmpty() && has_words(unmarked(tip)))
            found.unmarked << where + QStringLiteral(" (tooltip \"%1\")").arg(tip.left(60));
        if (needs > 0 && w->width() + 1 < needs)
            found.clipped
                << where + QStringLiteral(" is %1 px wide, needs %2").arg(w->width()).arg(needs);
    }
}

} // namespace

class TestTexts : public QObject, SimWindow {
    Q_OBJECT

    QTranslator _pseudo;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(_pseudo.load(QStringLiteral(VOREN_PSEUDO_QM)), VOREN_PSEUDO_QM);
        QCoreApplication::installTranslator(&_pseudo);
    }
    void cleanupTestCase() { QCoreApplication::removeTranslator(&_pseudo); }
    void init() { start_board(); }
    void cleanup() { stop(); }

    // Every page, connected, at the window's own size: each text marked, none cut off.
    void every_page_is_translated_and_whole() {
        open();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        Found found;
        look(w.get(), QStringLiteral("not connected"), found);
        connect_ok();
        const QString shots = qEnvironmentVariable("VOREN_SCREENSHOTS");
        for (pages::Page* p : w->page_list()) {
            w->select(p->title());
            QTest::qWait(300); // loads come back, rows are drawn
            look(w.get(), p->title(), found);
            if (!shots.isEmpty())
                w->grab().save(QDir(shots).filePath(
                    QStringLiteral("pseudo-%1.png")
                        .arg(p->title().toLower().replace(QLatin1Char(' '), QLatin1Char('-')))));
        }
        found.unmarked.removeDuplicates();
        found.clipped.removeDuplicates();
        QVERIFY2(found.unmarked.isEmpty(),
                 qPrintable(QStringLiteral("texts not marked for translation:\n") +
                            found.unmarked.join(QLatin1Char('\n'))));
        QVERIFY2(found.clipped.isEmpty(),
                 qPrintable(QStringLiteral("texts cut off in a longer language:\n") +
                            found.clipped.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestTexts)
#include "test_texts.moc"
