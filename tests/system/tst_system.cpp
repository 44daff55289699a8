// SPDX-License-Identifier: MIT
// System scenarios: the program against virtual boards made through
// /dev/uhid, through the real kernel, hidraw, hidapi and udev. They need root
// (for /dev/uhid) and run inside the test guest (run.sh); each scenario is
// checked at the board's own log. Measured figures are printed as lines
// starting with "MEASURE".

#include "TestSupport.h"

#include "devices/HidCtl.h"
#include "devices/LinuxHidSystem.h"
#include "ports/PortValues.h"
#include "widgets/PowerButton.h"
#include "widgets/StatusBar.h"
#include "ui/U_Vantrel.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <sys/prctl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString NotFound = QStringLiteral("Устройство вывода не найдено");

// Seconds on CLOCK_MONOTONIC, the clock of the board's log.
double monotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void measure(const char* what, std::vector<double> milliseconds)
{
    std::sort(milliseconds.begin(), milliseconds.end());
    const size_t n = milliseconds.size();
    qInfo("MEASURE %s: n=%zu median=%.1f ms p95=%.1f ms min=%.1f ms max=%.1f ms", what, n, milliseconds[n / 2],
          milliseconds[std::min(n - 1, (n * 95 + 99) / 100 - 1)], milliseconds.front(), milliseconds.back());
}

// Runs a helper program to its end and returns its standard output.
QByteArray runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {})
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

struct BoardReport {
    double at = 0;
    QByteArray bytes;
};

// One virtual board and the log it prints: created, reports received, destroyed.
class Board {
public:
    Board()
    {
        // A board outlives no scenario, not even a crashed one.
        m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readLog(); });
    }
    ~Board() { unplug(); }

    // Creates the device; true once the board reports it created.
    bool plug(const QStringList& arguments = {})
    {
        m_process.start(QStringLiteral(VANTREL_VIRTUAL_BOARD), arguments);
        return QTest::qWaitFor([this] { return createdAt > 0 || m_process.state() == QProcess::NotRunning; }, 10000)
            && createdAt > 0;
    }
    // Destroys the device and waits until it is gone.
    void unplug()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(10000);
        readLog();
    }
    bool plugged() const { return m_process.state() != QProcess::NotRunning; }
    // Names the device: the system reports "virtual-board/PID" as its physical path.
    qint64 pid() const { return m_process.processId(); }

    double createdAt = 0;
    int opens = 0;
    std::vector<BoardReport> reports;

private:
    void readLog()
    {
        while (m_process.canReadLine()) {
            const QList<QByteArray> words = m_process.readLine().trimmed().split(' ');
            if (words.size() < 2)
                continue;
            const double at = words[0].toDouble();
            if (words[1] == "created") {
                createdAt = at;
            } else if (words[1] == "opened") {
                ++opens;
            } else if (words[1] == "output") {
                BoardReport report{at, {}};
                for (qsizetype i = 2; i < words.size() && words[i] != "|"; ++i)
                    report.bytes.append(char(words[i].toUInt(nullptr, 16)));
                reports.push_back(report);
            }
        }
    }

    QProcess m_process;
};

// The main window on the real HID layer, with every message box caught.
struct Program {
    MessageBoxCatcher boxes;
    LinuxHidSystem hid;
    TForm1 form{hid};
    QListWidget* list = form.findChild<QListWidget*>(QStringLiteral("DevListBox"));

    Program() { form.show(); }

    PowerButton* button(int port) { return form.findChild<PowerButton*>(QStringLiteral("PortBtn%1").arg(port)); }
    QCheckBox* autoOff(int port) { return form.findChild<QCheckBox*>(QStringLiteral("P%1CheckBox").arg(port)); }
    void click(int port) { QTest::mouseClick(button(port), Qt::LeftButton); }
    void trigger(const char* action) { form.findChild<QAction*>(QLatin1String(action))->trigger(); }

    QStringList entries() const
    {
        QStringList texts;
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text();
        return texts;
    }
    QString selected() const
    {
        const QList<QListWidgetItem*> items = list->selectedItems();
        return items.isEmpty() ? QString() : items.first()->text();
    }
    // The selected entry's device node.
    QString selectedNode() const
    {
        const HidDevice* device = form.devices().selectedDevice();
        return device ? QString::fromStdString(device->node()) : QString();
    }
    // Why the last command did not reach the board.
    QString failure() const { return form.findChild<StatusBar*>(QStringLiteral("StatusBar1"))->panelText(2); }
};

// The hidraw device that holds a node now, by its sysfs path; empty when none does.
QString holderOf(const QString& node)
{
    return QFileInfo(QStringLiteral("/sys/class/hidraw/") + QFileInfo(node).fileName()).canonicalFilePath();
}

// The udev daemon: the oldest process of that name; the others are its workers.
pid_t udevDaemon()
{
    pid_t daemon = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isNumber = false;
        const int pid = entry.toInt(&isNumber);
        QFile name(QStringLiteral("/proc/%1/comm").arg(entry));
        if (isNumber && name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "systemd-udevd"
            && (daemon == 0 || pid < daemon))
            daemon = pid;
    }
    return daemon;
}

// Makes the udev daemon read its rules again. "udevadm control --reload"
// ignores the request inside the guest's chroot; the daemon reloads on SIGHUP
// too, and is given a moment to do so before the next device arrives.
bool reloadUdevRules()
{
    const pid_t daemon = udevDaemon();
    if (daemon <= 0 || kill(daemon, SIGHUP) != 0)
        return false;
    QThread::msleep(1000);
    return true;
}

// Holds back udev's events while it lives: the udev daemon is stopped, so
// the program hears of no device change until it is continued.
struct UdevHeldBack {
    UdevHeldBack()
        : daemon(udevDaemon())
    {
        held = daemon > 0 && kill(daemon, SIGSTOP) == 0;
    }
    ~UdevHeldBack() { release(); }
    void release()
    {
        if (held)
            kill(daemon, SIGCONT);
        held = false;
    }
    pid_t daemon = 0;
    bool held = false;
};

// The test process as the user "nobody" while it lives. Root is kept as the
// saved user ID, to stop the boards at the end and to act as root briefly.
struct AsNobody {
    bool dropped = setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0
        && setresuid(65534, 65534, 0) == 0;
    ~AsNobody() { setresuid(0, 0, 0); }
    // Runs `action` with root's rights.
    template <typename Action>
    auto asRoot(Action action)
    {
        struct Back {
            ~Back() { setresuid(-1, 65534, -1); }
        };
        setresuid(-1, 0, -1);
        Back back;
        return action();
    }
};

// Waits until the program has stopped opening the board (a rebuild opens it).
void waitUntilDoneWith(const Board& board)
{
    QTRY_VERIFY_WITH_TIMEOUT(board.opens > 0, 20000);
    for (int seen = -1; seen != board.opens;) {
        seen = board.opens;
        QTest::qWait(1000);
    }
}

// The program itself under X, started in its own working directory and
// driven by xdotool.
class RealProgram {
public:
    RealProgram()
    {
        m_x = QProcessEnvironment::systemEnvironment();
        m_x.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("VANTREL_TEST_DISPLAY"));
        m_x.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process.setProcessEnvironment(m_x);
    }

    // Starts the program in `directory`; true once its window is found and measured.
    bool start(const QString& directory)
    {
        process.setWorkingDirectory(directory);
        process.start(QStringLiteral(VANTREL_PROGRAM));
        m_window = xdotool({"search", "--sync", "--onlyvisible", "--name", "^Vantrel$"}).trimmed();
        if (m_window.isEmpty())
            return false;
        // The window's height less the client area's is the menu bar's.
        for (const QByteArray& line : xdotool({"getwindowgeometry", "--shell", m_window}).split('\n')) {
            if (line.startsWith("HEIGHT="))
                m_menuBar = line.mid(7).toInt() - 351;
        }
        return m_menuBar >= 0;
    }

    QByteArray xdotool(const QStringList& arguments) { return runTool(QStringLiteral("xdotool"), arguments, m_x); }

    // Clicks at a point of the client area, with the keys held down; returns
    // the time just before the click.
    double click(int x, int y, const QStringList& keys = {})
    {
        xdotool({"mousemove", "--window", m_window, QString::number(x), QString::number(m_menuBar + y)});
        for (const QString& key : keys)
            xdotool({"keydown", key});
        const double at = monotonicNow();
        xdotool({"click", "1"});
        for (const QString& key : keys)
            xdotool({"keyup", key});
        return at;
    }
    // Clicks the power button of the port panel at `left`, `top`: the
    // button's offset in the panel and half its size.
    double clickPort(int left, int top) { return click(left + 4 + 54, top + 20 + 14); }

    QProcess process;

private:
    QProcessEnvironment m_x;
    QByteArray m_window;
    int m_menuBar = -1;
};

// One run of vantrelctl to its end.
struct CtlRun {
    int status = -1;
    QString out;
    QString err;
};

CtlRun vantrelctl(const QStringList& arguments, const std::function<void()>& inChild = {})
{
    QProcess process;
    process.setChildProcessModifier([inChild] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (inChild)
            inChild();
    });
    process.start(QStringLiteral(VANTREL_CTL), arguments);
    CtlRun run;
    if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The lines of "vantrelctl list" split into their fields (mark, node, port
// path, VID:PID, access, then the name), once `ready` accepts them; the
// system lists a new board a moment after the board reports it created.
QList<QStringList> listed(const std::function<bool(const QList<QStringList>&)>& ready)
{
    QList<QStringList> lines;
    // The caller checks what came out.
    static_cast<void>(QTest::qWaitFor([&] {
        lines.clear();
        for (const QString& line : vantrelctl({"list"}).out.split(u'\n', Qt::SkipEmptyParts))
            lines << line.split(u' ');
        return ready(lines);
    }, 10000));
    return lines;
}

QList<QStringList> listed(qsizetype count)
{
    return listed([count](const QList<QStringList>& lines) { return lines.size() == count; });
}

}  // namespace

class SystemScenarios : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        PortTime = {};
        PortRemaining = {};
        PortState = 0;
    }

    // What the kernel and hidapi make of a device decides its entry and
    // whether it is taken for the board.
    void selection_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("selected");
        QTest::newRow("board") << QStringList() << "Vantrel" << true;
        QTest::newRow("board without product string")
            << QStringList{"--product", ""} << "Device VID=0838 PID=0438" << true;
        QTest::newRow("board ids, other product") << QStringList{"--product", "Relay"} << "Relay" << false;
        QTest::newRow("other device") << QStringList{"--product", "", "--vid", "0a5c", "--pid", "00ff"}
                                      << "Device VID=0A5C PID=00FF" << false;
    }
    void selection()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, entry);
        QFETCH(bool, selected);
        Board board;
        QVERIFY(board.plug(arguments));
        Program program;
        QTRY_COMPARE_WITH_TIMEOUT(program.entries(), QStringList{entry}, 10000);
        if (selected) {
            QCOMPARE(program.selected(), entry);
            QVERIFY(program.boxes.boxes.isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(program.boxes.boxes.size(), 1, 10000);
            QCOMPARE(program.boxes.boxes[0].text, NotFound);
            QVERIFY(program.list->selectedItems().isEmpty());
        }
    }

    // Each command reaches the board as one report of the length the board
    // declares, the first three bytes defined.
    void reportsAtTheBoard_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("length 3") << 3;
        QTest::newRow("length 9") << 9;
    }
    void reportsAtTheBoard()
    {
        QFETCH(int, length);
        Board board;
        QVERIFY(board.plug({"--length", QString::number(length)}));
        Program program;
        QTRY_COMPARE_WITH_TIMEOUT(program.selected(), QStringLiteral("Vantrel"), 10000);

        program.click(3);
        program.click(3);
        program.click(8);
        program.trigger("AResetPort");
        QTRY_COMPARE_WITH_TIMEOUT(board.reports.size(), size_t(4), 10000);
        const QByteArray expected[] = {bytes({2, 0x04, 0}), bytes({3, 0x04, 0}), bytes({2, 0x80, 0}),
                                       bytes({4, 0x4D, 0})};
        for (size_t i = 0; i < board.reports.size(); ++i) {
            QCOMPARE(board.reports[i].bytes.size(), length);
            QCOMPARE(board.reports[i].bytes.left(3), expected[i]);
        }
        QVERIFY(!program.button(8)->active());
    }

    // A board attached while the program runs is listed and selected; the
    // time from the board's creation to its selection is measured.
    void boardAttachedAfterStart()
    {
        Program program;
        double selectedAt = 0;
        connect(program.list->selectionModel(), &QItemSelectionModel::selectionChanged, [&] {
            if (program.selected() == QStringLiteral("Vantrel"))
                selectedAt = monotonicNow();
        });
        std::vector<double> delays;
        for (int round = 0; round < 5; ++round) {
            selectedAt = 0;
            Board board;
            QVERIFY(board.plug());
            QTRY_VERIFY_WITH_TIMEOUT(selectedAt > 0, 10000);
            delays.push_back((selectedAt - board.createdAt) * 1000);
            QCOMPARE(program.entries(), QStringList{"Vantrel"});

            program.click(2);
            QTRY_COMPARE_WITH_TIMEOUT(board.reports.size(), size_t(1), 10000);
            QCOMPARE(board.reports[0].bytes, bytes({2, 0x02, 0}));
            program.click(2);
            QTRY_COMPARE_WITH_TIMEOUT(board.reports.size(), size_t(2), 10000);

            board.unplug();
            QTRY_VERIFY_WITH_TIMEOUT(program.entries().isEmpty(), 10000);
        }
        QVERIFY(program.boxes.boxes.isEmpty());
        measure("hot-plug: board created -> listed and selected", delays);
    }

    // The board vanishes while a port counts down: the list empties, the
    // expiry's switch-off goes nowhere, and nothing is shown.
    void boardUnpluggedDuringCountdown()
    {
        Board board;
        QVERIFY(board.plug());
        Program program;
        QTRY_COMPARE_WITH_TIMEOUT(program.selected(), QStringLiteral("Vantrel"), 10000);
        PortTime[4] = 2;
        program.autoOff(4)->setChecked(true);
        program.click(4);
        QTRY_COMPARE_WITH_TIMEOUT(board.reports.size(), size_t(1), 10000);
        QVERIFY(!program.button(4)->isEnabled());

        board.unplug();
        QTRY_VERIFY_WITH_TIMEOUT(program.entries().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(program.button(4)->isEnabled(), 10000);
        QVERIFY(!program.button(4)->active());
        QCOMPARE(board.reports.size(), size_t(1));
        QVERIFY(program.boxes.boxes.isEmpty());
    }

    // Run as a user without access to the board's node: the board is listed
    // and selected, commands change the panels, and nothing reaches the board.
    void userWithoutAccess()
    {
        Board board;
        QVERIFY(board.plug());
        // The board keeps running as root; the program runs as "nobody".
        AsNobody nobody;
        QVERIFY(nobody.dropped);

        Program program;
        QTRY_COMPARE_WITH_TIMEOUT(program.selected(), QStringLiteral("Vantrel"), 10000);
        program.click(3);
        QVERIFY(program.button(3)->active());
        program.click(3);
        program.trigger("AResetPort");
        program.trigger("AReadPort");
        // A report written would be in the board's log within this time.
        QTest::qWait(1000);
        QCOMPARE(board.opens, 0);
        QVERIFY(board.reports.empty());
        QVERIFY(program.boxes.boxes.isEmpty());
        QVERIFY(!program.button(3)->active());
    }

    // Another HID device attached and removed 200 times while a countdown
    // runs: the program survives, the countdown ends, and the list is right.
    void hotplugCycles()
    {
        Board other;
        QVERIFY(other.plug({"--product", "Keypad", "--vid", "046d", "--pid", "c31c"}));
        Board board;
        QVERIFY(board.plug());
        Program program;
        QTRY_COMPARE_WITH_TIMEOUT(program.selected(), QStringLiteral("Vantrel"), 10000);
        PortTime[5] = 5;
        program.autoOff(5)->setChecked(true);
        program.click(5);

        for (int cycle = 0; cycle < 200; ++cycle) {
            Board passing;
            QVERIFY(passing.plug({"--product", "Passing", "--vid", "1234", "--pid", "5678"}));
            QCoreApplication::processEvents();
            passing.unplug();
            QCoreApplication::processEvents();
        }

        QTRY_COMPARE_WITH_TIMEOUT(program.entries(), (QStringList{"Keypad", "Vantrel"}), 10000);
        QCOMPARE(program.selected(), QStringLiteral("Vantrel"));
        QTRY_VERIFY_WITH_TIMEOUT(program.button(5)->isEnabled(), 10000);
        program.click(1);
        QTRY_VERIFY_WITH_TIMEOUT(!board.reports.empty() && board.reports.back().bytes == bytes({2, 0x01, 0}), 10000);
        QCOMPARE(board.reports.front().bytes, bytes({2, 0x10, 0}));
        QCOMPARE(board.reports.at(1).bytes, bytes({3, 0x10, 0}));
        QVERIFY(program.boxes.boxes.isEmpty());
    }

    // The program itself under X, clicked by xdotool: it starts with the
    // board present and selects it, port 3 switches on and off with exactly
    // the right reports, and port 1 (auto-off with a time of 2 from the
    // settings file) switches itself off about three seconds after switching on.
    void realProgram()
    {
        if (qEnvironmentVariableIsEmpty("VANTREL_TEST_DISPLAY"))
            QSKIP("needs an X server (VANTREL_TEST_DISPLAY)");
        Board board;
        QVERIFY(board.plug());
        QTemporaryDir directory;
        QFile settings(directory.filePath(QStringLiteral("Vant.ini")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[Port1]\r\nTime=2\r\nCheck=1\r\n");
        settings.close();

        RealProgram vantrel;
        QVERIFY(vantrel.start(directory.path()));
        waitUntilDoneWith(board);

        std::vector<double> latencies;
        for (int i = 0; i < 20; ++i) {
            const double clickedAt = vantrel.clickPort(8, 196);
            QTRY_COMPARE_WITH_TIMEOUT(board.reports.size(), size_t(i + 1), 10000);
            QCOMPARE(board.reports.back().bytes, bytes({uint8_t(i % 2 ? 3 : 2), 0x04, 0}));
            latencies.push_back((board.reports.back().at - clickedAt) * 1000);
        }
        measure("click -> report at the board (xdotool start included)", latencies);

        std::vector<double> errors;
        for (int round = 0; round < 3; ++round) {
            const size_t before = board.reports.size();
            vantrel.clickPort(8, 84);
            QTRY_COMPARE_WITH_TIMEOUT(board.reports.size(), before + 2, 10000);
            QCOMPARE(board.reports[before].bytes, bytes({2, 0x01, 0}));
            QCOMPARE(board.reports[before + 1].bytes, bytes({3, 0x01, 0}));
            const double onFor = board.reports[before + 1].at - board.reports[before].at;
            QVERIFY2(onFor > 2.0 && onFor < 4.0, qPrintable(QString::number(onFor)));
            errors.push_back((onFor - 3.0) * 1000);
        }
        measure("auto-off on-duration error, time 2 (3 s expected)", errors);

        QCOMPARE(vantrel.process.state(), QProcess::Running);
        vantrel.process.terminate();
        QVERIFY(vantrel.process.waitForFinished(10000));
    }

    // At the device layer: board A leaves and device B takes its node and
    // device number. Opening A's entry is refused; B's own entry opens B.
    void nodeTakenOverRefused()
    {
        LinuxHidSystem hid;
        QVERIFY(hid.start());
        Board a;
        QVERIFY(a.plug());
        std::vector<HidNodeInfo> listed;
        QTRY_VERIFY_WITH_TIMEOUT((listed = hid.listPresent()).size() == 1, 10000);
        const HidNodeInfo boardA = listed[0];
        QCOMPARE(holderOf(QString::fromStdString(boardA.node)), QString::fromStdString(boardA.identity));

        a.unplug();
        Board b;
        QVERIFY(b.plug({"--product", "Keypad"}));
        const QString node = QString::fromStdString(boardA.node);
        QTRY_VERIFY_WITH_TIMEOUT(!holderOf(node).isEmpty() && holderOf(node) != QString::fromStdString(boardA.identity),
                                 10000);
        QVERIFY(!hid.open(boardA));

        listed = hid.listPresent();
        QCOMPARE(listed.size(), size_t(1));
        QCOMPARE(listed[0].node, boardA.node);
        const std::unique_ptr<HidNode> boardB = hid.open(listed[0]);
        QVERIFY(boardB && boardB->readWrite());
        QCOMPARE(boardB->outputReportByteLength(), uint16_t(3));
        const uint8_t report[3] = {2, 0x01, 0};
        QCOMPARE(boardB->write(report, 3), 0);
        QTRY_COMPARE_WITH_TIMEOUT(b.reports.size(), size_t(1), 10000);
        QCOMPARE(b.reports[0].bytes, bytes({2, 0x01, 0}));
    }

    // The window while udev's events are held back: the selected board
    // leaves and another board takes its node. A command reaches nothing and
    // says so; once the events flow, the list holds the new board, selected,
    // and the next command reaches it.
    void boardReplacedWhileEventsHeldBack()
    {
        Board a;
        QVERIFY(a.plug());
        Program program;
        QTRY_COMPARE_WITH_TIMEOUT(program.selected(), QStringLiteral("Vantrel"), 10000);
        waitUntilDoneWith(a);
        const QString node = program.selectedNode();
        const QString boardA = holderOf(node);
        QVERIFY(!boardA.isEmpty());
        QSignalSpy rebuilt(program.form.findChild<HidCtl*>(QStringLiteral("HidCtl")), &HidCtl::deviceChange);

        UdevHeldBack heldBack;
        QVERIFY(heldBack.held);
        a.unplug();
        Board b;
        QVERIFY(b.plug());
        QTRY_VERIFY_WITH_TIMEOUT(!holderOf(node).isEmpty() && holderOf(node) != boardA, 10000);
        QCOMPARE(program.entries(), QStringList{"Vantrel"});
        program.click(3);
        QVERIFY(program.button(3)->active());
        // A report written would be in the board's log within this time.
        QTest::qWait(1000);
        QVERIFY(b.reports.empty());
        QCOMPARE(program.failure(), QStringLiteral("Нет устройства"));
        QCOMPARE(rebuilt.count(), 0);

        heldBack.release();
        QTRY_VERIFY_WITH_TIMEOUT(rebuilt.count() > 0, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(program.entries(), QStringList{"Vantrel"}, 10000);
        QCOMPARE(program.selected(), QStringLiteral("Vantrel"));
        QCOMPARE(program.selectedNode(), node);
        program.click(3);
        QTRY_COMPARE_WITH_TIMEOUT(b.reports.size(), size_t(1), 10000);
        QCOMPARE(b.reports[0].bytes, bytes({3, 0x04, 0}));
        QVERIFY(program.failure().isEmpty());
        QVERIFY(program.boxes.boxes.isEmpty());
    }

    // The program itself: a click in the device list's empty area and a
    // Ctrl+click on the selected entry leave the board selected, and the
    // next port command reaches it.
    void strayListClicksKeepTheBoard()
    {
        if (qEnvironmentVariableIsEmpty("VANTREL_TEST_DISPLAY"))
            QSKIP("needs an X server (VANTREL_TEST_DISPLAY)");
        Board board;
        QVERIFY(board.plug());
        QTemporaryDir directory;
        RealProgram vantrel;
        QVERIFY(vantrel.start(directory.path()));
        waitUntilDoneWith(board);

        // The list spans 16 to 397 and 16 to 73 of the client area, its one
        // entry at the top.
        vantrel.click(200, 66);
        vantrel.clickPort(8, 196);
        QTRY_COMPARE_WITH_TIMEOUT(board.reports.size(), size_t(1), 10000);
        QCOMPARE(board.reports[0].bytes, bytes({2, 0x04, 0}));
        vantrel.click(60, 24, {"ctrl"});
        vantrel.clickPort(8, 196);
        QTRY_COMPARE_WITH_TIMEOUT(board.reports.size(), size_t(2), 10000);
        QCOMPARE(board.reports[1].bytes, bytes({3, 0x04, 0}));

        vantrel.process.terminate();
        QVERIFY(vantrel.process.waitForFinished(10000));
    }

    // Run as a user without access: the status bar names the board's node at
    // once, and once the node is made writable the next command reaches the
    // board without re-plugging it.
    void accessGrantedWhileRunning()
    {
        Board board;
        QVERIFY(board.plug());
        AsNobody nobody;
        QVERIFY(nobody.dropped);
        Program program;
        QTRY_COMPARE_WITH_TIMEOUT(program.selected(), QStringLiteral("Vantrel"), 10000);
        const QString node = program.selectedNode();
        QCOMPARE(program.failure(), QStringLiteral("Нет доступа к ") + node);
        program.click(3);
        QTest::qWait(1000);
        QVERIFY(board.reports.empty());
        QCOMPARE(program.failure(), QStringLiteral("Нет доступа к ") + node);

        QVERIFY(nobody.asRoot([&] { return chmod(QFile::encodeName(node).constData(), 0666) == 0; }));
        program.click(3);
        QTRY_COMPARE_WITH_TIMEOUT(board.reports.size(), size_t(1), 10000);
        QCOMPARE(board.reports[0].bytes, bytes({3, 0x04, 0}));
        QVERIFY(program.failure().isEmpty());
        QVERIFY(program.boxes.boxes.isEmpty());
    }

    // Click to report at the board, for the first click after a rebuild (a
    // fresh device object opens the node) and for later clicks.
    void clickToBoardAfterRebuild()
    {
        Board board;
        QVERIFY(board.plug());
        Program program;
        QTRY_COMPARE_WITH_TIMEOUT(program.selected(), QStringLiteral("Vantrel"), 10000);
        std::vector<double> first;
        std::vector<double> later;
        for (int round = 0; round < 10; ++round) {
            Board passing;
            QVERIFY(passing.plug({"--product", "Passing", "--vid", "1234", "--pid", "5678"}));
            QTRY_COMPARE_WITH_TIMEOUT(program.entries().size(), qsizetype(2), 10000);
            QCOMPARE(program.selected(), QStringLiteral("Vantrel"));
            for (int click = 0; click < 4; ++click) {
                const size_t before = board.reports.size();
                const double at = monotonicNow();
                program.click(6);
                QTRY_COMPARE_WITH_TIMEOUT(board.reports.size(), before + 1, 10000);
                (click == 0 ? first : later).push_back((board.reports.back().at - at) * 1000);
            }
            passing.unplug();
            QTRY_COMPARE_WITH_TIMEOUT(program.entries().size(), qsizetype(1), 10000);
        }
        measure("click -> report at the board, first click after a rebuild", first);
        measure("click -> report at the board, later clicks", later);
    }

    // The project's udev rule, as udev applies it to a device's hidraw node
    // (`udevadm test`): the board is tagged "uaccess", also made through
    // /dev/uhid without a USB parent, and no other device is.
    void udevRule_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("hidName");
        QTest::addColumn<bool>("tagged");
        QTest::newRow("board") << QStringList() << "0003:0838:0438." << true;
        QTest::newRow("board without product string") << QStringList{"--product", ""} << "0003:0838:0438." << true;
        QTest::newRow("other device") << QStringList{"--vid", "0a5c", "--pid", "00ff"} << "0003:0A5C:00FF." << false;
    }
    void udevRule()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, hidName);
        QFETCH(bool, tagged);
        Board board;
        QVERIFY(board.plug(arguments));
        // The hidraw node whose HID device is the board's: bus:vendor:product.sequence.
        const auto findNode = [&] {
            for (const QFileInfo& node : QDir(QStringLiteral("/sys/class/hidraw")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (QFileInfo(node.filePath() + QStringLiteral("/device")).canonicalFilePath().section('/', -1).startsWith(hidName))
                    return node.filePath();
            }
            return QString();
        };
        QString node;
        QTRY_VERIFY_WITH_TIMEOUT(!(node = findNode()).isEmpty(), 10000);
        const auto tags = [&] {
            for (const QByteArray& line : runTool(QStringLiteral("udevadm"), {"test", node}).split('\n')) {
                if (line.startsWith("TAGS="))
                    return QString::fromLatin1(line.mid(5));
            }
            return QString();
        };

        // Where no copy of the rule is installed, the node is not tagged without it.
        const QStringList ruleDirs{"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
                                   "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
        const bool installed = std::any_of(ruleDirs.begin(), ruleDirs.end(), [](const QString& dir) {
            return QFile::exists(dir + QStringLiteral("/70-vantrel.rules"));
        });
        if (!installed)
            QVERIFY(!tags().contains(QStringLiteral(":uaccess:")));

        // The rule under test goes into udev's runtime rules directory.
        QVERIFY(QDir().mkpath(QStringLiteral("/run/udev/rules.d")));
        const QString underTest = QStringLiteral("/run/udev/rules.d/70-vantrel-under-test.rules");
        QFile::remove(underTest);
        QVERIFY(QFile::copy(QStringLiteral(VANTREL_UDEV_RULE), underTest));
        struct Removed {
            QString path;
            ~Removed() { QFile::remove(path); }
        } removed{underTest};
        QCOMPARE(tags().contains(QStringLiteral(":uaccess:")), tagged);
    }

    // ---- vantrelctl ----------------------------------------------------------

    // Each command reaches the board as the window's reports, at the length
    // the board declares; list marks the board.
    void ctlCommandsAtTheBoard()
    {
        Board board;
        QVERIFY(board.plug({"--length", "9"}));
        const QList<QStringList> lines = listed(1);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].size(), 6);
        QCOMPARE(lines[0][0], QStringLiteral("*"));
        QVERIFY(lines[0][1].startsWith(QStringLiteral("/dev/hidraw")));
        QCOMPARE(lines[0].mid(3), (QStringList{"0838:0438", "writable", "Vantrel"}));

        const QList<QStringList> commands = {{"on", "3", "8"}, {"off", "3"}, {"reset"}, {"pulse", "5", "0"}};
        for (const QStringList& command : commands) {
            const CtlRun run = vantrelctl(command);
            QCOMPARE(run.status, 0);
            QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        }
        const QByteArray expected[] = {bytes({2, 0x04, 0}), bytes({2, 0x80, 0}), bytes({3, 0x04, 0}),
                                       bytes({4, 0x4D, 0}), bytes({2, 0x10, 0}), bytes({3, 0x10, 0})};
        QTRY_COMPARE_WITH_TIMEOUT(board.reports.size(), std::size(expected), 10000);
        for (size_t i = 0; i < board.reports.size(); ++i) {
            QCOMPARE(board.reports[i].bytes.size(), 9);
            QCOMPARE(board.reports[i].bytes.left(3), expected[i]);
        }
    }

    // pulse 3 1.5 keeps port 3 on for 1.5 s at the board, within 20 ms.
    // The guest's processors are threads of a host that other work may hold
    // up for tens of milliseconds, which only ever delays a report: so no
    // round may end early, none grossly late, and the best one within 20 ms.
    void ctlPulseTiming()
    {
        Board board;
        QVERIFY(board.plug());
        QCOMPARE(listed(1).size(), 1);
        std::vector<double> errors;
        for (int round = 0; round < 5; ++round) {
            const size_t before = board.reports.size();
            QCOMPARE(vantrelctl({"pulse", "3", "1.5"}).status, 0);
            QTRY_COMPARE_WITH_TIMEOUT(board.reports.size(), before + 2, 10000);
            QCOMPARE(board.reports[before].bytes, bytes({2, 0x04, 0}));
            QCOMPARE(board.reports[before + 1].bytes, bytes({3, 0x04, 0}));
            const double onFor = board.reports[before + 1].at - board.reports[before].at;
            QVERIFY2(onFor > 1.5 - 0.020 && onFor < 1.5 + 0.250, qPrintable(QString::number(onFor, 'f', 6)));
            errors.push_back((onFor - 1.5) * 1000);
        }
        measure("vantrelctl pulse 3 1.5: on-duration error at the board", errors);
        QVERIFY2(std::abs(*std::min_element(errors.begin(), errors.end(), [](double a, double b) {
                     return std::abs(a) < std::abs(b);
                 })) < 20,
                 "no pulse within 20 ms of 1.5 s");
    }

    // SIGTERM during a pulse switches the port off at once.
    void ctlPulseStoppedBySigterm()
    {
        Board board;
        QVERIFY(board.plug());
        QCOMPARE(listed(1).size(), 1);
        QProcess pulse;
        pulse.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        pulse.start(QStringLiteral(VANTREL_CTL), {"pulse", "6", "60"});
        QTRY_COMPARE_WITH_TIMEOUT(board.reports.size(), size_t(1), 10000);
        QCOMPARE(board.reports[0].bytes, bytes({2, 0x20, 0}));
        pulse.terminate();
        QVERIFY(pulse.waitForFinished(10000));
        QCOMPARE(pulse.exitStatus(), QProcess::NormalExit);
        QCOMPARE(pulse.exitCode(), 128 + SIGTERM);
        QTRY_COMPARE_WITH_TIMEOUT(board.reports.size(), size_t(2), 10000);
        QCOMPARE(board.reports[1].bytes, bytes({3, 0x20, 0}));
        QVERIFY(board.reports[1].at - board.reports[0].at < 10);
        QCOMPARE(QString::fromUtf8(pulse.readAllStandardError()),
                 QStringLiteral("vantrelctl: stopped by SIGTERM; port 6 switched off\n"));
    }

    // A user without access to the board's node: status 1, a message naming
    // the node, nothing at the board.
    void ctlUserWithoutAccess()
    {
        Board board;
        QVERIFY(board.plug());
        const auto asNobody = [] {
            if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
                _exit(99);
        };
        // Listed as "nobody" too: a listing as root would open the board.
        CtlRun list;
        QVERIFY(QTest::qWaitFor([&] { return (list = vantrelctl({"list"}, asNobody)).out.count(u'\n') == 1; }, 10000));
        const QString node = list.out.section(u' ', 1, 1);
        QVERIFY(node.startsWith(QStringLiteral("/dev/hidraw")));
        QCOMPARE(list.status, 0);
        QCOMPARE(list.out, QStringLiteral("* %1 - 0838:0438 no-access Vantrel\n").arg(node));
        const CtlRun on = vantrelctl({"on", "3"}, asNobody);
        QCOMPARE(on.status, 1);
        QVERIFY2(on.err.startsWith(QStringLiteral("vantrelctl: port 3 not switched on: no write access to %1: ").arg(node)),
                 qPrintable(on.err));
        QCOMPARE(on.err.count(u'\n'), 1);
        QTest::qWait(1000);
        QVERIFY(board.reports.empty());
        QCOMPARE(board.opens, 0);
    }

    // Two boards of the same name: without --device the first listed one
    // is driven, with it the one named by node or by port path. A local udev
    // rule gives the virtual boards a port path, as udev does for USB ones.
    void ctlTwoBoards()
    {
        const QString rules = QStringLiteral("/run/udev/rules.d/99-vantrel-test.rules");
        QVERIFY(QDir().mkpath(QStringLiteral("/run/udev/rules.d")));
        QFile rule(rules);
        QVERIFY(rule.open(QIODevice::WriteOnly));
        rule.write("SUBSYSTEM==\"hid\", ENV{HID_PHYS}==\"virtual-board/*\", ENV{ID_PATH}=\"$env{HID_PHYS}\"\n");
        rule.close();
        struct Cleanup {
            QString path;
            ~Cleanup()
            {
                QFile::remove(path);
                reloadUdevRules();
            }
        } cleanup{rules};
        QVERIFY(reloadUdevRules());

        Board a;
        QVERIFY(a.plug());
        Board b;
        QVERIFY(b.plug());
        const QList<QStringList> lines = listed([](const QList<QStringList>& found) {
            return found.size() == 2 && found[0].value(2) != QStringLiteral("-") && found[1].value(2) != QStringLiteral("-");
        });
        QCOMPARE(lines.size(), 2);
        const QString pathA = QStringLiteral("virtual-board/%1").arg(a.pid());
        const QString pathB = QStringLiteral("virtual-board/%1").arg(b.pid());
        const QStringList paths{lines[0][2], lines[1][2]};
        QCOMPARE(paths.count(pathA), 1);
        QCOMPARE(paths.count(pathB), 1);
        QCOMPARE(lines[0][0], QStringLiteral("*"));
        QCOMPARE(lines[1][0], QStringLiteral("-"));
        const QString nodeB = lines[paths.indexOf(pathB)][1];
        Board& first = lines[0][2] == pathA ? a : b;

        QCOMPARE(vantrelctl({"--device", nodeB, "on", "2"}).status, 0);
        QCOMPARE(vantrelctl({"--device", pathA, "on", "7"}).status, 0);
        QCOMPARE(vantrelctl({"off", "1"}).status, 0);
        const CtlRun unknown = vantrelctl({"--device", "virtual-board/0", "on", "1"});
        QCOMPARE(unknown.status, 1);
        QCOMPARE(unknown.err, QStringLiteral("vantrelctl: no HID device at 'virtual-board/0' (see 'vantrelctl list')\n"));

        QTRY_COMPARE_WITH_TIMEOUT(a.reports.size() + b.reports.size(), size_t(3), 10000);
        QCOMPARE(b.reports.front().bytes, bytes({2, 0x02, 0}));
        QCOMPARE(a.reports.front().bytes, bytes({2, 0x40, 0}));
        QCOMPARE(first.reports.back().bytes, bytes({3, 0x01, 0}));
    }
};

VANTREL_TEST_MAIN(SystemScenarios)
#include "tst_system.moc"
