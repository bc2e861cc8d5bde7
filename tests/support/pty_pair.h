// A raw pseudo-terminal pair: the far end stands in for a board at the
// lowest level. The host side opens device() like any serial port; the test
// reads and writes the master side.
#pragma once

#include <QByteArray>
#include <QString>

class PtyPair {
public:
    // Throws std::runtime_error when no pseudo-terminal can be had.
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // The path of the terminal side, what a serial port opens.
    QString device() const { return _device; }
    // Opens the terminal side in raw mode (for tests that drive both ends
    // themselves); returns its descriptor, closed with the pair.
    int open_device_raw();

    // Bytes written by the board and not yet taken by the host: 0 once the
    // host has read them.
    int unread();

    // The board's side.
    void write(const QByteArray& bytes);
    // One line without its line feed (CR kept), or a null array when none
    // arrived in time. Bytes after the line stay for the next read.
    QByteArray read_line(int timeout_ms = 2000);
    // Everything that arrives within `ms`.
    QByteArray read_for(int ms);
    // The cable is pulled: the master side closes.
    void hang_up();
    bool hung_up() const { return _master < 0; }

    // Raw helpers on any descriptor, for the benchmark floor.
    static void write_fd(int fd, const QByteArray& bytes);
    // Reads into `buffer` until it holds a line feed; returns the line and
    // leaves the rest. Null on timeout or end of stream.
    static QByteArray read_line_fd(int fd, QByteArray& buffer, int timeout_ms);

private:
    int _master = -1;
    int _device_fd = -1;
    int _probe_fd = -1;
    QString _device;
    QByteArray _in;
};

// Captures what the process writes to its error stream while it lives.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    // Everything written so far.
    QString text() const;

private:
    int _saved = -1;
    int _file = -1;
};
