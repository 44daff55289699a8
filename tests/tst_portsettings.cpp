// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include "ports/PortValues.h"
#include "settings/PortSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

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

static const QByteArray WorkedExample = "[Port1]\nTime=30\nCheck=1\n"
                                        "[Port2]\nTime=0\nCheck=0\n"
                                        "[Port3]\nTime=15\nCheck=1\n"
                                        "[Port4]\nTime=0\nCheck=0\n"
                                        "[Port5]\nTime=0\nCheck=0\n"
                                        "[Port6]\nTime=0\nCheck=0\n"
                                        "[Port7]\nTime=0\nCheck=0\n"
                                        "[Port8]\nTime=3600\nCheck=1\n";

class TestPortSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The auto-off boxes, by port number; index 0 unused.
    std::array<bool, PortCount + 1> m_checked{};
    QList<QPair<int, bool>> m_setCalls;

    QString path() const { return settingsFilePath(); }
    bool isChecked(int port) const { return m_checked.at(port); }

    void load()
    {
        loadPortSettings(
            path(), [this](int port) { return isChecked(port); },
            [this](int port, bool checked) {
                m_setCalls.append({port, checked});
                m_checked.at(port) = checked;
            });
    }
    void save()
    {
        savePortSettings(path(), [this](int port) { return isChecked(port); });
    }
    void setExample()
    {
        PortTime.values = {30, 0, 15, 0, 0, 0, 0, 3600};
        m_checked = {false, true, false, true, false, false, false, false, true};
    }
    void expectWriteError(const QString& file)
    {
        try {
            savePortSettings(file, [this](int port) { return isChecked(port); });
            QFAIL("no error");
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Unable to write to ") + file);
        }
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QFile::remove(path());
        PortTime = {};
        m_checked = {};
        m_setCalls.clear();
    }

    void pathIsAskedAfresh()
    {
        QTemporaryDir other;
        QVERIFY(QDir::setCurrent(other.path()));
        QCOMPARE(settingsFilePath(), QDir(other.path()).canonicalPath() + QStringLiteral("/Vant.ini"));
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QCOMPARE(settingsFilePath(), QDir(m_dir.path()).canonicalPath() + QStringLiteral("/Vant.ini"));
    }

    void firstStartLoadsNothingAndCreatesNoFile()
    {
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
        writeFile(path(), "; hand-made\r\n\r\n[port1]\r\nTIME = 0x1E\r\nColour=red\r\ncheck=2\r\n\r\n"
                          "[Port9]\r\nTime=5\r\n");
        load();
        QCOMPARE(PortTime[1], 30);
        QVERIFY(m_checked[1]);
        PortTime[2] = -5;
        save();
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
        QTest::newRow("hex") << QByteArray("$1E") << 30;
        QTest::newRow("negative") << QByteArray("-5") << -5;
        QTest::newRow("blanks around") << QByteArray("  30  ") << 30;
        QTest::newRow("too large") << QByteArray("2147483648") << 99;
        QTest::newRow("empty") << QByteArray() << 99;
        QTest::newRow("no integer") << QByteArray("12abc") << 99;
        // Only the first 2047 characters are read.
        QTest::newRow("2047 characters") << QByteArray(2046, '0') + '7' << 7;
        QTest::newRow("2048 characters") << QByteArray(2047, '0') + '7' << 0;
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
        QCOMPARE(m_setCalls.size(), PortCount);
        QCOMPARE(m_setCalls[4], qMakePair(5, after));
    }

    void readOnlyFileFailsAndStaysUnchanged()
    {
        const QByteArray before = "[Port1]\nTime=1\n";
        writeFile(path(), before);
        QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        PortTime[1] = 2;
        expectWriteError(path());
        QCOMPARE(readFile(path()), before);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vant.ini"});
    }

    void unwritablePlaceFails_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("file is a directory") << "Vant.ini";
        QTest::newRow("missing directory") << "gone/Vant.ini";
    }
    void unwritablePlaceFails()
    {
        QFETCH(QString, place);
        QVERIFY(QDir().mkdir("Vant.ini"));
        expectWriteError(m_dir.filePath(place));
        QVERIFY(QDir().rmdir("Vant.ini"));
    }

    void permissionsAreKept()
    {
        writeFile(path(), "[Port1]\nTime=1\n");
        const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(path(), mode));
        save();
        QCOMPARE(QFile::permissions(path()) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), mode);
        QCOMPARE(readFile(path()).left(15), QByteArray("[Port1]\nTime=0\n"));
    }
};

VANTREL_TEST_MAIN(TestPortSettings)
#include "tst_portsettings.moc"
