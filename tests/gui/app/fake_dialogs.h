#pragma once

#include "dialogs.h"
#include "link.h"

#include <QList>
#include <QString>

// Answers the window's boxes and records them.
struct FakeDialogs : pages::Dialogs {
    struct Box {
        QString kind, title, text;
    };
    QList<Box> boxes;
    bool answer_ok = true;
    QString file;
    QString last_suffix; // what the last save dialog was told to add

    void warning(QWidget*, const QString& title, const QString& text) override {
        boxes.append({QStringLiteral("warning"), title, text});
    }
    void error(QWidget*, const QString& title, const QString& text) override {
        boxes.append({QStringLiteral("error"), title, text});
    }
    bool ok_cancel(QWidget*, const QString& title, const QString& text) override {
        boxes.append({QStringLiteral("question"), title, text});
        return answer_ok;
    }
    QString open_file(QWidget*, const QString&, const QString&, const QString&) override {
        return file;
    }
    QString save_file(QWidget*, const QString&, const QString&, const QString&,
                      const QString& suffix) override {
        last_suffix = suffix;
        return file;
    }
};

struct FixedPorts : vlink::PortSource {
    QList<vlink::PortInfo> list;
    QList<vlink::PortInfo> ports() const override { return list; }
};
