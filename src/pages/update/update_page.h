// The Update page: firmware from the maker's catalogue or a local file, and
// the sequence that carries it onto the board through its updater drive.
#pragma once

#include "firmware.h"
#include "page.h"
#include "transfer.h"

#include <QList>
#include <QSslCertificate>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace widgets {
class Dot;
class Segment;
} // namespace widgets

namespace pages {

inline constexpr int DRIVE_WAIT_S = 45;
inline constexpr int PORT_WAIT_S = 60;
inline constexpr int POLL_MS = 1500;
// The board's port closes by itself once it restarts; this is the window's
// own disconnect after an accepted `dfu`.
inline constexpr int DFU_DISCONNECT_MS = 600;

// What tests replace. Left empty, the page uses the real thing.
struct UpdateSeams {
    QString home;                           // the folder that holds "VOREN firmware"
    std::optional<QStringList> drive_bases; // folders searched for the updater drive
    QList<QSslCertificate> extra_cas;       // trusted besides the system's authorities
    std::function<qint64()> clock_ms;       // a monotonic clock in milliseconds
};

class UpdatePage : public Page {
    Q_OBJECT
public:
    explicit UpdatePage(Host& host, QWidget* parent = nullptr);
    ~UpdatePage() override;

    QString title() const override { return QStringLiteral("Update"); }
    bool wants_io() const override { return false; }
    bool needs_board() const override { return false; }

    void on_connect(const ctl::Identity& identity) override;
    void on_disconnect() override;
    void on_shown() override;

    void set_seams(UpdateSeams seams);

    // The first card.
    void fetch_releases();
    void download();
    void choose();
    // The sequence and its steps by hand.
    void find_drive();
    void run_update();
    void copy_now();

    // What the page shows and holds, for tests and the window.
    const std::optional<QString>& package() const { return _path; }
    const QList<firmware::Release>& releases() const { return _releases; }
    QString watch() const { return _watch; }
    QString state_text() const;
    QString steps_text() const;
    QString dot_kind() const;
    QString drive_text() const;
    QString note_text() const;
    QString package_text() const;

protected:
    void build() override;

private:
    void _source_pick(const QString& source);
    void _selected(int index);
    std::optional<QString> _accepts(const firmware::Release& release) const;
    void _release_note();
    void _relabel();
    void _use(const QString& path);
    void _refresh_buttons();
    // A `dfu` asked, a copy running or a watch waiting: one update at a time.
    bool _busy() const { return _asking || _copying || !_watch.isEmpty(); }
    void _copy();
    void _show_progress(int percent);
    std::optional<QString> _find();
    QString _host() const;
    firmware::Tls _tls() const;
    firmware::Cancelled _cancelled() const;
    qint64 _now_ms() const;

    void _set_state(const std::optional<QString>& dot, const QString& state);
    void _start_watch(const QString& name, int seconds);
    bool _expired();
    void _arm_look(const QString& name);
    void _wait_for_drive();
    void _poll_drive();
    void _wait_for_port();
    void _poll_port();

    UpdateSeams _seams;
    QList<firmware::Release> _releases;
    std::optional<QString> _path;
    QString _watch;
    qint64 _deadline = 0;
    bool _downloading = false;
    bool _asking = false;
    bool _copying = false;
    // Set when the page goes away so a transfer on the worker gives up.
    std::shared_ptr<std::atomic<bool>> _abort = std::make_shared<std::atomic<bool>>(false);

    widgets::Segment* _source = nullptr;
    QWidget* _download_panel = nullptr;
    QWidget* _file_panel = nullptr;
    QComboBox* _list = nullptr;
    QPushButton* _refresh_btn = nullptr;
    QLabel* _note = nullptr;
    QPushButton* _download_btn = nullptr;
    QProgressBar* _progress = nullptr;
    QPushButton* _choose_btn = nullptr;
    QLabel* _package_label = nullptr;

    QPushButton* _update_btn = nullptr;
    widgets::Dot* _dot = nullptr;
    QLabel* _state = nullptr;
    QLabel* _steps = nullptr;

    QLabel* _drive_label = nullptr;
    QPushButton* _look_btn = nullptr;
    QPushButton* _copy_btn = nullptr;

    QTimer* _look_timer = nullptr;
    QTimer* _disconnect_timer = nullptr;
};

} // namespace pages
