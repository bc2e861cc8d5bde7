// The newer-release hint: with `check_on_connect` in the tool's settings, each
// connect asks the catalogue again, and a release newer than the board's is
// said once per run, however often the board reconnects. The Update page owns
// one and tells it about every connect and disconnect.
#pragma once

#include "firmware.h"

#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>

namespace pages {

class Page;

// A catalogue question shares the worker with the board's requests: a catalogue
// host that never answers may hold the live readings back this long at most,
// not for the catalogue's whole time-out.
inline constexpr std::chrono::seconds CATALOGUE_WAIT{3};

// The release list from `source` as a job for the worker; it gives up once
// `cancelled` says so or CATALOGUE_WAIT has passed since the job started.
std::function<QList<firmware::Release>()> releases_briefly(firmware::SourcePtr source,
                                                           firmware::Cancelled cancelled);

class ReleaseHint {
public:
    // `source` says where releases come from at the time of asking, as the
    // page's first card does; nothing when it cannot be asked.
    ReleaseHint(Page& page, const firmware::Sequence& seq,
                std::function<firmware::SourcePtr()> source);

    // Every connect and disconnect, before the page does anything else with
    // it: an answer for the connection before is then dropped.
    void next_connection();
    // After the page has taken in a connect to a board running `image`.
    void connected(const QString& image);

private:
    void _check(const QString& image);

    Page& _page;
    const firmware::Sequence& _seq;
    std::function<firmware::SourcePtr()> _source;
    quint64 _connection = 0;
    // The versions already named in this run.
    QSet<QString> _hinted;
};

} // namespace pages
