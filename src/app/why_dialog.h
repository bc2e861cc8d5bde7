// "Why can't I connect?": the connection checks, run off the window's thread
// and listed as they come in, in the same words as `vorenctl doctor`.
#pragma once

#include "doctor.h"

#include <QDialog>

#include <atomic>
#include <memory>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace pages {
class Host;
}

namespace app {

class WhyDialog : public QDialog {
    Q_OBJECT
public:
    WhyDialog(pages::Host& host, QWidget* parent);
    ~WhyDialog() override; // stops a run under way after its current check

    // Runs the checks again from the start; a run under way is given up.
    void run();
    bool running() const { return _running; }
    const doctor::Findings& findings() const { return _findings; }
    QTreeWidget* list() const { return _list; }
    QString state() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _add(const doctor::Finding& finding);
    void _done(const doctor::Findings& findings);
    void _stop();

    pages::Host& _host;
    QLabel* _state = nullptr;
    QTreeWidget* _list = nullptr;
    QPushButton* _again = nullptr;
    QPushButton* _copy = nullptr;
    doctor::Findings _findings;
    bool _running = false;
    // Each run has its own flag; the run's job holds it after this dialog is gone.
    std::shared_ptr<std::atomic<bool>> _cancel;
    quint64 _run = 0;
};

} // namespace app
