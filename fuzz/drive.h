// The fuzz targets' bodies, kept apart from libFuzzer so the unit tests can
// replay saved inputs through exactly the same code with the normal compiler.
//
// Each entry takes raw bytes the way they reach the program (a serial stream,
// a file, an HTTP body), drives the code that reads them, and checks what the
// readers promise about any input. A broken promise throws `Broken`; anything
// the reader throws that it does not promise escapes as it is. Under libFuzzer
// either ends the run with the input saved.
#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace fuzz {

class Broken : public std::logic_error {
public:
    explicit Broken(const QString& what) : std::logic_error(what.toStdString()) {}
};

// The board's byte stream as the link reads it: lines to replies (rows closed
// by "ok" or "err"), every record read from the rows, the identity and knob
// values from the closing fields, and status lines to `Io`.
// Returns "{n} replies, {m} unreadable".
QString reply(const QByteArray& bytes);

// Each line a row: every row record reads it, the same with extra columns.
// Returns "{n} rows".
QString records(const QByteArray& bytes);

// One status line's fields (no tag). Returns the link name.
QString io(const QByteArray& bytes);

// Lines as rows for `pairs`. Returns "{n} pairs".
QString pairs(const QByteArray& bytes);

// A request: the first byte picks the verb and sequence, the rest are
// arguments separated by NUL bytes. Returns "sent" or "refused: {why}".
QString encode(const QByteArray& bytes);

// Terminal output: the first byte picks where the text is cut in two, the
// second the scrollback, the third whether the rest is UTF-8 or raw UTF-16.
// Returns the screen's text.
QString screen(const QByteArray& bytes);

// A preset file's bytes, read through a file at `path` (overwritten).
// Returns "read" or "refused: {message}".
QString preset(const QByteArray& bytes, const QString& path);

// A catalogue body. Returns "{n} releases" or "refused: {why}".
QString catalogue(const QByteArray& bytes);

} // namespace fuzz
