// Where releases come from: the maker's catalogue over HTTPS (with one more
// trusted authority for its host when the tool's settings name one), or a
// folder that holds a copy of the catalogue with its packages beside it, as a
// workshop brings them on a USB stick. Both are read and checked the same way;
// a folder never touches the network.
#pragma once

#include "catalogue.h"
#include "transfer.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <memory>
#include <optional>

namespace firmware {

// The name of the catalogue's copy in a folder.
inline const QString FOLDER_CATALOGUE = QStringLiteral("catalogue.json");

class Source {
public:
    virtual ~Source() = default;
    // How people read it in messages: the host, or the folder.
    virtual QString host() const = 0;
    virtual bool local() const = 0;
    // The release list. Throws NetError when an address cannot be reached,
    // CatalogueError when the answer cannot be used.
    virtual QList<Release> releases(const Cancelled& cancelled) const = 0;
    // Where the release's package is fetched from and what it must be;
    // saved below `home` ("": the user's home). Throws CatalogueError for a
    // release whose package cannot be named safely.
    virtual Wanted wanted(const Release& release, const QString& home) const = 0;
    // Fetches what `wanted` names into its folder, checked; returns the path.
    virtual QString fetch(const Wanted& wanted, const Cancelled& cancelled,
                          const Progress& progress = {}) const = 0;
};

using SourcePtr = std::shared_ptr<const Source>;

// The source a setting names: an "https://" address, or a local folder (a
// path or a "file:" address; a path to a ".json" file is that folder's
// catalogue under another name). `ca_file` is a PEM file of authorities
// trusted besides the system's, for the catalogue's host only; `extra_cas`
// are trusted the same way (tests). A file that does not read is an error
// when the catalogue is asked, not before; a plain "http://" address is
// refused at once (std::invalid_argument, with the text to show).
SourcePtr open_source(const QString& setting, const QString& ca_file = {},
                      const QList<QSslCertificate>& extra_cas = {});

// The newest release by its dotted numbers (the first of equals), or -1.
int newest(const QList<Release>& releases);
// The release newer than `image` that a hint names: the newest, when it is
// newer than the board's version; nothing otherwise.
std::optional<Release> newer_than(const QList<Release>& releases, const QString& image);
// "Firmware {version} is available — see Update."
QString newer_hint(const QString& version);
// Where a board running `image` stands against what is published: "Your
// board: {image} — newest: {version}", or "… — up to date"; empty when
// nothing published has a version.
QString standing(const QString& image, const QList<Release>& releases);

} // namespace firmware
