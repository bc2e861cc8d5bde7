// A translator for tests: gives every text of one context back between "⟦" and "⟧", as a
// translation would change it, for as long as it lives. A test then sees which texts went
// through the translation system and which stayed as the code wrote them.
#pragma once

#include <QCoreApplication>
#include <QTranslator>

class Bracketing : public QTranslator {
public:
    explicit Bracketing(const char* context) : _context(context) {
        QCoreApplication::installTranslator(this);
    }
    ~Bracketing() override { QCoreApplication::removeTranslator(this); }
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (qstrcmp(context, _context) != 0)
            return {};
        return QStringLiteral("\u27e6%1\u27e7").arg(QString::fromUtf8(source));
    }

private:
    const char* _context;
};
