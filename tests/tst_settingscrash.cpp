// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include "ports/PortValues.h"
#include "settings/PortSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

// Saves one of the two sets of values that settings_saver alternates and
// returns the file's bytes.
static QByteArray saveSet(const QString& path, bool second)
{
    for (int port = 1; port <= PortCount; ++port)
        PortTime[port] = second ? 1000000 * port : port;
    savePortSettings(path, [second](int) { return second; });
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TestSettingsCrash : public QObject {
    Q_OBJECT
private slots:
    // A save killed at any moment leaves the file exactly as one complete
    // save wrote it.
    void killedSaveLeavesOldOrNewFile()
    {
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString path = settingsFilePath().value();
        const QDir directory(dir.path());
        const auto entries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        const QByteArray texts[2] = {saveSet(path, false), saveSet(path, true)};
        QVERIFY(texts[0] != texts[1]);

        constexpr int Rounds = 200;
        int endedWith[2] = {0, 0};
        int leftTemporary = 0;
        for (int round = 0; round < Rounds; ++round) {
            QProcess saver;
            saver.start(QStringLiteral(SETTINGS_SAVER), {});
            // Let it finish a first save, then kill it somewhere in the next ones.
            QVERIFY(saver.waitForReadyRead(10000));
            QThread::usleep(QRandomGenerator::global()->bounded(6000));
            saver.kill();
            QVERIFY(saver.waitForFinished(10000));
            QCOMPARE(saver.exitStatus(), QProcess::CrashExit);

            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            if (bytes != texts[0] && bytes != texts[1])
                QFAIL(qPrintable(QStringLiteral("round %1 left a broken file:\n%2").arg(round).arg(QString::fromUtf8(bytes))));
            ++endedWith[bytes == texts[1]];
            // At most the one temporary file, which the next save removes.
            const QStringList left = directory.entryList(entries);
            if (left.size() > 2)
                QFAIL(qPrintable(QStringLiteral("round %1 left %2").arg(round).arg(left.join(u' '))));
            leftTemporary += int(left.size()) - 1;
        }
        qInfo("%d rounds: %d ended with the first set, %d with the second; %d left the temporary file", Rounds,
              endedWith[0], endedWith[1], leftTemporary);
        QVERIFY(endedWith[0] > 0 && endedWith[1] > 0);
        saveSet(path, false);
        QCOMPARE(directory.entryList(entries), QStringList{"Vant.ini"});
    }
};

VANTREL_TEST_MAIN(TestSettingsCrash)
#include "tst_settingscrash.moc"
