// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include "ports/PortValues.h"
#include "settings/PortSettings.h"
#include "settings/RegularFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

// A file that cannot be opened reads as an empty array, the same as an empty file.
static QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

static void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The exact bytes a save writes for the worked example: LF line ends, sections Port1 to Port8 in
// order, each with Time and then Check as 1 or 0.
static const QByteArray WorkedExample = "[Port1]\nTime=30\nCheck=1\n"
                                        "[Port2]\nTime=0\nCheck=0\n"
                                        "[Port3]\nTime=15\nCheck=1\n"
                                        "[Port4]\nTime=0\nCheck=0\n"
                                        "[Port5]\nTime=0\nCheck=0\n"
                                        "[Port6]\nTime=0\nCheck=0\n"
                                        "[Port7]\nTime=0\nCheck=0\n"
                                        "[Port8]\nTime=3600\nCheck=1\n";

// The user and group "nobody".
constexpr uid_t Nobody = 65534;

// The kinds of thing that may be found under the settings file's name.
enum FileKind {
    Regular,
    // A symbolic link to a regular file in another directory.
    LinkToRegular,
    // A symbolic link to a character device node.
    LinkToDevice,
    Fifo,
    Directory,
    DanglingLink,
    // A sparse file one byte over MaxRegularFileSize.
    OverTheLimit,
    // A file with a second hard link in another directory.
    HardLinked,
    // A file owned by "nobody" with mode 0640, saved by root.
    OwnedByAnotherUser,
    // A file owned by "nobody" and writable by it, in a directory it cannot write, saved as
    // "nobody".
    InReadOnlyDirectory,
    // Lines ended by lone carriage returns.
    LoneCarriageReturns,
    // The example behind a UTF-8 byte-order mark.
    ByteOrderMark,
};

struct Outcome {
    // The values of the worked example came in from the file.
    bool loaded = false;
    // savePortSettings() returned without throwing.
    bool saved = false;
    // A failed save gave the error that names the file.
    bool errorRight = true;
};

// Loads `file` into PortTime and a set of boxes, sets port 8's time to 60 and
// saves; "loaded" when the values of the worked example came in.
static Outcome loadChangeSave(const QString& file)
{
    // Zeroing PortTime first makes "loaded" true only when the file supplied the values.
    PortTime = {};
    // Index 0 is unused, and every box starts unchecked.
    std::array<bool, PortCount + 1> checked{};
    const auto isChecked = [&](int port) { return checked.at(port); };
    loadPortSettings(file, isChecked, [&](int port, bool state) { checked.at(port) = state; });
    Outcome outcome;
    outcome.loaded = PortTime.values == std::array<int32_t, PortCount>{30, 0, 15, 0, 0, 0, 0, 3600}
        && checked == std::array<bool, PortCount + 1>{false, true, false, true, false, false, false, false, true};
    // Changing port 8 makes the save write something different from what was read.
    PortTime[8] = 60;
    try {
        savePortSettings(file, isChecked);
        outcome.saved = true;
    } catch (const std::runtime_error& error) {
        // A successful save leaves errorRight at its default of true.
        outcome.errorRight = QString::fromUtf8(error.what()) == QStringLiteral("Unable to write to ") + file;
    }
    return outcome;
}

// loadChangeSave() as the user "nobody", in a child process.
static Outcome loadChangeSaveAsNobody(const QString& file)
{
    // The child runs as "nobody", so the identity of the test process itself is untouched.
    const pid_t child = fork();
    if (child == 0) {
        // Supplementary groups and the group are dropped before the user, because once the user is
        // "nobody" the process may no longer change its groups. Exit code 8 marks a failed setup.
        if (setgroups(0, nullptr) != 0 || setresgid(Nobody, Nobody, Nobody) != 0 || setresuid(Nobody, Nobody, Nobody) != 0)
            _exit(8);
        const Outcome outcome = loadChangeSave(file);
        // The three flags travel as bits 0 to 2 of the exit code. _exit() keeps the child from
        // running the exit handlers it copied from the test process.
        _exit(int(outcome.loaded) | int(outcome.saved) << 1 | int(outcome.errorRight) << 2);
    }
    int status = 0;
    // A failed fork, wait, abnormal end or setup gives all three flags false, which fails the
    // caller's errorRight check.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 7)
        return {false, false, false};
    const int code = WEXITSTATUS(status);
    return {bool(code & 1), bool(code & 2), bool(code & 4)};
}

// Every name under `directory`, with its type, links not followed.
static QStringList listing(const QString& directory)
{
    // Entries are read with lstat(), so a link shows as a link and is not followed. The type bits
    // are written in octal, and the list is sorted so the order of the walk does not matter.
    QStringList names;
    QDirIterator it(directory, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        struct stat info {};
        lstat(QFile::encodeName(name).constData(), &info);
        names.append(QStringLiteral("%1 %2").arg(name).arg(info.st_mode & S_IFMT, 0, 8));
    }
    names.sort();
    return names;
}

// Checks loadPortSettings() and savePortSettings() on Vant.ini in the current directory. init()
// sets that directory to a temporary one kept for the whole run. Some tests change the working
// directory or its entries and put them back.
class TestPortSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The auto-off boxes, by port number; index 0 unused.
    std::array<bool, PortCount + 1> m_checked{};
    // Every setter call made by a load, in order.
    QList<QPair<int, bool>> m_setCalls;

    // Only for tests whose working directory exists, since settingsFilePath() is empty otherwise.
    QString path() const { return settingsFilePath().value(); }
    bool isChecked(int port) const { return m_checked.at(port); }

    // The setter both records the call and applies it.
    void load()
    {
        loadPortSettings(
            settingsFilePath(), [this](int port) { return isChecked(port); },
            [this](int port, bool checked) {
                m_setCalls.append({port, checked});
                m_checked.at(port) = checked;
            });
    }
    void save()
    {
        savePortSettings(settingsFilePath(), [this](int port) { return isChecked(port); });
    }
    // The values that are written out as WorkedExample.
    void setExample()
    {
        PortTime.values = {30, 0, 15, 0, 0, 0, 0, 3600};
        m_checked = {false, true, false, true, false, false, false, false, true};
    }
    // The save must throw runtime_error naming `shown`, which may differ from the path given, as
    // when the path is empty.
    void expectWriteError(const std::optional<QString>& file, const QString& shown)
    {
        try {
            savePortSettings(file, [this](int port) { return isChecked(port); });
            QFAIL("no error");
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Unable to write to ") + shown);
        }
    }
    void expectWriteError(const QString& file) { expectWriteError(file, file); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir::setCurrent(m_dir.path()));
        // A file left by the last test is removed, and PortTime and the boxes start at zero.
        QFile::remove(path());
        PortTime = {};
        m_checked = {};
        m_setCalls.clear();
    }

    void pathIsAskedAfresh()
    {
        // The path follows the current directory at each call and is canonical, so a temporary
        // path that goes through a link is resolved.
        QTemporaryDir other;
        QVERIFY(QDir::setCurrent(other.path()));
        QCOMPARE(settingsFilePath().value(), QDir(other.path()).canonicalPath() + QStringLiteral("/Vant.ini"));
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QCOMPARE(settingsFilePath().value(), QDir(m_dir.path()).canonicalPath() + QStringLiteral("/Vant.ini"));
    }

    void firstStartLoadsNothingAndCreatesNoFile()
    {
        // With no file, load() leaves PortTime alone, so port 2 keeps 7. It still calls the setter
        // for each port with the box's current state, true for port 3.
        PortTime[2] = 7;
        m_checked[3] = true;
        load();
        QCOMPARE(PortTime.values, (std::array<int32_t, PortCount>{0, 7, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(m_setCalls, (QList<QPair<int, bool>>{
                                 {1, false}, {2, false}, {3, true}, {4, false},
                                 {5, false}, {6, false}, {7, false}, {8, false}}));
        QVERIFY(!QFile::exists(path()));
    }

    void workedExampleSavesLoadsAndRewritesInPlace()
    {
        setExample();
        save();
        // A load then brings the values back, and a second save changes only the line whose value
        // changed.
        QCOMPARE(readFile(path()), WorkedExample);

        PortTime = {};
        m_checked = {};
        load();
        QCOMPARE(PortTime.values, (std::array<int32_t, PortCount>{30, 0, 15, 0, 0, 0, 0, 3600}));
        QCOMPARE(m_checked, (std::array<bool, PortCount + 1>{false, true, false, true, false, false, false, false, true}));

        PortTime[8] = 60;
        save();
        QByteArray expected = WorkedExample;
        expected.replace("Time=3600", "Time=60");
        QCOMPARE(readFile(path()), expected);
    }

    void saveKeepsEverythingElse()
    {
        // A hand-written file with CRLF line ends, mixed-case names, blanks around "=", a
        // hexadecimal time, an unknown key, a Check of 2 and a Port9 section.
        writeFile(path(), "; hand-made\r\n\r\n[port1]\r\nTIME = 0x1E\r\nColour=red\r\ncheck=2\r\n\r\n"
                          "[Port9]\r\nTime=5\r\n");
        load();
        // 0x1E reads as 30, and any non-zero Check reads as checked.
        QCOMPARE(PortTime[1], 30);
        QVERIFY(m_checked[1]);
        PortTime[2] = -5;
        save();
        // Lines already in the file are rewritten where they stand, keeping the key's spelling and
        // the blanks, as in "TIME = 30" and "check=1". The comment, the unknown key and Port9
        // stay. Port2 to Port8 are appended in order, with the file's CRLF line ends.
        QCOMPARE(readFile(path()), QByteArray("; hand-made\r\n\r\n[port1]\r\nTIME = 30\r\nColour=red\r\ncheck=1\r\n\r\n"
                                              "[Port9]\r\nTime=5\r\n"
                                              "[Port2]\r\nTime=-5\r\nCheck=0\r\n"
                                              "[Port3]\r\nTime=0\r\nCheck=0\r\n"
                                              "[Port4]\r\nTime=0\r\nCheck=0\r\n"
                                              "[Port5]\r\nTime=0\r\nCheck=0\r\n"
                                              "[Port6]\r\nTime=0\r\nCheck=0\r\n"
                                              "[Port7]\r\nTime=0\r\nCheck=0\r\n"
                                              "[Port8]\r\nTime=0\r\nCheck=0\r\n"));
    }

    void loadTime_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("time");
        // "$" marks a hexadecimal time. A value that does not fit in 32 bits, is empty or is not
        // wholly an integer leaves the time at 99.
        QTest::newRow("hex") << QByteArray("$1E") << 30;
        QTest::newRow("negative") << QByteArray("-5") << -5;
        QTest::newRow("blanks around") << QByteArray("  30  ") << 30;
        QTest::newRow("too large") << QByteArray("2147483648") << 99;
        QTest::newRow("empty") << QByteArray() << 99;
        QTest::newRow("no integer") << QByteArray("12abc") << 99;
        // Only the first 2047 characters are read.
        QTest::newRow("2047 characters") << QByteArray(2046, '0') + '7' << 7;
        // The 2047 zeros are read and the 7 is cut off, giving 0.
        QTest::newRow("2048 characters") << QByteArray(2047, '0') + '7' << 0;
        // 2045 zeros and "12" fill the 2047 characters. The "abc" after them is never read, so 12
        // loads.
        QTest::newRow("junk after 2047") << QByteArray(2045, '0') + "12abc" << 12;
    }
    void loadTime()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, time);
        writeFile(path(), "[Port3]\nTime=" + value + '\n');
        PortTime[3] = 99;
        load();
        QCOMPARE(PortTime[3], time);
    }

    void loadCheck_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        // Any integer other than zero checks the box, whether negative or hexadecimal, and zero
        // unchecks it. A value that is not an integer, or a missing Check key, keeps the box as it
        // was.
        QTest::newRow("1") << QByteArray("Check=1") << false << true;
        QTest::newRow("2") << QByteArray("Check=2") << false << true;
        QTest::newRow("-1") << QByteArray("Check=-1") << false << true;
        QTest::newRow("0x10") << QByteArray("Check=0x10") << false << true;
        QTest::newRow("0") << QByteArray("Check=0") << true << false;
        QTest::newRow("0x0") << QByteArray("Check=0x0") << true << false;
        QTest::newRow("yes keeps unchecked") << QByteArray("Check=yes") << false << false;
        QTest::newRow("true keeps checked") << QByteArray("Check=true") << true << true;
        QTest::newRow("missing keeps unchecked") << QByteArray() << false << false;
        QTest::newRow("missing keeps checked") << QByteArray() << true << true;
    }
    void loadCheck()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, before);
        QFETCH(bool, after);
        writeFile(path(), "[Port5]\n" + line + '\n');
        m_checked[5] = before;
        load();
        QCOMPARE(m_checked[5], after);
        // The setter runs for all eight ports whatever the file holds, so port 5's call is at
        // index 4.
        QCOMPARE(m_setCalls.size(), PortCount);
        QCOMPARE(m_setCalls[4], qMakePair(5, after));
    }

    void readOnlyFileFailsAndStaysUnchanged()
    {
        const QByteArray before = "[Port1]\nTime=1\n";
        writeFile(path(), before);
        // Read-only for everyone. The save must fail naming the file and leave no temporary file
        // beside it.
        QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        PortTime[1] = 2;
        expectWriteError(path());
        QCOMPARE(readFile(path()), before);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vant.ini"});
    }

    void unwritablePlaceFails_data()
    {
        QTest::addColumn<QString>("place");
        // In both rows a directory named Vant.ini exists. In the second row the path leads into a
        // directory that does not exist.
        QTest::newRow("file is a directory") << "Vant.ini";
        QTest::newRow("missing directory") << "gone/Vant.ini";
    }
    void unwritablePlaceFails()
    {
        QFETCH(QString, place);
        QVERIFY(QDir().mkdir("Vant.ini"));
        expectWriteError(m_dir.filePath(place));
        // rmdir() succeeds only on an empty directory, so this also shows that the failed save
        // left nothing inside it.
        QVERIFY(QDir().rmdir("Vant.ini"));
    }

    void removedWorkingDirectoryLoadsNothingAndFailsTheSave()
    {
        QVERIFY(QDir().mkdir("gone"));
        // Entering the directory and then removing it leaves a working directory with no path, so
        // settingsFilePath() is empty.
        QVERIFY(QDir::setCurrent("gone"));
        QVERIFY(QDir().rmdir(m_dir.filePath("gone")));
        QVERIFY(!settingsFilePath());
        PortTime[1] = 5;
        m_checked[1] = true;
        load();
        // The load then changes nothing, and the save's error names the bare file name.
        QCOMPARE(PortTime[1], 5);
        QVERIFY(m_checked[1]);
        expectWriteError(settingsFilePath(), "Vant.ini");
    }

    // What a load and a save do with each kind of thing under the file's name,
    // and what is there afterwards: the type under the name, and of the file
    // it leads to the bytes, the owner and the number of links. Nothing else
    // may change, and nothing may be left beside it.
    void fileKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<bool>("saves");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<uint>("owner");
        QTest::addColumn<int>("links");
        // The owner expected for files the test leaves as its own.
        const uint me = geteuid();
        QByteArray saved = WorkedExample;
        saved.replace("Time=3600", "Time=60");
        // Lone carriage returns stay the line ends of the saved file.
        const auto withCr = [](QByteArray text) { return text.replace('\n', '\r'); };
        QByteArray overTheLimit = WorkedExample;
        // The expected bytes for the oversized file: the example followed by zero bytes up to one
        // past the limit. These stay untouched, since the file neither loads nor saves.
        overTheLimit.resize(MaxRegularFileSize + 1, '\0');

        // Owner, bytes and links are checked only where the bytes are not null. A link keeps its
        // own type while its target is rewritten. A hard-linked file is rewritten in place and
        // keeps both links. Another user's file keeps its owner after root saves it.
        QTest::newRow("regular") << int(Regular) << true << true << S_IFREG << saved << me << 1;
        QTest::newRow("link to regular") << int(LinkToRegular) << true << true << S_IFLNK << saved << me << 1;
        QTest::newRow("link to device node") << int(LinkToDevice) << false << false << S_IFLNK << QByteArray() << me << 0;
        QTest::newRow("fifo") << int(Fifo) << false << false << S_IFIFO << QByteArray() << me << 0;
        QTest::newRow("directory") << int(Directory) << false << false << S_IFDIR << QByteArray() << me << 0;
        QTest::newRow("dangling link") << int(DanglingLink) << false << false << S_IFLNK << QByteArray() << me << 0;
        QTest::newRow("sparse file over the limit") << int(OverTheLimit) << false << false << S_IFREG << overTheLimit << me << 1;
        QTest::newRow("hard-linked") << int(HardLinked) << true << true << S_IFREG << saved << me << 2;
        QTest::newRow("another user's, saved as root") << int(OwnedByAnotherUser) << true << true << S_IFREG << saved << uint(Nobody) << 1;
        QTest::newRow("writable, in a read-only directory") << int(InReadOnlyDirectory) << true << true << S_IFREG << saved << uint(Nobody) << 1;
        QTest::newRow("lone cr") << int(LoneCarriageReturns) << true << true << S_IFREG << withCr(saved) << me << 1;
        QTest::newRow("byte-order mark") << int(ByteOrderMark) << true << true << S_IFREG << "\xEF\xBB\xBF" + saved << me << 1;
    }
    void fileKinds()
    {
        QFETCH(int, kind);
        QFETCH(bool, loads);
        QFETCH(bool, saves);
        QFETCH(int, type);
        QFETCH(QByteArray, bytes);
        QFETCH(uint, owner);
        QFETCH(int, links);
        const bool root = geteuid() == 0;
        // mknod(), chown() and the change to "nobody" need root.
        if (!root && (kind == LinkToDevice || kind == OwnedByAnotherUser || kind == InReadOnlyDirectory))
            QSKIP("needs root");

        QTemporaryDir dir;
        // Mode 0711 lets others pass through the top directory but not list it, so "nobody" can
        // still reach here/Vant.ini.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ExeGroup | QFile::ExeOther));
        const QDir top(dir.path());
        QVERIFY(top.mkdir("here") && top.mkdir("elsewhere"));
        const QString file = top.filePath("here/Vant.ini");
        const QByteArray name = QFile::encodeName(file);
        const QByteArray elsewhere = QFile::encodeName(top.filePath("elsewhere/"));
        switch (FileKind(kind)) {
        case Regular:
        case OwnedByAnotherUser:
        case InReadOnlyDirectory:
            writeFile(file, WorkedExample);
            break;
        case LinkToRegular:
            writeFile(top.filePath("elsewhere/target.ini"), WorkedExample);
            QCOMPARE(symlink("../elsewhere/target.ini", name.constData()), 0);
            break;
        case LinkToDevice:
            // Reads as endless zero bytes, takes every write.
            QCOMPARE(mknod((elsewhere + "zero").constData(), S_IFCHR | 0666, makedev(1, 5)), 0);
            QCOMPARE(symlink((elsewhere + "zero").constData(), name.constData()), 0);
            break;
        case Fifo:
            QCOMPARE(mkfifo(name.constData(), 0666), 0);
            break;
        case Directory:
            QVERIFY(QDir().mkdir(file));
            break;
        case DanglingLink:
            QCOMPARE(symlink((elsewhere + "missing.ini").constData(), name.constData()), 0);
            break;
        case OverTheLimit:
            writeFile(file, WorkedExample);
            // truncate() extends the file without writing data, which leaves it sparse.
            QCOMPARE(truncate(name.constData(), MaxRegularFileSize + 1), 0);
            break;
        case HardLinked:
            writeFile(top.filePath("elsewhere/other.ini"), WorkedExample);
            QCOMPARE(link((elsewhere + "other.ini").constData(), name.constData()), 0);
            break;
        case LoneCarriageReturns:
            writeFile(file, QByteArray(WorkedExample).replace('\n', '\r'));
            break;
        case ByteOrderMark:
            writeFile(file, "\xEF\xBB\xBF" + WorkedExample);
            break;
        }
        if (kind == OwnedByAnotherUser || kind == InReadOnlyDirectory) {
            QCOMPARE(chown(name.constData(), Nobody, Nobody), 0);
            // In both rows the owner "nobody" may write the file.
            QCOMPARE(chmod(name.constData(), kind == OwnedByAnotherUser ? 0640 : 0644), 0);
        }
        if (kind == InReadOnlyDirectory)
            QCOMPARE(chmod(QFile::encodeName(top.filePath("here")).constData(), 0555), 0);
        // The tree and the target's state are recorded before the load and save, for comparison
        // afterwards.
        const QStringList names = listing(dir.path());
        struct stat before {};
        // stat() follows links, so a dangling link gives false.
        const bool leadsSomewhere = stat(name.constData(), &before) == 0;

        // Only the read-only-directory row runs the load and save in a child as "nobody".
        const Outcome outcome = kind == InReadOnlyDirectory ? loadChangeSaveAsNobody(file) : loadChangeSave(file);
        QCOMPARE(outcome.loaded, loads);
        QCOMPARE(outcome.saved, saves);
        // Where the save failed, its error must name the file.
        QVERIFY(outcome.errorRight);

        struct stat named {};
        QCOMPARE(lstat(name.constData(), &named), 0);
        QCOMPARE(int(named.st_mode & S_IFMT), type);
        struct stat after {};
        QCOMPARE(stat(name.constData(), &after) == 0, leadsSomewhere);
        // The mode of what the name leads to, permissions included, must be what it was.
        QCOMPARE(after.st_mode, before.st_mode);
        if (!bytes.isNull()) {
            QCOMPARE(readFile(file), bytes);
            QCOMPARE(uint(after.st_uid), owner);
            // The group is "nobody" for the chowned rows and the test's own group otherwise.
            QCOMPARE(uint(after.st_gid), kind == OwnedByAnotherUser || kind == InReadOnlyDirectory ? Nobody : getegid());
            QCOMPARE(int(after.st_nlink), links);
        }
        // Nothing may be added or removed anywhere in the tree, so a save leaves no temporary file
        // behind.
        QCOMPARE(listing(dir.path()), names);
    }

    // A temporary file that another save holds locked is left alone; one
    // that nobody holds is a leftover and is removed.
    void temporaryFileOfAnotherSave()
    {
        writeFile(path(), WorkedExample);
        // The name a save uses for its temporary file beside Vant.ini.
        const QString temporary = m_dir.filePath(".Vant.ini.vantrel-tmp");
        writeFile(temporary, "half");
        {
            QFile other(temporary);
            QVERIFY(other.open(QIODevice::ReadOnly));
            // With LOCK_NB the lock is taken at once or the test fails. It is held until `other`
            // closes at the end of the block.
            QCOMPARE(flock(other.handle(), LOCK_EX | LOCK_NB), 0);
            // While the lock is held the save fails, and neither file changes.
            expectWriteError(path());
            QCOMPARE(readFile(temporary), QByteArray("half"));
            QCOMPARE(readFile(path()), WorkedExample);
        }
        // With the lock gone the temporary file is a leftover. The save removes it and writes from
        // the zeroed values, so only Vant.ini remains.
        save();
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"Vant.ini"});
        QCOMPARE(readFile(path()).left(15), QByteArray("[Port1]\nTime=0\n"));
    }

    void permissionsAreKept()
    {
        writeFile(path(), "[Port1]\nTime=1\n");
        // Owner read and write, group read: mode 0640.
        const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(path(), mode));
        save();
        // The User flags describe the running user rather than the file's mode, so they are masked
        // off before the comparison.
        QCOMPARE(QFile::permissions(path()) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), mode);
        // The contents were still replaced.
        QCOMPARE(readFile(path()).left(15), QByteArray("[Port1]\nTime=0\n"));
    }
};

VANTREL_TEST_MAIN(TestPortSettings)
#include "tst_portsettings.moc"
