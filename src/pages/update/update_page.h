// The Update page: a view over the firmware module. The first card chooses a
// package (the maker's catalogue or a local file); the other two drive the
// update sequence, which carries on while another page is in front.
#pragma once

#include "firmware.h"
#include "page.h"

#include <QList>
#include <QSslCertificate>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace widgets {
class Dot;
class Segment;
} // namespace widgets

namespace pages {

class ReleaseHint;

using UpdateSeams = firmware::Seams;

class UpdatePage : public Page {
    Q_OBJECT
public:
    explicit UpdatePage(Host& host, QWidget* parent = nullptr);
    ~UpdatePage() override;

    QString title() const override { return QStringLiteral("Update"); }
    QString label() const override { return tr("Update"); }
    bool wants_io() const override { return false; }
    bool needs_board() const override { return false; }
    bool builds_late() const override { return true; }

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
    const std::optional<QString>& package() const;
    // The rig file saved before the last update, if any.
    const std::optional<QString>& backup() const;
    const QList<firmware::Release>& releases() const { return _releases; }
    QString watch() const;
    QString state_text() const;
    QString steps_text() const;
    // "Step {n} of {m}: {name}" while an update runs; else empty.
    QString stage_text() const;
    QString dot_kind() const;
    QString drive_text() const;
    QString note_text() const;
    QString package_text() const;
    // "Your board: {image} — newest: {version}" once both are known; else empty.
    QString standing_text() const;

protected:
    // Draws what the sequence reported before the page was first shown.
    void build() override;

private:
    void _source_pick(const QString& source);
    void _selected(int index);
    std::optional<QString> _image() const;
    void _release_note();
    void _relabel();
    void _refresh_buttons();
    void _show_standing();
    // While an update runs, the window's top bar says where it stands.
    void _tell_top_bar();
    // The confirmation before the board is asked to restart into its updater.
    QString _confirm_text() const;
    void _show_progress(int percent);
    // Where releases come from, as the tool's settings (and the seams) say.
    // Where releases come from now; throws what open_source throws.
    firmware::SourcePtr _open_source() const;
    // The same, or nothing once the refusal is said on the message line.
    firmware::SourcePtr _source_now();

    // What the sequence last reported, kept while the widgets do not exist yet: the
    // sequence runs from the first connect, the widgets from the first showing.
    struct Shown {
        QString dot;
        QString state;
        QString steps;
        QString drive;
        QString package;
        int copy = -1;
        int stage = -1;
    };
    void _draw();

    Shown _shown;
    firmware::Sequence* _seq = nullptr;
    QList<firmware::Release> _releases;
    bool _downloading = false;
    // The version of the package in use, when it came from the catalogue.
    std::optional<QString> _package_version;
    std::unique_ptr<ReleaseHint> _hint;

    widgets::Segment* _source = nullptr;
    QWidget* _download_panel = nullptr;
    QWidget* _file_panel = nullptr;
    QComboBox* _list = nullptr;
    QPushButton* _refresh_btn = nullptr;
    QLabel* _note = nullptr;
    QLabel* _standing = nullptr;
    QPushButton* _download_btn = nullptr;
    QProgressBar* _progress = nullptr;
    QPushButton* _choose_btn = nullptr;
    QLabel* _package_label = nullptr;

    QPushButton* _update_btn = nullptr;
    widgets::Dot* _dot = nullptr;
    QLabel* _state = nullptr;
    QProgressBar* _copy_progress = nullptr;
    QWidget* _stage_box = nullptr;
    QLabel* _stage_label = nullptr;
    QProgressBar* _stage_bar = nullptr;
    QLabel* _steps = nullptr;

    QLabel* _drive_label = nullptr;
    QPushButton* _look_btn = nullptr;
    QPushButton* _copy_btn = nullptr;
};

} // namespace pages
