// Modal boxes and file dialogs go through this seam so GUI tests can answer
// them instead of a person.
#pragma once

#include <QString>

class QWidget;

namespace pages {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
    // True for OK.
    virtual bool ok_cancel(QWidget* parent, const QString& title, const QString& text) = 0;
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
    QString open_file(QWidget* parent, const QString& title, const QString& dir,
                      const QString& filter) override;
    QString save_file(QWidget* parent, const QString& title, const QString& dir,
                      const QString& filter, const QString& suffix) override;
};

} // namespace pages
