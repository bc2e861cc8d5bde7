#pragma once

#include "dialogs.h"
#include "link.h"
#include "ports.h"

#include <QList>
#include <QString>
#include <functional>

// Answers the window's boxes and records them.
struct FakeDialogs : pages::Dialogs {
    struct Box {
        QString kind, title, text;
    };
    QList<Box> boxes;
    bool answer_ok = true;
    QString file;
    QString last_suffix; // what the last save dialog was told to add
    // Runs while a box is "open", after it is recorded.
    std::function<void(const Box&)> on_box;

    void record(const QString& kind, const QString& title, const QString& text) {
        boxes.append({kind, title, text});
        if (on_box)
            on_box(boxes.last());
    }

    void warning(QWidget*, const QString& title, const QString& text) override {
        record(QStringLiteral("warning"), title, text);
    }
    void error(QWidget*, const QString& title, const QString& text) override {
        record(QStringLiteral("error"), title, text);
    }
    bool ok_cancel(QWidget*, const QString& title, const QString& text) override {
        record(QStringLiteral("question"), title, text);
        return answer_ok;
    }
    // The answer `choose` takes, by its text; an answer not offered cancels.
    QString answer = QStringLiteral("Cancel");
    QStringList offered;
    int choose(QWidget*, const QString& title, const QString& text,
               const QStringList& answers) override {
        offered = answers;
        record(QStringLiteral("choice"), title, text);
        const int at = int(answers.indexOf(answer));
        return at < 0 ? int(answers.size()) - 1 : at;
    }
    // The buttons the last error box offered besides Close; `answer` picks among them.
    QStringList error_offered;
    int error_with(QWidget*, const QString& title, const QString& text,
                   const QStringList& answers) override {
        error_offered = answers;
        record(QStringLiteral("error"), title, text);
        return int(answers.indexOf(answer));
    }
    QStringList folders_shown; // the files whose folder was asked to be shown
    bool show_in_folder(const QString& path) override {
        folders_shown.append(path);
        return true;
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

struct FixedPorts : vport::PortSource {
    QList<vport::PortInfo> list;
    QList<vport::PortInfo> ports() const override { return list; }
};
