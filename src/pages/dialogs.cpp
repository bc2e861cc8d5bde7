/*
 * Shows modal Qt boxes and file dialogs and turns the button or file picked into a plain bool,
 * index or path. The boxes and file dialogs hold the caller until they close, while events go on
 * being handled, so timers and queued calls can run meanwhile. Nothing is kept between calls.
 */
#include "dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace pages {

void QtDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

void QtDialogs::error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

bool QtDialogs::ok_cancel(QWidget* parent, const QString& title, const QString& text) {
    // Escape or closing the window counts as Cancel, so both give false.
    return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

int QtDialogs::choose(QWidget* parent, const QString& title, const QString& text,
                      const QStringList& answers) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < answers.size(); ++i) {
        const bool last = i == answers.size() - 1;
        // Three answers get Accept, Destructive and Reject; a lone answer is both first and last,
        // and the `i > 0` test keeps it Accept.
        const auto role = last && i > 0 ? QMessageBox::RejectRole
                          : i == 0      ? QMessageBox::AcceptRole
                                        : QMessageBox::DestructiveRole;
        buttons.append(box.addButton(answers[i], role));
    }
    // first() and last() need a list that isn't empty.
    if (!buttons.isEmpty()) {
        box.setDefaultButton(static_cast<QPushButton*>(buttons.first()));
        box.setEscapeButton(buttons.last());
    }
    box.exec();
    const int at = int(buttons.indexOf(box.clickedButton()));
    // A button outside the list gives -1, which becomes the last answer; with no answers the
    // result is -1.
    return at < 0 ? int(answers.size()) - 1 : at;
}

int QtDialogs::error_with(QWidget* parent, const QString& title, const QString& text,
                          const QStringList& answers) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> buttons;
    for (const auto& a : answers)
        buttons.append(box.addButton(a, QMessageBox::ActionRole));
    // Kept out of `buttons`, so indexOf below finds no match for it and gives -1.
    QPushButton* close = box.addButton(QMessageBox::Close);
    box.setDefaultButton(close);
    box.setEscapeButton(close);
    box.exec();
    return int(buttons.indexOf(box.clickedButton()));
}

bool QtDialogs::show_in_folder(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

QString QtDialogs::open_file(QWidget* parent, const QString& title, const QString& dir,
                             const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, dir, filter);
}

QString QtDialogs::save_file(QWidget* parent, const QString& title, const QString& dir,
                             const QString& filter, const QString& suffix) {
    // Built by hand because the static getSaveFileName takes no default suffix.
    QFileDialog dialog(parent, title, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace pages
