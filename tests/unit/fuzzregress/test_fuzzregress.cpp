// Every seed the fuzz targets start from, and every input that ever broke one,
// run through the targets' own entry points: nothing may crash, throw what the
// reader does not promise, or break a property the targets check. Each saved
// crash input also has its expected outcome pinned in `findings_data`.
#include "drive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace {

using Entry = std::function<QString(const QByteArray&)>;

// The one scratch folder the preset entry writes its file into.
QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

const std::map<QString, Entry>& entries() {
    static const std::map<QString, Entry> table = {
        {QStringLiteral("reply"), fuzz::reply},
        {QStringLiteral("records"), fuzz::records},
        {QStringLiteral("io"), fuzz::io},
        {QStringLiteral("pairs"), fuzz::pairs},
        {QStringLiteral("encode"), fuzz::encode},
        {QStringLiteral("screen"), fuzz::screen},
        {QStringLiteral("preset"),
         [](const QByteArray& b) { return fuzz::preset(b, scratch().filePath("preset.json")); }},
        {QStringLiteral("catalogue"), fuzz::catalogue},
    };
    return table;
}

QByteArray read_all(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Runs one input; the failure text when it throws, else nothing.
std::optional<QString> run(const QString& target, const QByteArray& bytes, QString* outcome) {
    try {
        *outcome = entries().at(target)(bytes);
    } catch (const fuzz::Broken& e) {
        return QStringLiteral("broken promise: ") + QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        return QStringLiteral("unexpected exception: ") + QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

// Every input a fuzz target ever crashed on, saved under the findings folder,
// and how the entry must now answer it (the start of its outcome).
struct Finding {
    const char* target;
    const char* name;
    const char* outcome;
};
const Finding FINDINGS[] = {
    // A number too large for a double was the JSON library's own error and
    // escaped the reader's "not valid JSON" refusal.
    {"preset", "number-overflow-61c14d13",
     "refused: not valid JSON: number overflow parsing '36666666666666666666666666660000"},
    // A control sequence too long to hold was dropped when it arrived in two pieces but read
    // whole when it came in one; its last characters now show as text either way.
    {"screen", "long-sequence-cut-b54241e5", "[0K"},
};

} // namespace

class TestFuzzRegress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(scratch().isValid()); }
    void every_target_has_seeds();
    void replay_data();
    void replay();
    void findings_data();
    void findings();
    void every_finding_is_explained();
};

void TestFuzzRegress::every_target_has_seeds() {
    for (const auto& [target, entry] : entries())
        QVERIFY2(!QDir(QStringLiteral(SEEDS_DIR "/") + target).isEmpty(QDir::Files),
                 qPrintable(target));
}

void TestFuzzRegress::replay_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("path");
    for (const QString& root : {QStringLiteral(SEEDS_DIR), QStringLiteral(FINDINGS_DIR)}) {
        for (const auto& [target, entry] : entries()) {
            const QDir dir(root + QLatin1Char('/') + target);
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
                QTest::newRow(qPrintable(QDir(root).dirName() + QLatin1Char('/') + target +
                                         QLatin1Char('/') + name))
                    << target << dir.filePath(name);
        }
    }
}

void TestFuzzRegress::replay() {
    QFETCH(QString, target);
    QFETCH(QString, path);
    QVERIFY(QFile::exists(path));
    QString outcome;
    const auto failure = run(target, read_all(path), &outcome);
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
}

void TestFuzzRegress::findings_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("outcome");
    for (const Finding& f : FINDINGS)
        QTest::newRow(f.name) << QString::fromLatin1(f.target) << QString::fromLatin1(f.name)
                              << QString::fromUtf8(f.outcome);
}

void TestFuzzRegress::findings() {
    QFETCH(QString, target);
    QFETCH(QString, name);
    QFETCH(QString, outcome);
    const QString path = QStringLiteral(FINDINGS_DIR "/") + target + QLatin1Char('/') + name;
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QString got;
    const auto failure = run(target, read_all(path), &got);
    QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
    QVERIFY2(got.startsWith(outcome), qPrintable(got));
}

void TestFuzzRegress::every_finding_is_explained() {
    for (const auto& [target, entry] : entries()) {
        const QDir dir(QStringLiteral(FINDINGS_DIR "/") + target);
        for (const QString& name : dir.entryList(QDir::Files)) {
            const bool listed = std::any_of(std::begin(FINDINGS), std::end(FINDINGS), [&](auto& f) {
                return target == QLatin1String(f.target) && name == QLatin1String(f.name);
            });
            QVERIFY2(listed, qPrintable(target + QLatin1Char('/') + name));
        }
    }
}

QTEST_GUILESS_MAIN(TestFuzzRegress)
#include "test_fuzzregress.moc"
