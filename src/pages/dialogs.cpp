#include "dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace pages {

void QtDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

void QtDialogs::error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

bool QtDialogs::ok_cancel(QWidget* parent, const QString& title, const QString& text) {
    return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

int QtDialogs::choose(QWidget* parent, const QString& title, const QString& text,
                      const QStringList& answers) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < answers.size(); ++i) {
        const bool last = i == answers.size() - 1;
        const auto role = last && i > 0 ? QMessageBox::RejectRole
                          : i == 0      ? QMessageBox::AcceptRole
                                        : QMessageBox::DestructiveRole;
        buttons.append(box.addButton(answers[i], role));
    }
    if (!buttons.isEmpty()) {
        box.setDefaultButton(static_cast<QPushButton*>(buttons.first()));
        box.setEscapeButton(buttons.last());
    }
    box.exec();
    const int at = int(buttons.indexOf(box.clickedButton()));
    return at < 0 ? int(answers.size()) - 1 : at;
}

QString QtDialogs::open_file(QWidget* parent, const QString& title, const QString& dir,
                             const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, dir, filter);
}

QString QtDialogs::save_file(QWidget* parent, const QString& title, const QString& dir,
                             const QString& filter, const QString& suffix) {
    QFileDialog dialog(parent, title, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace pages
