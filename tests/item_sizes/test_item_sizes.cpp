// The size of each item in its box's tooltip: the size line and the tooltip around it.
#include "commands/ItemSizes.h"

#include <QtTest>

class TestItemSizes : public QObject {
    Q_OBJECT
  private slots:
    void sizeLineUsesTheEstimateFormat_data();
    void sizeLineUsesTheEstimateFormat();
    void fixedHintStaysTheFirstLine_data();
    void fixedHintStaysTheFirstLine();
};

void TestItemSizes::sizeLineUsesTheEstimateFormat_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("expected");
    // 1 MB counts as 1048576 bytes: 1776289 / 1048576 is 1.694001, shown with three decimals.
    QTest::newRow("many") << 42 << 1776289.0 << QStringLiteral(".") << QStringLiteral("42 files, 1.694 MB");
    // A count of one takes the singular text, the second format passed to sizeLine(); 524288 bytes
    // are exactly half a MB.
    QTest::newRow("one file") << 1 << 524288.0 << QStringLiteral(".") << QStringLiteral("1 file, 0.500 MB");
    QTest::newRow("none there") << 0 << 0.0 << QStringLiteral(".") << QStringLiteral("0 files, 0.000 MB");
    // 1114112 / 1048576 is exactly 1.0625. Rounding half to even would give 1,062, so 1,063 pins
    // rounding half up.
    QTest::newRow("half rounds up, comma")
        << 3 << 1114112.0 << QStringLiteral(",") << QStringLiteral("3 files, 1,063 MB");
    // 15000000000 / 1048576 is about 14305.1, expected as four significant digits and a
    // three-digit exponent rather than with three decimals.
    QTest::newRow("scientific") << 9 << 15000000000.0 << QStringLiteral(".")
                                << QStringLiteral("9 files, 1.431E004 MB");
}

void TestItemSizes::sizeLineUsesTheEstimateFormat() {
    QFETCH(int, files);
    QFETCH(double, bytes);
    QFETCH(QString, point);
    QFETCH(QString, expected);
    QCOMPARE(commands::sizeLine(files, bytes, QStringLiteral("%1 files, %2 MB"),
                                QStringLiteral("%1 file, %2 MB"), point),
             expected);
}

void TestItemSizes::fixedHintStaysTheFirstLine_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("expected");
    const QString size = QStringLiteral("2 files, 0.001 MB");
    QTest::newRow("fixed hint and size") << 20 << size << QStringLiteral("Голосовые команды\n") + size;
    // With no size there must be no line break after the hint.
    QTest::newRow("fixed hint alone") << 37 << QString() << QStringLiteral("Электронная почта");
    // Box 6 has no fixed hint, so the size must come without a break before it.
    QTest::newRow("size alone") << 6 << size << size;
    QTest::newRow("neither") << 6 << QString() << QString();
}

void TestItemSizes::fixedHintStaysTheFirstLine() {
    QFETCH(int, box);
    QFETCH(QString, size);
    QFETCH(QString, expected);
    QCOMPARE(commands::checkBoxToolTip(box, size), expected);
}

QTEST_GUILESS_MAIN(TestItemSizes)
#include "test_item_sizes.moc"
