// pseudo-ts: turns a translation file into a pseudo-translation, for the
// tests that look for texts left out of the translation system and for
// texts that a longer language would cut off.
//
// Every message's translation becomes its source text with each letter given
// an accent, padded to about 140 % of its length and put between "⟦" and "⟧".
// Placeholders (%1, %n, %L1), markup (<b>), entities and a shortcut's "&"
// stay as they are, so the translation works like the source.
//
//     pseudo-ts IN.ts OUT.ts
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdio>

namespace {

QString accented(QChar c) {
    static const QHash<QChar, QChar> map = [] {
        QHash<QChar, QChar> m;
        const QString plain = QStringLiteral("aeiouycnAEIOUYCN");
        const QString marked = QStringLiteral("áéíöüýçñÅÉÎÖÜÝÇÑ");
        for (int i = 0; i < plain.size(); ++i)
            m.insert(plain[i], marked[i]);
        return m;
    }();
    return map.value(c, c);
}

QString pseudo(const QString& source) {
    QString out;
    int visible = 0;
    for (int i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c == QLatin1Char('%')) {
            // %1 … %99, %L1, %n: copied whole.
            int j = i + 1;
            if (j < source.size() && source[j] == QLatin1Char('L'))
                ++j;
            if (j < source.size() && (source[j].isDigit() || source[j] == QLatin1Char('n'))) {
                ++j;
                while (j < source.size() && source[j].isDigit())
                    ++j;
                out += source.mid(i, j - i);
                i = j - 1;
                continue;
            }
        }
        if (c == QLatin1Char('<')) {
            const auto end = source.indexOf(QLatin1Char('>'), i);
            if (end > i) {
                out += source.mid(i, end - i + 1);
                i = int(end);
                continue;
            }
        }
        if (c == QLatin1Char('&')) {
            const auto end = source.indexOf(QLatin1Char(';'), i);
            if (end > i && end - i < 8 &&
                !source.mid(i + 1, end - i - 1).contains(QLatin1Char(' '))) {
                out += source.mid(i, end - i + 1);
                i = int(end);
                continue;
            }
            out += c; // a shortcut's mark
            continue;
        }
        out += accented(c);
        if (!c.isSpace())
            ++visible;
    }
    const int pad = (visible * 2 + 4) / 5; // 40 %
    // A multi-line text grows on its first line, where a label is widest.
    QString padding = QString(pad, QChar(0x00B7));
    const auto nl = out.indexOf(QLatin1Char('\n'));
    if (nl >= 0)
        out.insert(nl, padding);
    else
        out += padding;
    return QChar(0x27E6) + out + QChar(0x27E7);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: pseudo-ts IN.ts OUT.ts\n");
        return 2;
    }
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "pseudo-ts: cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    QFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "pseudo-ts: cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    QXmlStreamReader r(&in);
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    QString source;
    bool numerus = false;
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (r.name() == QLatin1String("message")) {
                numerus = r.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
                source.clear();
            } else if (r.name() == QLatin1String("source")) {
                w.writeStartElement(QStringLiteral("source"));
                source = r.readElementText();
                w.writeCharacters(source);
                w.writeEndElement();
                continue;
            } else if (r.name() == QLatin1String("translation")) {
                r.skipCurrentElement();
                w.writeStartElement(QStringLiteral("translation"));
                if (numerus) {
                    for (int form = 0; form < 2; ++form)
                        w.writeTextElement(QStringLiteral("numerusform"), pseudo(source));
                } else {
                    w.writeCharacters(pseudo(source));
                }
                w.writeEndElement();
                continue;
            }
        }
        if (token == QXmlStreamReader::DTD)
            continue; // lrelease needs none
        w.writeCurrentToken(r);
    }
    if (r.hasError()) {
        std::fprintf(stderr, "pseudo-ts: %s: %s\n", qPrintable(args[1]),
                     qPrintable(r.errorString()));
        return 1;
    }
    return 0;
}
