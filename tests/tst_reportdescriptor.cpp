// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include "devices/ReportDescriptor.h"

// Each row pairs a report descriptor, written as hex text, with the byte length that
// outputReportByteLength must return for it. The rows cover ordinary, empty, truncated, malformed
// and oversized descriptors.
class TestReportDescriptor : public QObject {
    Q_OBJECT
private slots:
    void outputLength_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<int>("length");
        // An empty descriptor must give 0, so the function has to accept a size of zero.
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("no IDs") << QByteArray("75 08 95 08 91 02") << 9;
        QTest::newRow("board: IDs 2 to 4")
            << QByteArray("06 00 FF 09 01 A1 01 75 08 95 02 85 02 09 02 91 02 85 03 09 03 91 02"
                          " 85 04 09 04 91 02 85 01 95 08 09 01 81 02 C0")
            << 3;
        QTest::newRow("largest numbered report wins")
            << QByteArray("75 08 85 02 95 02 91 02 85 03 95 20 91 02 85 04 95 04 91 02") << 33;
        QTest::newRow("items of one ID add up across others")
            << QByteArray("75 08 95 02 85 02 91 02 85 03 91 02 85 02 91 02") << 5;
        QTest::newRow("bits round up") << QByteArray("75 01 95 09 91 02") << 3;
        QTest::newRow("bit fields fill a byte") << QByteArray("75 01 95 05 91 02 75 03 95 01 91 01") << 2;
        QTest::newRow("input and feature only") << QByteArray("75 08 95 08 81 02 B1 02") << 0;
        QTest::newRow("report size 0") << QByteArray("75 00 95 08 91 02") << 0;
        QTest::newRow("four-byte data") << QByteArray("77 08 00 00 00 97 02 00 00 00 91 02") << 3;
        QTest::newRow("long items skipped")
            << QByteArray("FE 03 10 91 02 91 75 08 95 04 91 02 FE 00 20") << 5;
        QTest::newRow("unknown tags ignored") << QByteArray("F4 00 D0 5C 11 22 75 08 95 02 91 02 E3 00 00 00 00") << 3;
        QTest::newRow("push and pop restore the ID")
            << QByteArray("75 08 95 02 85 01 A4 85 02 95 10 91 02 B4 91 02") << 17;
        QTest::newRow("pop without push") << QByteArray("B4 B4 75 08 95 01 91 02") << 2;
        // After two hundred pushes in a row the later output is still counted, so nesting depth
        // must not stop the parse.
        QTest::newRow("deep pushes") << QByteArray("A4 ").repeated(200) + "75 08 95 01 91 02" << 2;
        QTest::newRow("truncated data after an output") << QByteArray("75 08 95 04 91 02 96 10") << 5;
        // A descriptor that ends partway through an item, before any output, gives 0 rather than a
        // failure.
        QTest::newRow("truncated before the output") << QByteArray("75 08 95") << 0;
        QTest::newRow("truncated long item") << QByteArray("75 08 95 04 91 02 FE 10 00 91") << 5;
        QTest::newRow("long item header only") << QByteArray("FE 05") << 0;
        // Huge sizes and counts must come out as 0xFFFF, not as a product that has wrapped around.
        QTest::newRow("absurd size and count")
            << QByteArray("77 FF FF FF FF 97 FF FF FF FF 91 02 91 02 91 02") << 0xFFFF;
        QTest::newRow("ID beyond a byte") << QByteArray("87 00 01 00 00 75 08 95 05 91 02") << 6;
    }
    void outputLength()
    {
        QFETCH(QByteArray, hex);
        QFETCH(int, length);
        // fromHex skips characters that are not hex digits, which is why the rows can keep spaces
        // between bytes.
        const QByteArray bytes = QByteArray::fromHex(hex);
        // The result is cast to int to match the column's type. The pointer cast matches the
        // function's uint8_t pointer and size_t length parameters.
        QCOMPARE(int(outputReportByteLength(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                            size_t(bytes.size()))),
                 length);
    }
};

VANTREL_TEST_MAIN(TestReportDescriptor)
#include "tst_reportdescriptor.moc"
