/*
 * Turns the catalogue setting into a Source and judges the releases it lists against a board's
 * version. open_source picks the kind once; a caller then goes the same way with either:
 * releases() for the list, wanted() to turn one release into an address, a folder and the expected
 * size and digest, fetch() to bring it in through download(). Before that, the HTTPS kind gathers
 * its certificates and the folder kind checks where the package lies. newer_than and standing both
 * build on newest() and compare().
 */
#include "source.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <stdexcept>

namespace firmware {

namespace {

// Throws rather than carrying on with fewer authorities than the settings name. fromPath answers a
// missing file and one without certificates alike, with an empty list, so the file is looked for
// first to tell the two apart.
QList<QSslCertificate> authorities(const QString& ca_file, const QList<QSslCertificate>& extra) {
    QList<QSslCertificate> out = extra;
    if (ca_file.isEmpty())
        return out;
    if (!QFileInfo(ca_file).isFile())
        throw CatalogueError(QCoreApplication::translate(
                                 "firmware", "the certificate authority file %1 is not there")
                                 .arg(QDir::toNativeSeparators(ca_file)));
    const auto read = QSslCertificate::fromPath(ca_file, QSsl::Pem);
    if (read.isEmpty())
        throw CatalogueError(QCoreApplication::translate("firmware", "%1 holds no PEM certificate")
                                 .arg(QDir::toNativeSeparators(ca_file)));
    out += read;
    return out;
}

class HttpsSource : public Source {
public:
    HttpsSource(const QString& setting, QString ca_file, QList<QSslCertificate> extra)
        : _setting(setting), _url(catalogue_url(setting)), _ca_file(std::move(ca_file)),
          _extra(std::move(extra)) {}

    QString host() const override { return catalogue_host(_setting); }
    bool local() const override { return false; }

    QList<Release> releases(const Cancelled& cancelled) const override {
        return parse_catalogue(fetch_catalogue(_url, tls(), cancelled));
    }

    Wanted wanted(const Release& release, const QString& home) const override {
        return wanted_for(release, _setting, home);
    }

    QString fetch(const Wanted& wanted, const Cancelled& cancelled,
                  const Progress& progress) const override {
        // download_url keeps every package on the catalogue's own host, the
        // only host the extra authority is trusted for.
        return download(wanted, tls(), cancelled, progress);
    }

private:
    // Built anew for each request: a bad PEM path throws from releases() or fetch() and not from
    // open_source, and a replaced file counts from the next request on.
    Tls tls() const { return Tls{authorities(_ca_file, _extra)}; }

    QString _setting;
    QUrl _url;
    QString _ca_file;
    QList<QSslCertificate> _extra;
};

class FolderSource : public Source {
public:
    FolderSource(QString folder, QString file)
        : _folder(std::move(folder)), _file(std::move(file)) {}

    QString host() const override { return QDir::toNativeSeparators(_folder); }
    bool local() const override { return true; }

    QList<Release> releases(const Cancelled&) const override {
        QFile f(_file);
        if (!f.open(QIODevice::ReadOnly))
            throw CatalogueError(QCoreApplication::translate("firmware", "cannot read %1: %2")
                                     .arg(QDir::toNativeSeparators(_file), f.errorString()));
        // Asked before reading, so an oversized file is not loaded; fetch_catalogue holds the
        // network's answer to the same limit.
        if (f.size() > CATALOGUE_MAX_BYTES)
            throw CatalogueError(QCoreApplication::translate(
                "firmware", "the answer is too large for a release list"));
        return parse_catalogue(f.readAll());
    }

    Wanted wanted(const Release& release, const QString& home) const override {
        // The package is looked up by its published name in the folder itself:
        // a name with a folder part would reach outside it, so it is refused
        // rather than trimmed (trimming could pick up another file).
        const QString name = release.file_name;
        if (name.isEmpty() || safe_file_name(name) != name)
            throw CatalogueError(
                QCoreApplication::translate("firmware",
                                            "the catalogue names a package outside its folder: %1")
                    .arg(name.isEmpty() ? QCoreApplication::translate("firmware", "(no name)")
                                        : name));
        Wanted w;
        // The file: address is what makes download() read from disk instead of the network.
        w.url = QUrl::fromLocalFile(QDir(_folder).filePath(name));
        w.folder = download_folder(home);
        w.name = name;
        w.size = release.size_bytes;
        w.sha256 = release.sha256;
        return w;
    }

    QString fetch(const Wanted& wanted, const Cancelled& cancelled,
                  const Progress& progress) const override {
        // A link inside the folder that points out of it is leaving too.
        const QString real = QFileInfo(wanted.url.toLocalFile()).canonicalFilePath();
        // Both paths are resolved, as the folder itself may be reached through a link. With
        // /media/stick as the folder, a pack.bin linked to /srv/pack.bin has the parent /srv and
        // is refused. A file that is not there has an empty canonical path; it passes here and
        // download() reports that it cannot be read.
        const QString home = QFileInfo(_folder).canonicalFilePath();
        if (!real.isEmpty() && QFileInfo(real).absolutePath() != home)
            throw CatalogueError(
                QCoreApplication::translate("firmware",
                                            "the catalogue names a package outside its folder: %1")
                    .arg(wanted.name));
        return download(wanted, Tls{}, cancelled, progress);
    }

private:
    QString _folder;
    QString _file;
};

// The two versions' numbers padded to one length, the first difference deciding.
int compare(QList<int> a, QList<int> b) {
    // Makes 1.2 and 1.2.0 equal: {1, 2} becomes {1, 2, 0}. The lists are taken by value because
    // the padding changes them.
    while (a.size() < b.size())
        a.append(0);
    while (b.size() < a.size())
        b.append(0);
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

SourcePtr open_source(const QString& setting, const QString& ca_file,
                      const QList<QSslCertificate>& extra_cas) {
    const QString text = setting.trimmed();
    // Plain http is never fetched: said here, in words that name the setting,
    // rather than later as a host that does not answer.
    if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        throw std::invalid_argument(
            QCoreApplication::translate("firmware",
                                        "The catalogue must be an https:// address or a folder: %1")
                .arg(text)
                .toStdString());
    if (text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return std::make_shared<HttpsSource>(text, ca_file, extra_cas);
    // What is left is a local path. "~/stick" loses only its tilde, giving the home folder plus
    // "/stick"; "~name" is not expanded.
    QString path = text;
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(text).toLocalFile();
    else if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    const QFileInfo info(path);
    // A name ending in .json counts as the catalogue even when no such file is there, so the later
    // error names it. /media/stick/new.json gives the folder /media/stick and that file; the
    // folder /media/stick gives /media/stick/catalogue.json. Absolute paths keep both in place if
    // the working directory changes.
    if (info.isFile() || path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        return std::make_shared<FolderSource>(info.absolutePath(), info.absoluteFilePath());
    return std::make_shared<FolderSource>(info.absoluteFilePath(),
                                          QDir(info.absoluteFilePath()).filePath(FOLDER_CATALOGUE));
}

int newest(const QList<Release>& releases) {
    int best = -1;
    QList<int> best_v;
    for (int i = 0; i < releases.size(); ++i) {
        const auto v = version_tuple(releases.at(i).version.value_or(QString()));
        if (!v)
            continue;
        // Strictly greater, so the first of equal versions stays. Numbers decide, not text: 1.10
        // beats 1.9 because 10 > 9.
        if (best < 0 || compare(*v, best_v) > 0) {
            best = i;
            best_v = *v;
        }
    }
    return best;
}

std::optional<Release> newer_than(const QList<Release>& releases, const QString& image) {
    const int i = newest(releases);
    if (i < 0 || !version_tuple(image))
        return std::nullopt;
    const Release& r = releases.at(i);
    // Equal is not newer: a board on 1.2 gets no hint for 1.2.0, nor does one ahead of what is
    // published.
    if (compare(*version_tuple(*r.version), *version_tuple(image)) <= 0)
        return std::nullopt;
    return r;
}

QString newer_hint(const QString& version) {
    return QCoreApplication::translate("firmware", "Firmware %1 is available — see Update.")
        .arg(version);
}

QString standing(const QString& image, const QList<Release>& releases) {
    const int i = newest(releases);
    if (i < 0)
        return {};
    // A version that does not read cannot be called up to date.
    if (newer_than(releases, image) || !version_tuple(image))
        return QCoreApplication::translate("firmware", "Your board: %1 — newest: %2")
            .arg(image, *releases.at(i).version);
    // Also the answer for a board whose version is ahead of the newest release.
    return QCoreApplication::translate("firmware", "Your board: %1 — up to date").arg(image);
}

} // namespace firmware
