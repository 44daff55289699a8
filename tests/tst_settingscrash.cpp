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
        const QByteArray texts[2] = {saveSet(path, false), saveSet(path, true)};
        QVERIFY(texts[0] != texts[1]);

        constexpr int Rounds = 200;
        int endedWith[2] = {0, 0};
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
        }
        qInfo("%d rounds: %d ended with the first set, %d with the second; %lld stray temporary files", Rounds,
              endedWith[0], endedWith[1], QDir(dir.path()).entryList(QDir::Files).size() - 1LL);
        QVERIFY(endedWith[0] > 0 && endedWith[1] > 0);
    }
};

VANTREL_TEST_MAIN(TestSettingsCrash)
#include "tst_settingscrash.moc"
