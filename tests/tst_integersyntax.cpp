// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include "settings/IntegerSyntax.h"

#include <stdexcept>

// Checks parseInteger, toIntegerOr and toInteger against one table of texts.
class TestIntegerSyntax : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the text, whether it parses, and the int expected; invalid rows carry 0,
    // which is never compared.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << "30" << true << 30;
        QTest::newRow("plus") << "+30" << true << 30;
        QTest::newRow("minus") << "-5" << true << -5;
        QTest::newRow("leading blanks") << "   30" << true << 30;
        QTest::newRow("leading zeros") << "007" << true << 7;
        // Hex is marked by 0x, $ or x in either case, and may follow a sign.
        QTest::newRow("0x") << "0x1E" << true << 30;
        QTest::newRow("0X mixed case") << "0X1e" << true << 30;
        QTest::newRow("dollar") << "$1E" << true << 30;
        QTest::newRow("x") << "x1E" << true << 30;
        QTest::newRow("X with sign") << "-X1e" << true << -30;
        QTest::newRow("max") << "2147483647" << true << 2147483647;
        // The minimum is written as -2147483647 - 1 because 2147483648 does not fit in an int
        // literal.
        QTest::newRow("min") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("over max") << "2147483648" << false << 0;
        QTest::newRow("plus over max") << "+2147483648" << false << 0;
        QTest::newRow("under min") << "-2147483649" << false << 0;
        QTest::newRow("eleven nines") << "99999999999" << false << 0;
        // Hex reads a 32-bit pattern, so $FFFFFFFF is -1 and $80000000 is the minimum; negating
        // that wraps back to the minimum.
        QTest::newRow("hex all ones") << "$FFFFFFFF" << true << -1;
        QTest::newRow("hex min") << "$80000000" << true << int(-2147483647 - 1);
        QTest::newRow("hex negated min") << "-$80000000" << true << int(-2147483647 - 1);
        QTest::newRow("hex negated") << "-0x10" << true << -16;
        // A ninth significant hex digit fails, while leading zeros in row 124 do not count.
        QTest::newRow("hex nine digits") << "$100000000" << false << 0;
        QTest::newRow("hex leading zeros") << "$00000000FF" << true << 255;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("blanks only") << "   " << false << 0;
        QTest::newRow("trailing letters") << "12abc" << false << 0;
        QTest::newRow("exponent") << "1e3" << false << 0;
        QTest::newRow("prefix only") << "0x" << false << 0;
        QTest::newRow("dollar only") << "$" << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        QTest::newRow("sign after digits") << "5-" << false << 0;
        QTest::newRow("two signs") << "+-5" << false << 0;
        QTest::newRow("blank after sign") << "- 5" << false << 0;
        // Only leading blanks are skipped: a trailing blank or a leading tab makes the text
        // invalid.
        QTest::newRow("trailing blank") << "30 " << false << 0;
        QTest::newRow("tab first") << "\t30" << false << 0;
        QTest::newRow("bad hex digit") << "0x1G" << false << 0;
        QTest::newRow("words") << "yes" << false << 0;
        // Only ASCII digits count, not other Unicode digits.
        QTest::newRow("arabic-indic digit") << QString::fromUtf8("\u0663") << false << 0;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, value);
        const auto parsed = parseInteger(text);
        QCOMPARE(parsed.has_value(), valid);
        // 4711 is a fallback no row expects, so it shows whether toIntegerOr fell back.
        QCOMPARE(toIntegerOr(text, 4711), valid ? value : 4711);
        if (valid) {
            QCOMPARE(*parsed, value);
            QCOMPARE(toInteger(text), value);
        } else {
            try {
                toInteger(text);
                // Reached only if toInteger returned instead of throwing.
                QFAIL("no error");
            } catch (const std::runtime_error& error) {
                // The error message quotes the whole original text, blanks included.
                QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("'%1' is not a valid integer value").arg(text));
            }
        }
    }
};

VANTREL_TEST_MAIN(TestIntegerSyntax)
#include "tst_integersyntax.moc"
