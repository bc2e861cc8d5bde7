// Modal boxes and file dialogs go through this seam so GUI tests can answer
// them instead of a person.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace pages {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
    // True for OK.
    virtual bool ok_cancel(QWidget* parent, const QString& title, const QString& text) = 0;
    // A question with its own answers, first the default, last the one that
    // cancels; the index of the answer taken. Without an answer of its own,
    // a seam cancels.
    virtual int choose(QWidget* parent, const QString& title, const QString& text,
                       const QStringList& answers) {
        (void)parent;
        (void)title;
        (void)text;
        return int(answers.size()) - 1;
    }
    // An error box with buttons of its own besides Close, which is its default
    // and what Escape does: the index in `answers` of the one pressed, or -1
    // for Close. A seam without them shows the plain box.
    virtual int error_with(QWidget* parent, const QString& title, const QString& text,
                           const QStringList& answers) {
        (void)answers;
        error(parent, title, text);
        return -1;
    }
    // Opens the folder that holds `path` in the system's file manager; false
    // when nothing opened it.
    virtual bool show_in_folder(const QString& path) = 0;
    // Empty when the user cancels.
    virtual QString open_file(QWidget* parent, const QString& title, const QString& dir,
                              const QString& filter) = 0;
    // `suffix` (no dot) is added by the dialog itself to a name typed without one, so its
    // question about replacing a file is about the file that will be written.
    virtual QString save_file(QWidget* parent, const QString& title, const QString& dir,
                              const QString& filter, const QString& suffix) = 0;
};

// The real thing: QMessageBox and QFileDialog.
class QtDialogs : public Dialogs {
public:
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
    bool ok_cancel(QWidget* parent, const QString& title, const QString& text) override;
    int choose(QWidget* parent, const QString& title, const QString& text,
               const QStringList& answers) override;
    int error_with(QWidget* parent, const QString& title, const QString& text,
                   const QStringList& answers) override;
    bool show_in_folder(const QString& path) override;
    QString open_file(QWidget* parent, const QString& title, const QString& dir,
                      const QString& filter) override;
    QString save_file(QWidget* parent, const QString& title, const QString& dir,
                      const QString& filter, const QString& suffix) override;
};

} // namespace pages
