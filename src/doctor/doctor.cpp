/*
 * Examines the way from this computer to the board step by step and reports each result as a
 * finding with a level, a text and, where there is one, a thing to do. A Run first settles which
 * port to look at, then asks whether it may be opened, whether it opens and whether the board
 * answers; each of these steps depends on the one before. The identity from the greeting, or from
 * a connection already held, feeds the protocol and firmware checks, while the settings file and
 * the updater drive are looked at even when no board was found. Findings pass through add, which
 * stores them and hands them to the caller as they come. The functions at the end turn findings
 * into text and split other modules' messages into what is wrong and what to do.
 */
#include "doctor.h"

#include "firmware.h"
#include "serial_port.h"
#include "session.h"
#include "tool_settings.h"
#include "updater_drive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace doctor {

namespace {

// line() joins with this text and split_said() cuts at it, so changing it also changes which
// messages of other modules can be split.
const QString DASH = QStringLiteral(" \u2014 ");

#ifdef Q_OS_LINUX
// Where the package puts the udev rule that gives the board's tty to the
// person at the computer, and where an administrator would put a copy.
const QStringList UDEV_RULES = {QStringLiteral("/usr/lib/udev/rules.d/70-voren-link.rules"),
                                QStringLiteral("/lib/udev/rules.d/70-voren-link.rules"),
                                QStringLiteral("/etc/udev/rules.d/70-voren-link.rules")};
#endif

// Each run of white space becomes one space and the ends are trimmed, so "a\n  b" becomes "a b".
// text() counts on this to give one line per finding.
QString one_line(QString s) {
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s.simplified();
}

// "1 serial port" / "{n} serial ports".
QString serial_ports(qsizetype n) {
    return (n == 1 ? QCoreApplication::translate("doctor", "%1 serial port")
                   : QCoreApplication::translate("doctor", "%1 serial ports"))
        .arg(n);
}

// The first few of `items`, then how many more.
QString some(const QStringList& items, int shown = 4) {
    if (items.size() <= shown)
        return items.join(QStringLiteral(", "));
    // With five items and the default of 4 this reads "a, b, c, d and 1 more". Both values go into
    // one arg call, so a percent sign in an item is not taken for a place marker.
    return QCoreApplication::translate("doctor", "%1 and %2 more")
        .arg(items.mid(0, shown).join(QStringLiteral(", ")), QString::number(items.size() - shown));
}

// "a or b or c".
QString either(const QStringList& items) {
    // value(0) gives empty text for an empty list, where at(0) would not be allowed.
    QString out = items.value(0);
    for (qsizetype i = 1; i < items.size(); ++i)
        out = QCoreApplication::translate("doctor", "%1 or %2").arg(out, items.at(i));
    return out;
}

QString usb_ids() {
    // Each id is shown as four hexadecimal digits with leading zeros, so 0x1a appears as 001a.
    return QCoreApplication::translate("doctor", "USB ids %1:%2")
        .arg(vport::USB_VID, 4, 16, QLatin1Char('0'))
        .arg(vport::USB_PID, 4, 16, QLatin1Char('0'));
}

QString board_words(const vport::PortInfo& p) {
    return p.serial.isEmpty()
               ? p.device
               : QCoreApplication::translate("doctor", "%1 (serial %2)").arg(p.device, p.serial);
}

// "(the system said: …)" when it said nothing.
QString nothing() {
    return QCoreApplication::translate("doctor", "nothing");
}

// One examination, made for a single call of go(). The checks hand results on through the members:
// ports() fills _ports, board() sets _device and _board_port, and hello() sets _identity.
class Run {
public:
    // Settings passed in the options win over the file. They are taken once, so hello(),
    // firmware() and drive() work from the same values, while settings() looks at the file itself.
    Run(const Options& o, const std::function<void(const Finding&)>& each)
        : _o(o), _each(each),
          _settings(o.settings ? *o.settings : vsettings::ToolSettings::load(o.settings_path)) {}

    // Runs the checks in their fixed order and asks stop() between them. A cancelled run returns
    // the findings gathered so far.
    Findings go() {
        // A board this program holds is usable whatever the port list says of it now.
        _identity = _o.connected;
        _out.usable = _o.connected.has_value();
        // board() reads the list that ports() fills, so the order matters. A false from either
        // skips the checks that need the port, but not those of the settings and the drive.
        const bool go_on = ports() && !stop() && board();
        if (go_on && !stop()) {
            // The port is already held by this program, so the checks that would open it and greet
            // the board again are left out. The finding still bears the name "hello".
            if (_o.connected) {
                add(Level::Ok, QStringLiteral("hello"),
                    QCoreApplication::translate("doctor", "Connected to %1 on %2 (serial %3)")
                        .arg(_identity->text(), _device, _identity->uid));
            } else if (access() && !stop() && holder() && !stop()) {
                hello();
            }
        }
        // _identity comes from hello() or from the connection handed in. In the second case this
        // check and the next run even when ports() or board() returned false.
        if (_identity && !stop())
            protocol();
        if (_identity && !stop())
            firmware();
        // From here on nothing depends on a board, so these checks also run after an earlier
        // failure.
        if (!stop())
            settings();
        if (!stop())
            drive();
        return _out;
    }

private:
    // Without a cancel flag the run goes on to its end. The same flag is handed to the greeting,
    // and the catalogue request polls this method, so the two long waits can be cut short.
    bool stop() const { return _o.cancelled && _o.cancelled->load(); }

    // The one way into _out.list. The caller's function gets the finding straight after it is
    // stored, so it sees them in list order; an empty function is allowed.
    void add(Level level, const QString& check, const QString& text, const QString& todo = {}) {
        Finding f{level, check, one_line(text), one_line(todo)};
        _out.list.append(f);
        if (_each)
            _each(f);
    }
    // Takes the pair that split_said() and missing() return: what is wrong, then what to do.
    void add(Level level, const QString& check, const std::pair<QString, QString>& said) {
        add(level, check, said.first, said.second);
    }

    // 1. The serial ports seen, and which are VOREN boards.
    bool ports() {
        // Ports given in the options replace the system's list. The result stays in _ports for
        // board().
        _ports = vport::scan_ports(_o.ports ? *_o.ports : vport::system_ports());
        QStringList boards, others;
        for (const auto& p : _ports) {
            if (p.ours)
                boards << board_words(p);
            else
                others << p.device;
        }
        const QString check = QStringLiteral("ports");
        const QString plug =
            QCoreApplication::translate("doctor", "plug the board in with a USB cable that carries "
                                                  "data (not a charging cable), then look again");
        if (_ports.isEmpty()) {
            // With no port named there is nothing left to examine. A named port may exist without
            // being listed, so that case is only a warning and the run goes on.
            if (_o.port.isEmpty()) {
                add(Level::Fail, check,
                    QCoreApplication::translate("doctor",
                                                "This computer shows no serial port at all"),
                    plug);
                return false;
            }
            add(Level::Warn, check,
                QCoreApplication::translate("doctor", "This computer lists no serial port"));
            return true;
        }
        // None of the ports is a board here, so others holds them all, and some() names at most
        // four. A named port again turns the failure into a warning.
        if (boards.isEmpty()) {
            const QString seen =
                QCoreApplication::translate("doctor", "%1, none of them a VOREN board (%2): %3")
                    .arg(serial_ports(_ports.size()), usb_ids(), some(others));
            if (_o.port.isEmpty()) {
                add(Level::Fail, check, seen, plug);
                return false;
            }
            add(Level::Warn, check, seen);
            return true;
        }
        // Counts all ports but names only the boards: with three ports of which one is a board, it
        // reads "3 serial ports; a VOREN board: " and that board's port.
        QString text =
            QStringLiteral("%1; %2: %3")
                .arg(serial_ports(_ports.size()),
                     boards.size() == 1 ? QCoreApplication::translate("doctor", "a VOREN board")
                                        : QCoreApplication::translate("doctor", "%1 VOREN boards")
                                              .arg(boards.size()),
                     boards.join(QStringLiteral(", ")));
        add(Level::Ok, check, text);
        return true;
    }

    // 2. Which port is examined: the one named, else the only board.
    bool board() {
        const QString check = QStringLiteral("board");
        // Without a named port the choice has to be clear, so exactly one board must be present.
        if (_o.port.isEmpty()) {
            QList<vport::PortInfo> boards;
            for (const auto& p : _ports)
                if (p.ours)
                    boards << p;
            // ports() has already reported this case and returned false, so this guard adds no
            // finding of its own.
            if (boards.isEmpty())
                return false;
            // Picking one of several could examine the wrong board, so the user is asked to name
            // one.
            if (boards.size() > 1) {
                QStringList names;
                for (const auto& p : boards)
                    names << p.device;
                add(Level::Fail, check,
                    QCoreApplication::translate(
                        "doctor", "%1 VOREN boards are plugged in, and none is chosen: %2")
                        .arg(QString::number(boards.size()), names.join(QStringLiteral(", "))),
                    QCoreApplication::translate(
                        "doctor", "choose one of them (vorenctl: --port PORT) and look again"));
                return false;
            }
            _device = boards.first().device;
            // hello() passes this on to the greeting. It is set only where the port list marks the
            // port as a board.
            _board_port = true;
            add(Level::Ok, check,
                QCoreApplication::translate("doctor", "Looking at the VOREN board on %1")
                    .arg(board_words(boards.first())));
            return true;
        }
        _device = _o.port;
        // The names are compared as plain text, so another spelling of the same device, such as a
        // link to it, counts as not listed.
        const auto at = std::find_if(_ports.cbegin(), _ports.cend(),
                                     [&](const vport::PortInfo& p) { return p.device == _device; });
        // An unlisted port and one with other USB ids both leave _board_port false. They give a
        // warning and not a failure, because the later checks can still tell whether something
        // answers there.
        if (at == _ports.cend()) {
            add(Level::Warn, check,
                QCoreApplication::translate("doctor", "%1 is not among the ports this computer "
                                                      "lists; looking at it anyway")
                    .arg(_device));
        } else if (at->ours) {
            _board_port = true;
            add(Level::Ok, check,
                QCoreApplication::translate("doctor", "%1 is a VOREN board's port by its USB ids")
                    .arg(board_words(*at)));
        } else {
            add(Level::Warn, check,
                QCoreApplication::translate("doctor", "%1 (%2) does not have a VOREN board's %3")
                    .arg(_device, at->description, usb_ids()),
                QCoreApplication::translate(
                    "doctor", "choose the port listed as a VOREN board, if there is one"));
        }
        // A named port is examined in each of the three cases.
        return true;
    }

    // 3. Whether this user may open the port at all.
    bool access() {
        const QString check = QStringLiteral("access");
#ifdef Q_OS_UNIX
        // The system calls below take bytes, so the name is put into the encoding used for file
        // names.
        const QByteArray path = QFile::encodeName(_device);
        struct stat st {};
        if (::stat(path.constData(), &st) != 0) {
            // Copied at once, because later calls may overwrite errno.
            const int e = errno;
            // ENOTDIR means that a part of the path before the last is not a folder, so the device
            // cannot be there either.
            if (e == ENOENT || e == ENOTDIR) {
                add(Level::Fail, check, missing(_device));
                return false;
            }
            // Something stands in the way of looking; opening it will say more.
            add(Level::Warn, check,
                QCoreApplication::translate("doctor", "Could not look at %1: %2")
                    .arg(_device, QString::fromLocal8Bit(std::strerror(e))));
            // Not being able to look is no proof that the port cannot be opened, so holder() still
            // gets its try.
            return true;
        }
        const QString group = group_name(st.st_gid);
        // Says that a rule file exists, not that it was applied to this port. It therefore shapes
        // the wording and the advice, not the verdict.
        const bool rule = udev_rule();
#ifdef Q_OS_LINUX
        const QString rule_words =
            rule ? QCoreApplication::translate("doctor", "the VOREN udev rule is installed")
                 : QCoreApplication::translate("doctor", "the VOREN udev rule is not installed");
#else
        // Stays empty outside Linux, and the messages below then take their form without the rule.
        const QString rule_words;
#endif
        // Handled before the permission test, which root would pass whatever a normal user may do.
        // The run goes on, since the port can still be examined.
        if (::geteuid() == 0) {
            add(Level::Warn, check,
                rule_words.isEmpty()
                    ? QCoreApplication::translate("doctor",
                                                  "Running as root, which opens any port: a "
                                                  "normal user needs the group %1 to open %2")
                          .arg(group, _device)
                    : QCoreApplication::translate(
                          "doctor", "Running as root, which opens any port: a normal user needs "
                                    "the group %1 to open %2, or the udev rule (%3)")
                          .arg(group, _device, rule_words),
                QCoreApplication::translate("doctor",
                                            "run this again as the user who uses VOREN Link"));
            return true;
        }
        // The system is asked instead of the mode bits being read, so rights given by an access
        // control list count as well.
        const bool may = ::access(path.constData(), R_OK | W_OK) == 0;
        const bool has_group = in_group(st.st_gid);
        if (may) {
            QString why;
            // The reasons are tried from the most direct to the least, and the first that fits is
            // named. The last one is reached by elimination.
            if (st.st_uid == ::geteuid())
                why = QCoreApplication::translate("doctor", "it is yours");
            else if (has_group)
                why = QCoreApplication::translate("doctor", "you are in its group %1").arg(group);
            else if (rule)
                why = QCoreApplication::translate("doctor", "the VOREN udev rule gives it to you");
            else
                why = QCoreApplication::translate("doctor", "its permissions let everyone open it");
            add(Level::Ok, check,
                QCoreApplication::translate("doctor", "You may open %1: %2").arg(_device, why));
            return true;
        }
        // A process gets its groups at login, so someone just added is listed in the group while
        // this process lacks it. This comes before the advice to join, which would send them in a
        // circle.
        if (!has_group && listed_in_group(st.st_gid)) {
            add(Level::Fail, check,
                QCoreApplication::translate("doctor", "You joined the group %1, which %2 needs, "
                                                      "but this login does not have it yet")
                    .arg(group, _device),
                QCoreApplication::translate("doctor",
                                            "log out and back in (or restart the computer)"));
            return false;
        }
        // A group that may not read and write it gives nothing to whoever joins it.
        if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) {
            // Both bits are needed: mode 0640 leaves only the group's read bit and ends here,
            // while 0660 goes on to the advice to join. With the rule in place a replug is
            // suggested, without it the package that brings the rule.
            add(Level::Fail, check,
                rule_words.isEmpty() ? QCoreApplication::translate(
                                           "doctor", "You may not open %1: only its owner may")
                                           .arg(_device)
                                     : QCoreApplication::translate(
                                           "doctor", "You may not open %1: only its owner may (%2)")
                                           .arg(_device, rule_words),
                rule ? QCoreApplication::translate("doctor",
                                                   "unplug the board and plug it in again, so "
                                                   "the udev rule gives it its group")
                     : QCoreApplication::translate("doctor",
                                                   "install VOREN Link's package, whose udev "
                                                   "rule lets you open the board, then plug the "
                                                   "board in again"));
            return false;
        }
        // What is left is a group that may read and write the port, so joining it is a real
        // remedy. $USER stays in the text for the shell to fill in.
        add(Level::Fail, check,
            rule_words.isEmpty()
                ? QCoreApplication::translate(
                      "doctor", "You may not open %1: it belongs to the group %2 and you are not "
                                "in it")
                      .arg(_device, group)
                : QCoreApplication::translate(
                      "doctor", "You may not open %1: it belongs to the group %2 and you are not "
                                "in it (%3)")
                      .arg(_device, group, rule_words),
            QCoreApplication::translate(
                "doctor", "join the group: sudo usermod -aG %1 $USER, then log out and back in")
                .arg(group));
        return false;
#else
        // Windows asks no group of anyone: whether it opens is the next check's.
        (void)check;
        return true;
#endif
    }

#ifdef Q_OS_UNIX
    // Gives the group's name for messages, or its number as text when the lookup fails or finds
    // nothing.
    static QString group_name(gid_t gid) {
        // getgrgid_r stores the strings in this buffer and the entry points into it, so the name
        // is copied into a QString before the buffer goes.
        std::vector<char> buf(16384);
        group g{};
        group* found = nullptr;
        if (::getgrgid_r(gid, &g, buf.data(), buf.size(), &found) == 0 && found)
            return QString::fromLocal8Bit(found->gr_name);
        return QString::number(gid);
    }

    // The groups this process has now.
    static bool in_group(gid_t gid) {
        // The system may leave the effective group out of the getgroups list, so it is compared on
        // its own.
        if (::getegid() == gid)
            return true;
        // A size of 0 asks only for the number of groups; the second call fetches them.
        const int n = ::getgroups(0, nullptr);
        if (n <= 0)
            return false;
        std::vector<gid_t> groups(static_cast<size_t>(n));
        const int got = ::getgroups(n, groups.data());
        // The second call returns -1 on failure, which becomes an empty list here and so a plain
        // no.
        groups.resize(static_cast<size_t>(std::max(got, 0)));
        return std::find(groups.begin(), groups.end(), gid) != groups.end();
    }

    // Whether the group lists this user: joined, though this login may not have it yet.
    static bool listed_in_group(gid_t gid) {
        // This asks the user and group databases, where in_group asks the process. A yes here with
        // a no there means that the login is older than the membership. Each buffer has to live as
        // long as the entry pointing into it.
        std::vector<char> pbuf(16384);
        passwd pw{};
        passwd* me = nullptr;
        // A return of 0 with a null result means that no such user exists, so both are tested.
        if (::getpwuid_r(::getuid(), &pw, pbuf.data(), pbuf.size(), &me) != 0 || !me)
            return false;
        // The primary group stands in the user's own entry and need not appear in the group's
        // member list.
        if (me->pw_gid == gid)
            return true;
        // The buffer also has to hold the names of the group's members. An entry that does not fit
        // makes the call fail, and the answer is then no.
        std::vector<char> gbuf(65536);
        group g{};
        group* found = nullptr;
        if (::getgrgid_r(gid, &g, gbuf.data(), gbuf.size(), &found) != 0 || !found)
            return false;
        // The member list ends with a null pointer.
        for (char** m = found->gr_mem; m && *m; ++m)
            if (std::strcmp(*m, me->pw_name) == 0)
                return true;
        return false;
    }
#endif

    // True when a file stands at one of the listed places; outside Linux the answer is always
    // false.
    static bool udev_rule() {
#ifdef Q_OS_LINUX
        for (const QString& p : UDEV_RULES)
            if (QFileInfo::exists(p))
                return true;
#endif
        return false;
    }

    // 4. Whether it opens, and who holds it when it does not.
    bool holder() {
        const QString check = QStringLiteral("holder");
        auto port = vport::make_serial_port();
        // A real attempt to open is the test. The port is closed again at once, because hello()
        // opens it anew through its own link.
        if (port->open(_device)) {
            port->close();
            add(Level::Ok, check,
                QCoreApplication::translate("doctor", "%1 opens: no other program holds it")
                    .arg(_device));
            return true;
        }
        using Fault = vport::SerialPort::OpenFault;
        // Both are read before reset() destroys the port object they come from.
        const Fault fault = port->open_fault();
        const QString why = port->error_text();
        port.reset();
        switch (fault) {
        // Only in this case is the holding program looked for, so that the message can name it.
        case Fault::Held:
            add(Level::Fail, check,
                split_said(vport::refusal_text(_device, fault, vport::find_holder(_device))));
            break;
        case Fault::NotAllowed:
            add(Level::Fail, check, split_said(vport::refusal_text(_device, fault)));
            break;
        case Fault::Missing:
            add(Level::Fail, check, missing(_device));
            break;
        // For faults without a text of their own the system's words are quoted, or "nothing" when
        // it gave none.
        default:
            add(Level::Fail, check,
                QCoreApplication::translate("doctor", "%1 does not open (the system said: %2)")
                    .arg(_device, why.isEmpty() ? nothing() : why),
                QCoreApplication::translate("doctor", "unplug the board and plug it in again"));
        }
        // Keeps go() from sending a greeting to a port that did not open.
        return false;
    }

    // 5. The greeting, as the window's Connect sends it; then the board is
    // left as closing the window leaves it.
    void hello() {
        // On success sets _identity and marks the result usable; otherwise both stay as they were
        // and the reason is reported. leave() is called on each path out, failures included, so
        // the board is not left in the middle of a session.
        const QString check = QStringLiteral("hello");
        vlink::Link link;
        // Has to come before greet, which works on this link.
        link.set_handover(_settings.handover);
        try {
            const vlink::Greeting g =
                vlink::greet(link, _device, _o.hello_timeout, _o.cancelled, _board_port);
            // The board is let go before the result is reported; the identity was already returned
            // in g and stays valid.
            vlink::leave(link);
            _identity = g.identity;
            _out.usable = true;
            add(Level::Ok, check,
                QCoreApplication::translate("doctor", "%1 answers on %2 (serial %3)")
                    .arg(g.identity.text(), _device, g.identity.uid));
            return;
        } catch (const vlink::Busy& e) {
            vlink::leave(link);
            add(Level::Fail, check, split_said(QString::fromUtf8(e.what())));
        } catch (const vlink::Silent& e) {
            vlink::leave(link);
            auto said = split_said(QString::fromUtf8(e.what()));
            // Advice that comes with the message is kept as it is. Without any, the message goes
            // in brackets behind a plainer sentence and a replug is suggested.
            if (said.second.isEmpty()) {
                said.first = QCoreApplication::translate("doctor",
                                                         "Nothing on %1 answered the greeting (%2)")
                                 .arg(_device, said.first);
                said.second =
                    QCoreApplication::translate("doctor", "unplug the board and plug it in again");
            }
            add(Level::Fail, check, said);
        } catch (const std::exception& e) {
            vlink::leave(link);
            // After a cancel the exception is taken as its result, and a failure of the board is
            // not reported.
            if (stop())
                return;
            add(Level::Fail, check,
                QCoreApplication::translate("doctor", "The board on %1 refused the greeting (%2)")
                    .arg(_device, QString::fromUtf8(e.what())),
                QCoreApplication::translate("doctor", "unplug it and plug it in again; if it keeps "
                                                      "refusing, start its updater (see Update)"));
        }
    }

    // 6. The protocol the board speaks against the one this tool speaks.
    void protocol() {
        // Needs _identity to be set, which go() checks before the call; firmware() has the same
        // condition.
        const QString check = QStringLiteral("protocol");
        const ctl::Identity& id = *_identity;
        const QString ours = QStringLiteral("%1.%2").arg(ctl::PROTO_MAJOR).arg(ctl::PROTO_MINOR);
        // Only the major number decides: a board with 1.7 passes against this tool's 1.0. The
        // minor number is just shown.
        if (id.understood()) {
            add(Level::Ok, check,
                QCoreApplication::translate(
                    "doctor", "The board speaks control protocol %1; this tool speaks %2")
                    .arg(id.proto, ours));
            return;
        }
        const QString text =
            QCoreApplication::translate("doctor", "The board speaks control protocol %1; this "
                                                  "copy of VOREN Link understands %2.x")
                .arg(id.proto.isEmpty() ? QCoreApplication::translate("doctor", "(none given)")
                                        : id.proto,
                     QString::number(ctl::PROTO_MAJOR));
        // The side that is behind gets the advice. A board with "2.0" calls for a newer tool; one
        // with "0.9", or with an empty or unreadable version (-1), calls for newer firmware.
        if (id.proto_major() > ctl::PROTO_MAJOR)
            add(Level::Warn, check, text,
                QCoreApplication::translate(
                    "doctor", "update VOREN Link before changing anything on the board"));
        else
            add(Level::Warn, check, text,
                QCoreApplication::translate("doctor", "update the board's firmware (see Update)"));
    }

    // 7. The board's firmware against the newest release in the catalogue.
    void firmware() {
        const QString check = QStringLiteral("firmware");
        const QString image = _identity->image;
        // Without leave to ask the catalogue no source is opened, and the installed version alone
        // is reported.
        if (!_o.ask_catalogue) {
            add(Level::Ok, check,
                QCoreApplication::translate(
                    "doctor", "The board runs firmware %1 (the catalogue was not asked)")
                    .arg(image));
            return;
        }
        firmware::SourcePtr source;
        try {
            source = firmware::open_source(_settings.catalogue, _settings.catalogue_ca);
        } catch (const std::exception& e) {
            // Only the first line of the message is used, as the advice beside it is given here.
            add(Level::Warn, check, QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0),
                QCoreApplication::translate("doctor", "set catalogue in the settings file to an "
                                                      "https:// address or a folder"));
            return;
        }
        using Clock = std::chrono::steady_clock;
        // A steady clock is used so that setting the computer's time during the request neither
        // shortens nor stretches the wait.
        const auto give_up = Clock::now() + std::chrono::milliseconds(_o.catalogue_ms);
        bool late = false;
        QList<firmware::Release> list;
        try {
            list = source->releases([&] {
                // The request is told to end when this returns true. The cancel is asked first, so
                // a run the user stopped is not marked late.
                if (stop())
                    return true;
                late = Clock::now() > give_up;
                return late;
            });
        } catch (const std::exception& e) {
            // Three causes end up here and are told apart in this order: cancelled, which is not
            // reported; out of time, known from late; and any other failure to fetch.
            if (stop())
                return;
            if (late) {
                add(Level::Warn, check,
                    QCoreApplication::translate("doctor", "No answer from %1 within %2 s about the "
                                                          "newest firmware; the board runs %3")
                        .arg(source->host())
                        .arg(_o.catalogue_ms / 1000.0)
                        .arg(image),
                    QCoreApplication::translate(
                        "doctor", "check the connection to the network, or try later"));
                return;
            }
            auto said = split_said(firmware::fetch_failure(source->host(), e).first);
            // split_said() leaves the full stop on a first sentence, and here the text continues
            // with a semicolon.
            if (said.first.endsWith(QLatin1Char('.')))
                said.first.chop(1);
            add(Level::Warn, check,
                QCoreApplication::translate("doctor", "%1; the board runs %2")
                    .arg(said.first, image),
                said.second);
            return;
        }
        const int newest = firmware::newest(list);
        // A negative index means that the list holds no release to compare with, which is no fault
        // of the board.
        if (newest < 0) {
            add(Level::Ok, check,
                QCoreApplication::translate(
                    "doctor", "The board runs firmware %1; nothing is published at %2 yet")
                    .arg(image, source->host()));
            return;
        }
        // Relies on newest() picking only an entry that has a version.
        const QString version = *list.at(newest).version;
        // newer_than() decides, not a comparison of the two texts here. Both outcomes use the same
        // sentence and differ in level and advice.
        if (firmware::newer_than(list, image)) {
            add(Level::Warn, check,
                QCoreApplication::translate("doctor",
                                            "The board runs firmware %1; the newest release is %2")
                    .arg(image, version),
                QCoreApplication::translate(
                    "doctor", "update it on the Update page (vorenctl update --latest)"));
            return;
        }
        add(Level::Ok, check,
            QCoreApplication::translate("doctor",
                                        "The board runs firmware %1; the newest release is %2")
                .arg(image, version));
    }

    // 8. The tool's own settings file, key by key.
    void settings() {
        const QString check = QStringLiteral("settings");
        // This form is for the messages only; the file is opened by the path as it was given.
        const QString path = QDir::toNativeSeparators(_o.settings_path);
        if (path.isEmpty()) {
            add(Level::Ok, check,
                QCoreApplication::translate(
                    "doctor", "No settings folder on this computer; the defaults are used"));
            return;
        }
        // The cases are taken from the least to the most to say: no file, unreadable, no unknown
        // key, unknown keys. Having no file is normal and counts as ok.
        const vsettings::KeyCheck keys = vsettings::check_keys(_o.settings_path);
        if (!keys.exists) {
            add(Level::Ok, check,
                QCoreApplication::translate("doctor",
                                            "No settings file at %1; the defaults are used")
                    .arg(path));
            return;
        }
        if (!keys.readable) {
            add(Level::Warn, check,
                QCoreApplication::translate("doctor", "%1 cannot be read; the defaults are used")
                    .arg(path),
                QCoreApplication::translate("doctor",
                                            "check that the file is yours and is plain text"));
            return;
        }
        const QString read = keys.known.join(QStringLiteral(", "));
        if (keys.unknown.isEmpty()) {
            // A file that sets nothing, for example one with only comments, is reported as such
            // and not with an empty list of keys.
            add(Level::Ok, check,
                keys.known.isEmpty()
                    ? QCoreApplication::translate("doctor",
                                                  "%1 holds no setting; the defaults are used")
                          .arg(path)
                    : QCoreApplication::translate("doctor", "%1: read %2").arg(path, read));
            return;
        }
        QStringList named;
        for (const QString& k : keys.unknown) {
            // Each unknown key carries its own suggestions, so two of them read "x (did you mean a
            // or b?)". A key without any is named alone.
            const QStringList meant = vsettings::suggest_keys(k);
            named << (meant.isEmpty()
                          ? k
                          : QCoreApplication::translate("doctor", "%1 (did you mean %2?)")
                                .arg(k, either(meant)));
        }
        // The keys it did read are said only when there are some.
        if (keys.unknown.size() == 1)
            add(Level::Warn, check,
                keys.known.isEmpty()
                    ? QCoreApplication::translate("doctor",
                                                  "%1: %2 is a key VOREN Link does not know")
                          .arg(path, named.first())
                    : QCoreApplication::translate(
                          "doctor", "%1: %2 is a key VOREN Link does not know; it read %3")
                          .arg(path, named.first(), read),
                QCoreApplication::translate("doctor",
                                            "correct the key's name in the file, or remove it"));
        else
            add(Level::Warn, check,
                keys.known.isEmpty()
                    ? QCoreApplication::translate("doctor", "%1: keys VOREN Link does not know: %2")
                          .arg(path, named.join(QStringLiteral(", ")))
                    : QCoreApplication::translate(
                          "doctor", "%1: keys VOREN Link does not know: %2; it read %3")
                          .arg(path, named.join(QStringLiteral(", ")), read),
                QCoreApplication::translate("doctor",
                                            "correct their names in the file, or remove them"));
    }

    // 9. Where the updater drive is looked for.
    void drive() {
        const QString check = QStringLiteral("drive");
#ifdef Q_OS_WIN
        // On Windows the search needs no list of folders, so the drive_base setting plays no part
        // here.
        if (const auto at = firmware::find_updater_drive()) {
            mounted(*at);
            return;
        }
        add(Level::Ok, check,
            QCoreApplication::translate("doctor", "The updater drive is looked for by its label "
                                                  "%1 on drives A: to Z:; none is there now")
                .arg(firmware::UPDATER_LABEL));
#else
        QStringList bases;
        // Folders given in the options replace both the setting and the system's usual places.
        if (_o.drive_bases) {
            bases = *_o.drive_bases;
        } else {
            if (!_settings.drive_base.isEmpty()) {
                // A wrong drive_base ends the check at once, so the message points at the setting
                // and not at a drive that was not found.
                if (!QFileInfo(_settings.drive_base).isDir()) {
                    add(Level::Warn, check,
                        QCoreApplication::translate("doctor",
                                                    "The settings' drive_base %1 is not a folder")
                            .arg(_settings.drive_base),
                        QCoreApplication::translate("doctor",
                                                    "correct drive_base under [update] in the "
                                                    "settings file, or remove it"));
                    return;
                }
                // The folder from the settings goes in front of the usual ones, which are still
                // searched.
                bases << _settings.drive_base;
            }
            bases += firmware::updater_bases();
        }
        // A drive that is there is reported as a warning by mounted(), because the board then does
        // not answer as a board.
        if (const auto at = firmware::find_updater_drive(bases)) {
            mounted(*at);
            return;
        }
        QStringList there;
        // Only folders that exist are named as searched. When there are none, the drive could not
        // have been seen at all, and that is a warning about this computer's setup.
        for (const QString& b : bases)
            if (QFileInfo(b).isDir())
                there << QDir::toNativeSeparators(b);
        if (there.isEmpty()) {
            add(Level::Warn, check,
                QCoreApplication::translate(
                    "doctor", "None of the folders where the updater drive appears is there (%1)")
                    .arg(bases.join(QStringLiteral(", "))),
                QCoreApplication::translate("doctor",
                                            "set drive_base under [update] in the settings file "
                                            "to where this computer puts USB drives"));
            return;
        }
        // No drive is the normal state while the board runs its firmware, so this is ok.
        add(Level::Ok, check,
            QCoreApplication::translate("doctor",
                                        "The updater drive is looked for in %1; none is there now")
                .arg(there.join(QStringLiteral(", "))));
#endif
    }

    // Shared by the Windows and the other branch of drive(), so both report a drive in the same
    // words.
    void mounted(const QString& at) {
        add(Level::Warn, QStringLiteral("drive"),
            QCoreApplication::translate("doctor",
                                        "The updater drive is at %1: a board is in its updater, "
                                        "and does not answer as a board until it leaves it")
                .arg(QDir::toNativeSeparators(at)),
            QCoreApplication::translate("doctor", "copy a package onto it (see Update), or unplug "
                                                  "the board and plug it in again"));
    }

    // The options and the function are held by reference, so both have to outlive the Run;
    // examine() keeps them alive for the whole call.
    const Options& _o;
    const std::function<void(const Finding&)>& _each;
    const vsettings::ToolSettings _settings;
    Findings _out;
    QList<vport::PortInfo> _ports;
    // Empty until board() has settled on a port, so the checks that use it may run only after
    // board() returned true.
    QString _device;
    bool _board_port = false;
    // Has a value once a board is known by its answer; protocol() and firmware() read it without
    // testing again.
    std::optional<ctl::Identity> _identity;
};

} // namespace

Findings examine(const Options& options, const std::function<void(const Finding&)>& each) {
    // Returns only when the run has ended. The callback is called during this call, on the
    // caller's thread, and gets the same findings as the returned list.
    return Run(options, each).go();
}

// These words are not translated, so the output of line() starts the same in any language;
// level_label() gives the translated ones.
QString level_word(Level level) {
    switch (level) {
    case Level::Ok:
        return QStringLiteral("ok");
    case Level::Warn:
        return QStringLiteral("warn");
    case Level::Fail:
        return QStringLiteral("fail");
    }
    // Reached only by a value outside the three levels, which gives empty text. The same holds for
    // level_label().
    return {};
}

QString level_label(Level level) {
    switch (level) {
    case Level::Ok:
        return QCoreApplication::translate("doctor", "ok");
    case Level::Warn:
        return QCoreApplication::translate("doctor", "warn");
    case Level::Fail:
        return QCoreApplication::translate("doctor", "fail");
    }
    return {};
}

QString line(const Finding& finding) {
    // The longest words have four letters, so "ok" is padded by two and the texts line up below
    // each other.
    QString l = level_word(finding.level).leftJustified(4) + QLatin1Char(' ') + finding.text;
    if (!finding.todo.isEmpty())
        l += DASH + finding.todo;
    return l;
}

QString text(const Findings& findings) {
    QStringList lines;
    for (const auto& f : findings.list)
        lines << line(f);
    // The breaks stand between findings only: no findings give empty text, and the last line has
    // no break after it.
    return lines.join(QLatin1Char('\n'));
}

// Splits a message into what is wrong and what to do. The cuts are tried from the clearest to the
// weakest: a blank line, the dash, then the end of the first sentence.
std::pair<QString, QString> split_said(const QString& said) {
    const QString s = said.trimmed();
    const auto paragraph = s.indexOf(QStringLiteral("\n\n"));
    if (paragraph >= 0)
        return {one_line(s.left(paragraph)), one_line(s.mid(paragraph + 2))};
    // The last dash is used, so a message with two keeps the earlier one in its first part.
    const auto dash = s.lastIndexOf(DASH);
    if (dash >= 0)
        return {one_line(s.left(dash)), one_line(s.mid(dash + DASH.size()))};
    const auto stop = s.indexOf(QStringLiteral(". "));
    // The full stop stays with the first part and the space is dropped: "Port busy. Close it."
    // gives "Port busy." and "Close it."
    if (stop >= 0)
        return {one_line(s.left(stop + 1)), one_line(s.mid(stop + 2))};
    // An empty second part means that the message holds no advice, which hello() uses to add its
    // own.
    return {one_line(s), {}};
}

std::pair<QString, QString> missing(const QString& device) {
    // access() and holder() both report a device that is not there, and through this they say it
    // alike.
    return split_said(vport::refusal_text(device, vport::SerialPort::OpenFault::Missing));
}

} // namespace doctor
