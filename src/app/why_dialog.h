// "Why can't I connect?": the connection checks, run off the window's thread
// and listed as they come in, in the same words as `vorenctl doctor`.
#pragma once

#include "doctor.h"

#include <QDialog>

#include <atomic>
#include <memory>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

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
    QString state() const;
    // The rows shown, one per finding: its level word, its text and what to do.
    int rows() const { return int(_shown.size()); }
    QStringList row(int at) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _add(const doctor::Finding& finding);
    void _clear();
    void _new_grid();
    void _done(const doctor::Findings& findings);
    void _stop();

    pages::Host& _host;
    QLabel* _state = nullptr;
    QWidget* _rows = nullptr;
    QGridLayout* _grid = nullptr; // made anew for each run: a grid's rows never go
    QVBoxLayout* _rows_col = nullptr;
    struct Shown {
        QLabel *level, *text, *todo;
    };
    QList<Shown> _shown;
    QPushButton* _again = nullptr;
    QPushButton* _copy = nullptr;
    doctor::Findings _findings;
    bool _running = false;
    // Each run has its own flag; the run's job holds it after this dialog is gone.
    std::shared_ptr<std::atomic<bool>> _cancel;
    quint64 _run = 0;
};

} // namespace app
