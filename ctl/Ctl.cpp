// SPDX-License-Identifier: MIT
#include "ctl/Ctl.h"

#include "devices/DeviceList.h"
#include "devices/HidCtl.h"
#include "ports/OutputReport.h"
#include "ports/PortValues.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

namespace {

// The longest pulse: anything longer is a mistake on the command line.
constexpr double MaxPulseSeconds = 86400;

// Printed to `out` for -h or --help, and to `err` after the message of a UsageError. The exit
// statuses it promises are the values of CtlStatus that runCtl returns.
const char Usage[] = R"(usage: vantrelctl [--device NODE|PORTPATH] COMMAND [ARGUMENTS]

Switches the ports of a Vantrel output board from the shell.

Commands:
  list                every HID device, one line each: a mark ('*' on the
                      board that commands go to, else '-'), node, USB port
                      path ('-' when unknown), VID:PID, 'writable' or
                      'no-access', name
  on PORT...          switch the ports on, one report each, in the order given
  off PORT...         switch the ports off, one report each
  reset               switch every port off with one reset report
  pulse PORT SECONDS  switch the port on, and off again after SECONDS
                      (fractions allowed); SIGINT or SIGTERM while waiting
                      switches it off at once

Options:
  --device NODE|PORTPATH  use the HID device at this node (/dev/hidrawN) or
                          USB port path (as 'list' shows it) instead of the
                          board found by its name
  -h, --help              show this help and exit
  --version               show the version and exit

PORT is 1 to 8. Exit status: 0 when every report reached the board, 1 when
one did not, 2 for a wrong command line (nothing is sent then).
)";

// What parse makes of a command line. `kind` stays Help when -h or --help was given. `ports` holds
// the one port of a pulse, or the ports of on and off in the order given, and is empty otherwise.
// `seconds` is read only for Pulse, and `device` is set only by --device.
struct Command {
    enum Kind { Help, Version, List, On, Off, Reset, Pulse } kind = Help;
    std::vector<int> ports;
    double seconds = 0;
    std::optional<QString> device;
};

// A wrong command line, with what is wrong.
struct UsageError {
    // Shown after "vantrelctl: " and before the usage text.
    QString message;
};

// A decimal port number from 1 to 8.
std::optional<int> parsePort(const QString& text)
{
    // At most nine digits, so toInt cannot overflow before the range check. Leading zeros pass, so
    // "008" gives 8, while "0" and "09" fail the range check, and a sign fails the pattern.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int port = text.toInt();
    if (port < 1 || port > PortCount)
        return std::nullopt;
    return port;
}

// Plain decimal seconds, fractions allowed: no sign, exponent, inf or nan.
std::optional<double> parseSeconds(const QString& text)
{
    // Accepts "1", "1.", "1.5" and ".5", and rejects "", ".", "-1", "1e3" and "inf". The bound is
    // inclusive, so 86400 passes and 0 is allowed. Written as !(x <= max), the check also turns
    // away NaN.
    static const QRegularExpression decimal(QStringLiteral("^([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || !(seconds <= MaxPulseSeconds))
        return std::nullopt;
    return seconds;
}

// An argument starting with '-' is an option, unless a number follows the
// dash: then it is a (wrong) port or time, and said to be so.
bool isOption(const QString& argument)
{
    // "-3" and "-.5" count as words, so parse later says "'-3' is not a port" rather than "unknown
    // option". A lone "-" is a word too.
    return argument.size() > 1 && argument[0] == u'-' && !argument[1].isDigit() && argument[1] != u'.';
}

// Options may stand anywhere among the words until "--". An unknown or malformed option throws
// even when --help is also given, since help and version are looked at only after the whole line
// was read. Help wins over version, and version wins over any command.
Command parse(const QStringList& arguments)
{
    Command command;
    bool help = false;
    bool version = false;
    QStringList words;
    bool options = true;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // From here on every argument is a word, even "--help" or "--device".
        if (options && argument == QLatin1String("--")) {
            options = false;
        } else if (options && isOption(argument)) {
            if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
                help = true;
            } else if (argument == QLatin1String("--version")) {
                version = true;
            } else if (argument == QLatin1String("--device") || argument.startsWith(QLatin1String("--device="))) {
                QString value;
                // In the "--device=VALUE" form the value is everything after the first '=', so
                // "--device=" leaves it empty and fails below.
                if (argument.contains(u'=')) {
                    value = argument.mid(argument.indexOf(u'=') + 1);
                } else if (i + 1 < arguments.size()) {
                    // Takes the next argument whatever it looks like, even "--" or a word starting
                    // with '-'.
                    value = arguments[++i];
                } else {
                    throw UsageError{QStringLiteral("--device needs a node or a port path")};
                }
                if (value.isEmpty())
                    throw UsageError{QStringLiteral("--device needs a node or a port path")};
                // A second --device is refused even when it names the same device.
                if (command.device)
                    throw UsageError{QStringLiteral("--device is given more than once")};
                command.device = value;
            } else {
                throw UsageError{QStringLiteral("unknown option '%1'").arg(argument)};
            }
        } else {
            words << argument;
        }
    }
    if (help)
        return command;
    if (version) {
        command.kind = Command::Version;
        return command;
    }
    if (words.isEmpty())
        throw UsageError{QStringLiteral("no command given")};

    // The first word names the command, and the words left are its arguments.
    const QString name = words.takeFirst();
    // Turns a bad port into a UsageError, so one bad port rejects the whole line before anything
    // is sent.
    const auto port = [](const QString& text) {
        const std::optional<int> port = parsePort(text);
        if (!port)
            throw UsageError{QStringLiteral("'%1' is not a port: ports are 1 to 8").arg(text)};
        return *port;
    };
    if (name == QLatin1String("list") || name == QLatin1String("reset")) {
        if (!words.isEmpty())
            throw UsageError{QStringLiteral("'%1' takes no arguments").arg(name)};
        command.kind = name == QLatin1String("list") ? Command::List : Command::Reset;
    } else if (name == QLatin1String("on") || name == QLatin1String("off")) {
        if (words.isEmpty())
            throw UsageError{QStringLiteral("'%1' needs at least one port").arg(name)};
        command.kind = name == QLatin1String("on") ? Command::On : Command::Off;
        // Duplicates are kept: "on 3 3" asks for two reports.
        for (const QString& word : std::as_const(words))
            command.ports.push_back(port(word));
    } else if (name == QLatin1String("pulse")) {
        if (words.size() != 2)
            throw UsageError{QStringLiteral("'pulse' needs a port and a time in seconds")};
        command.kind = Command::Pulse;
        command.ports.push_back(port(words[0]));
        const std::optional<double> seconds = parseSeconds(words[1]);
        if (!seconds)
            throw UsageError{QStringLiteral("'%1' is not a time: give seconds from 0 to %2, such as 1.5")
                                 .arg(words[1])
                                 .arg(MaxPulseSeconds)};
        command.seconds = *seconds;
    } else {
        throw UsageError{QStringLiteral("unknown command '%1'").arg(name)};
    }
    return command;
}

// The text on one line of the listing: control characters, line and
// paragraph separators and backslashes (and spaces, where the text is not
// the line's last field) become escapes, so that every device keeps to its
// own line whatever its product string holds.
QString escaped(const QString& text, bool spaces)
{
    QString result;
    for (const char32_t c : text.toUcs4()) {
        if (c == U'\\')
            result += QLatin1String("\\\\");
        else if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029 || (spaces && c == U' '))
            result += c < 0x100 ? QString::asprintf("\\x%02X", unsigned(c)) : QString::asprintf("\\u%04X", unsigned(c));
        else
            result += QString::fromUcs4(&c, 1);
    }
    return result;
}

// Why a report did not reach the board.
QString failure(const WriteResult& result)
{
    const QString node = QString::fromStdString(result.node);
    switch (result.status) {
    // Delivered and NoDevice both fall through to the generic message at the end.
    case WriteResult::Delivered:
    case WriteResult::NoDevice:
        break;
    case WriteResult::Gone:
        return QStringLiteral("%1 cannot be opened: the device has gone").arg(node);
    case WriteResult::NoAccess:
        return QStringLiteral("no write access to %1: install the udev rule 70-vantrel.rules for the user at the "
                              "seat, or for other users a rule that gives the node to their group "
                              "(GROUP=\"plugdev\", MODE=\"0660\"; see vantrelctl(1)), or run as root")
            .arg(node);
    case WriteResult::Failed:
        // strerrordesc_np returns null for a number it does not know, and then the bare number is
        // shown.
        const char* text = strerrordesc_np(result.error);
        return QStringLiteral("writing to %1 failed: %2")
            .arg(node, text ? QString::fromUtf8(text) : QStringLiteral("error %1").arg(result.error));
    }
    return QStringLiteral("no device to write to");
}

// The HID devices as the window lists them, with the same automatic selection.
class Devices {
public:
    explicit Devices(HidSystem& system) : m_ctl(system)
    {
        // rebuild runs on every deviceChange. Delivering the posted meta-calls here fills the list
        // before the constructor returns, because runCtl never runs an event loop.
        QObject::connect(&m_ctl, &HidCtl::deviceChange, &m_ctl, [this] { rebuild(); });
        // The controller's first pass waits in the event queue.
        QCoreApplication::sendPostedEvents(&m_ctl, QEvent::MetaCall);
    }
    const DeviceList& list() const { return m_list; }

    // The entries whose device sits at `where`: its node (also through a
    // link to it) or its USB port path.
    std::vector<int> find(const QString& where) const
    {
        // canonicalFilePath resolves links and is empty for a path that does not exist. In that
        // case only the exact node or port path can match. Entries without a device are skipped.
        const QString target = QFileInfo(where).canonicalFilePath();
        std::vector<int> found;
        for (size_t i = 0; i < m_list.entries().size(); ++i) {
            const HidDevice* device = m_list.entries()[i].device;
            if (!device)
                continue;
            const QString node = QString::fromStdString(device->info().node);
            const QString portPath = QString::fromStdString(device->info().portPath);
            if (node == where || (!target.isEmpty() && node == target) || (!portPath.isEmpty() && portPath == where))
                found.push_back(int(i));
        }
        return found;
    }

private:
    void rebuild()
    {
        // The list is cleared against the controller before it enumerates again, and the lambda
        // returns true for every device. selectBoard comes last so that it sees every appended
        // entry.
        m_list.clear(m_ctl);
        m_ctl.enumerate([this](HidDevice& device, int idx) {
            m_list.append(m_ctl, device, idx);
            return true;
        });
        m_list.selectBoard();
    }

    // Declared before m_list, so the controller is built first and destroyed last.
    HidCtl m_ctl;
    DeviceList m_list;
};

// Node and port path are escaped with their spaces too, so the first five fields split on spaces.
// The name comes last and keeps its spaces. An entry without a device shows "-" for node, path,
// VID:PID and access.
void list(const DeviceList& devices, int target, QTextStream& out)
{
    for (size_t i = 0; i < devices.entries().size(); ++i) {
        HidDevice* device = devices.entries()[i].device;
        QString line = int(i) == target ? QStringLiteral("*") : QStringLiteral("-");
        if (device) {
            const HidNodeInfo& info = device->info();
            const std::u16string product = device->productString();
            line += u' ' + escaped(QString::fromStdString(info.node), true);
            line += u' ' + (info.portPath.empty() ? QStringLiteral("-") : escaped(QString::fromStdString(info.portPath), true));
            // Lower-case hex with four digits each, such as "0838:0438".
            line += QString::asprintf(" %04x:%04x ", device->vendorId(), device->productId());
            line += device->hasReadWriteAccess() ? QStringLiteral("writable") : QStringLiteral("no-access");
            // When the device reports no product string, the name is the list's own display text
            // for the entry.
            line += u' ' + escaped(product.empty() ? devices.displayText(int(i)) : QString::fromStdU16String(product), false);
        } else {
            line += QStringLiteral(" - - - - ") + escaped(devices.displayText(int(i)), false);
        }
        out << line << '\n';
    }
    out.flush();
}

// While one lives, SIGINT and SIGTERM are held back in this thread and
// wait() returns when one of them comes.
class StopSignals {
public:
    StopSignals()
    {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGINT);
        sigaddset(&m_set, SIGTERM);
        // Blocked before the signalfd exists, so a signal that comes queues for the descriptor
        // instead of taking its default action. The old mask is kept so the destructor can restore
        // it.
        pthread_sigmask(SIG_BLOCK, &m_set, &m_previous);
        // When this fails, m_fd stays -1, and watching() reports it.
        m_fd = signalfd(-1, &m_set, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    ~StopSignals()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // A signal still pending at this point is delivered once the old mask is back.
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    bool watching() const { return m_fd >= 0; }

    // Waits until `seconds` have passed on the monotonic clock or a signal
    // came; returns the signal's number, 0 when the time ran out, or minus
    // the system's error number when it cannot time the wait.
    int wait(double seconds) const
    {
        // A timer rather than poll's timeout, which the kernel may let run
        // late by a thousandth of its length.
        const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
        if (timer < 0)
            return -errno;
        // Splits the time into whole seconds and nanoseconds. Rounding can reach a full second:
        // 1.9999999999 gives 1 s and 1000000000 ns, which the carry below turns into 2 s and 0 ns.
        const double whole = std::floor(seconds);
        itimerspec time{};
        time.it_value.tv_sec = time_t(whole);
        time.it_value.tv_nsec = long(std::llround((seconds - whole) * 1e9));
        if (time.it_value.tv_nsec >= 1000000000L) {
            time.it_value.tv_nsec -= 1000000000L;
            ++time.it_value.tv_sec;
        }
        // A zero time would disarm the timer: the shortest one stands in for it.
        if (time.it_value.tv_sec == 0 && time.it_value.tv_nsec == 0)
            time.it_value.tv_nsec = 1;
        // Flags 0 make the time relative to now.
        int result = timerfd_settime(timer, 0, &time, nullptr) == 0 ? 0 : -errno;
        if (result == 0) {
            // The signal descriptor comes first, so when a signal and the timer's expiry arrive
            // together, the signal's number is returned.
            pollfd watched[] = {{m_fd, POLLIN, 0}, {timer, POLLIN, 0}};
            for (;;) {
                if (::poll(watched, 2, -1) < 0) {
                    // A poll cut short by another signal starts again with the same timer, which
                    // keeps counting.
                    if (errno == EINTR)
                        continue;
                    result = -errno;
                    break;
                }
                signalfd_siginfo info{};
                // The descriptor is non-blocking, so a read that finds nothing just leads back to
                // poll.
                if ((watched[0].revents & POLLIN) && ::read(m_fd, &info, sizeof info) == ssize_t(sizeof info)) {
                    result = int(info.ssi_signo);
                    break;
                }
                if (watched[1].revents & POLLIN)
                    break;
            }
        }
        ::close(timer);
        return result;
    }

private:
    sigset_t m_set{};
    sigset_t m_previous{};
    int m_fd = -1;
};

class Run {
public:
    // Building m_devices enumerates at once, so a Run already holds the list and its automatic
    // selection.
    Run(HidSystem& system, QTextStream& err) : m_devices(system), m_err(err) {}

    // The entry that commands go to: the one named by --device, else the
    // board the automatic selection found; -1 after saying why there is none.
    int target(const std::optional<QString>& where)
    {
        const DeviceList& devices = m_devices.list();
        if (where) {
            const std::vector<int> found = m_devices.find(*where);
            if (found.size() == 1)
                return found.front();
            fail(found.empty() ? QStringLiteral("no HID device at '%1' (see 'vantrelctl list')").arg(*where)
                               : QStringLiteral("'%1' names more than one HID device: give the node").arg(*where));
            return -1;
        }
        // With no board selected, the message depends on whether any HID device was found at all.
        // The negative index is then returned as is.
        if (devices.selectedIndex() < 0) {
            fail(devices.entries().empty()
                     ? QStringLiteral("no HID device found")
                     : QStringLiteral("none of the %1 HID devices is the output board "
                                      "(see 'vantrelctl list'; choose one with --device)")
                           .arg(devices.entries().size()));
        }
        return devices.selectedIndex();
    }

    const DeviceList& devices() const { return m_devices.list(); }

    // Sends one report; says why when it did not reach the board.
    bool send(HidDevice* device, uint8_t reportId, uint8_t first, const QString& what)
    {
        const WriteResult result = sendOutputReport(device, reportId, first, 0);
        if (!result.delivered())
            fail(QStringLiteral("%1: %2").arg(what, failure(result)));
        return result.delivered();
    }

    // Flushed at once, so each message is written before the next report is tried or the program
    // exits.
    void fail(const QString& message) { m_err << "vantrelctl: " << message << '\n' << Qt::flush; }

private:
    Devices m_devices;
    QTextStream& m_err;
};

// Returns a CtlStatus, or 128 plus the signal's number when SIGINT or SIGTERM cut the wait short.
int pulse(Run& run, HidDevice* device, int port, double seconds)
{
    // Held back from before the switch-on, so that no signal can end the
    // program between the two reports.
    const StopSignals stop;
    if (!stop.watching()) {
        // errno here is the one left by the failed signalfd in the constructor.
        run.fail(QStringLiteral("cannot watch for SIGINT and SIGTERM: %1").arg(QString::fromUtf8(strerrordesc_np(errno))));
        return CtlNotDelivered;
    }
    if (!run.send(device, SwitchOnReport, portMask(port), QStringLiteral("port %1 not switched on").arg(port)))
        return CtlNotDelivered;
    // 0 means the time ran out, a positive value is the signal, and a negative value is minus an
    // error. The off report goes out in every case, so even a failed wait ends with the port
    // switched off.
    const int signal = stop.wait(seconds);
    if (!run.send(device, SwitchOffReport, portMask(port),
                  QStringLiteral("port %1 not switched off, it may still be on").arg(port)))
        return CtlNotDelivered;
    // A failed off report has already returned, so this message is given only after the port
    // really was switched off.
    if (signal < 0) {
        run.fail(QStringLiteral("cannot time the pulse (%1); port %2 switched off at once")
                     .arg(QString::fromUtf8(strerrordesc_np(-signal)))
                     .arg(port));
        return CtlNotDelivered;
    }
    if (signal == 0)
        return CtlDone;
    run.fail(QStringLiteral("stopped by SIG%1; port %2 switched off").arg(QString::fromUtf8(sigabbrev_np(signal))).arg(port));
    // For example, SIGINT (2) gives 130 and SIGTERM (15) gives 143.
    return 128 + signal;
}

} // namespace

int runCtl(const QStringList& arguments, HidSystem& system, QTextStream& out, QTextStream& err)
{
    Command command;
    try {
        // The command line is parsed before any device is looked at, so a usage error, help or
        // version opens nothing.
        command = parse(arguments);
    } catch (const UsageError& error) {
        err << "vantrelctl: " << error.message << "\n\n" << Usage << Qt::flush;
        return CtlUsage;
    }
    if (command.kind == Command::Help) {
        out << Usage << Qt::flush;
        return CtlDone;
    }
    if (command.kind == Command::Version) {
        out << "vantrelctl " << VANTREL_VERSION << '\n' << Qt::flush;
        return CtlDone;
    }

    Run run(system, err);
    // A plain list marks the automatic selection and succeeds even without a board. With --device,
    // the device is resolved first, an unknown one prints the list with no mark, and the status is
    // 1.
    if (command.kind == Command::List && !command.device) {
        list(run.devices(), run.devices().selectedIndex(), out);
        return CtlDone;
    }
    const int target = run.target(command.device);
    if (command.kind == Command::List) {
        list(run.devices(), target, out);
        return target < 0 ? CtlNotDelivered : CtlDone;
    }
    if (target < 0)
        return CtlNotDelivered;
    HidDevice* device = run.devices().entries()[size_t(target)].device;
    switch (command.kind) {
    case Command::On:
    case Command::Off:
        // Stops at the first failed report: with "on 1 2 3" failing at 2, port 1 stays on and port
        // 3 is never sent.
        for (const int port : command.ports) {
            const bool on = command.kind == Command::On;
            if (!run.send(device, on ? SwitchOnReport : SwitchOffReport, portMask(port),
                          QStringLiteral("port %1 not switched %2").arg(port).arg(on ? "on" : "off")))
                return CtlNotDelivered;
        }
        return CtlDone;
    case Command::Reset:
        return run.send(device, ResetReport, ResetCode, QStringLiteral("reset not sent")) ? CtlDone : CtlNotDelivered;
    case Command::Pulse:
        return pulse(run, device, command.ports.front(), command.seconds);
    // Help, Version and List have already returned before this switch.
    default:
        return CtlDone;
    }
}
