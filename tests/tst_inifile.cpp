// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include "settings/IniFile.h"

// Checks IniText both ways: reading the first Time value of section Port1 from raw bytes, and
// writing Time=60 there while every byte outside the changed or added line is kept.
class TestIniFile : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs raw file bytes with the value expected for key Time in section Port1; an
    // expected empty string covers both an empty value and no match at all.
    void read_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QByteArray("[Port1]\nTime=30\n") << "30";
        QTest::newRow("letter case") << QByteArray("[pORT1]\ntIME=30\n") << "30";
        QTest::newRow("blanks and tabs") << QByteArray(" \t[ Port1 ]\n \tTime \t= \t30 \t\n") << "30";
        QTest::newRow("crlf") << QByteArray("[Port1]\r\nTime=30\r\n") << "30";
        // The file mixes line ends, and a lone CR still ends a line, so the Port1 header is not
        // swallowed into the Port2 line.
        QTest::newRow("lone cr") << QByteArray("[Port2]\r\n[Port1]\rTime=30\r") << "30";
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[Port1]\nTime=30\n") << "30";
        QTest::newRow("no final line end") << QByteArray("[Port1]\nTime=30") << "30";
        QTest::newRow("equals in value") << QByteArray("[Port1]\nTime=a=b\n") << "a=b";
        // The first Time wins even when its value is empty, so the later Time=5 never takes over.
        QTest::newRow("empty value") << QByteArray("[Port1]\nTime=\nTime=5\n") << "";
        QTest::newRow("first of repeated keys") << QByteArray("[Port1]\nTime=1\nTime=2\n") << "1";
        QTest::newRow("first of repeated sections") << QByteArray("[Port1]\nTime=1\n[Port1]\nTime=2\n") << "1";
        // Neither Time in Port2 nor a different key in Port1 is a match.
        QTest::newRow("key of another section") << QByteArray("[Port2]\nTime=5\n[Port1]\nCheck=1\n") << "";
        // A key above every header belongs to no section.
        QTest::newRow("key before any section") << QByteArray("Time=5\n[Port1]\n") << "";
        QTest::newRow("comment") << QByteArray("[Port1]\n;Time=5\n") << "";
        // Names must match whole: Timer is not Time, and Port10 is not Port1.
        QTest::newRow("longer name") << QByteArray("[Port1]\nTimer=5\n[Port10]\nTime=6\n") << "";
        // The line "[Port2" lacks its closing bracket, yet the header after it is still read.
        QTest::newRow("unclosed header is no section") << QByteArray("[Port2\n[Port1]\nTime=7\n") << "7";
        QTest::newRow("missing") << QByteArray() << "";
    }
    void read()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, value);
        // The lookup ignores letter case in both names, as the second row shows.
        QCOMPARE(IniText(text).value(u"Port1", u"Time"), value);
    }

    // Each row gives the bytes before and after setting Port1 Time to 60.
    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // Only the value between the blanks changes, so " time = 3600 " becomes " time = 60 " with
        // its case, indent and blanks kept.
        QTest::newRow("replaced in place") << QByteArray("; c\n[PORT1]\n time = 3600 \nCheck=1\n")
                                           << QByteArray("; c\n[PORT1]\n time = 60 \nCheck=1\n");
        // A new key goes right after the section's last key line, ahead of the blank line and
        // comment that precede the next section.
        QTest::newRow("added after the last key")
            << QByteArray("[Port1]\nCheck=1\nX=2\n\n; c\n[Port2]\nTime=1\n")
            << QByteArray("[Port1]\nCheck=1\nX=2\nTime=60\n\n; c\n[Port2]\nTime=1\n");
        QTest::newRow("added to a section without keys") << QByteArray("[Port1]\n\n[Port2]\n")
                                                         << QByteArray("[Port1]\nTime=60\n\n[Port2]\n");
        // A last line without a line end gets one before the new line is added.
        QTest::newRow("added after a last line without line end") << QByteArray("[Port1]\nCheck=1")
                                                                  << QByteArray("[Port1]\nCheck=1\nTime=60\n");
        QTest::newRow("section added at the end") << QByteArray("[Port2]\nTime=1")
                                                  << QByteArray("[Port2]\nTime=1\n[Port1]\nTime=60\n");
        QTest::newRow("crlf kept") << QByteArray("[Port1]\r\nCheck=1\r\n")
                                   << QByteArray("[Port1]\r\nCheck=1\r\nTime=60\r\n");
        // Here the CRLF file's final lone CR is completed to CRLF, and the new line also ends in
        // CRLF.
        QTest::newRow("last line ending in a lone cr") << QByteArray("[Port1]\r\nCheck=1\r")
                                                       << QByteArray("[Port1]\r\nCheck=1\r\nTime=60\r\n");
        // When every line ends in a lone CR, new lines end the same way; row 60, where CR and LF
        // occur apart, gets CRLF instead.
        QTest::newRow("lone cr kept") << QByteArray("[Port1]\rCheck=1\r")
                                      << QByteArray("[Port1]\rCheck=1\rTime=60\r");
        QTest::newRow("lone cr before a lf") << QByteArray("; c\r[Port1]\n\n")
                                            << QByteArray("; c\r[Port1]\nTime=60\r\n\n");
        QTest::newRow("lone cr section added") << QByteArray("[Port2]\rTime=1")
                                               << QByteArray("[Port2]\rTime=1\r[Port1]\rTime=60\r");
        QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBF[Port1]\n")
                                              << QByteArray("\xEF\xBB\xBF[Port1]\nTime=60\n");
        // A file holding only a byte-order mark counts as empty, and the new section follows the
        // mark.
        QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF")
                                                << QByteArray("\xEF\xBB\xBF[Port1]\nTime=60\n");
        QTest::newRow("crlf section added") << QByteArray("[Port2]\r\n")
                                            << QByteArray("[Port2]\r\n[Port1]\r\nTime=60\r\n");
        // QByteArrayLiteral keeps the embedded zero byte, which the const char* constructor would
        // stop at; these bytes outside the value must survive untouched.
        QTest::newRow("other bytes kept") << QByteArrayLiteral("\xff\x00=\x01\n[Port1]\nTime=\xfe\x80\n")
                                          << QByteArrayLiteral("\xff\x00=\x01\n[Port1]\nTime=60\n");
        QTest::newRow("empty file") << QByteArray() << QByteArray("[Port1]\nTime=60\n");
    }
    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        // Besides the exact bytes, the value must read back as 60, so writing and reading agree.
        IniText text(before);
        text.setValue(u"Port1", u"Time", u"60");
        QCOMPARE(text.bytes(), after);
        QCOMPARE(text.value(u"Port1", u"Time"), QStringLiteral("60"));
    }
};

VANTREL_TEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
