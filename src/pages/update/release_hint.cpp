#include "release_hint.h"

#include "page.h"
#include "theme.h"

namespace pages {

std::function<QList<firmware::Release>()> releases_briefly(firmware::SourcePtr source,
                                                           firmware::Cancelled cancelled) {
    return [source = std::move(source), cancelled = std::move(cancelled)] {
        // From when the job starts, not when it was queued: a busy worker
        // must not use up the catalogue's time.
        const auto give_up = std::chrono::steady_clock::now() + CATALOGUE_WAIT;
        return source->releases([&] {
            return (cancelled && cancelled()) || std::chrono::steady_clock::now() > give_up;
        });
    };
}

ReleaseHint::ReleaseHint(Page& page, const firmware::Sequence& seq,
                         std::function<firmware::SourcePtr()> source)
    : _page(page), _seq(seq), _source(std::move(source)) {}

void ReleaseHint::next_connection() {
    ++_connection;
}

void ReleaseHint::connected(const QString& image) {
    if (_page.app().tool_settings().check_on_connect)
        _check(image);
}

// Queued behind what the pages asked on connect; the connect itself is done by
// now, and a catalogue that does not answer only means no hint.
void ReleaseHint::_check(const QString& image) {
    const quint64 connection = _connection;
    const firmware::SourcePtr source = _source();
    if (!source)
        return;
    _page.call(
        releases_briefly(source, _seq.cancelled()),
        [this, connection, image](const QList<firmware::Release>& list) {
            if (connection != _connection || _seq.busy())
                return;
            const auto newer = firmware::newer_than(list, image);
            if (!newer || _hinted.contains(*newer->version))
                return;
            _hinted.insert(*newer->version);
            _page.say(firmware::newer_hint(*newer->version), theme::MUTED);
        },
        [](const std::exception&) {});
}

} // namespace pages
