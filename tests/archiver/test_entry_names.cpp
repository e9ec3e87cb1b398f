// The archiver's name rules, which work on bytes without Qt, against what Qt answers for the
// same names: the lower case and the case folding of every character, and which bytes are UTF-8.
#include "archiver/EntryNames.h"

#include <QStringDecoder>
#include <QtTest>

namespace {

QByteArray bytesOf(const std::string& text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

std::string utf8Of(char32_t code) {
    return QString::fromUcs4(&code, 1).toStdString();
}

QByteArray sequence(std::initializer_list<int> values) {
    QByteArray bytes;
    for (int value : values)
        bytes.append(char(value));
    return bytes;
}

bool qtTakesAsUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

class TestEntryNames : public QObject {
    Q_OBJECT
  private slots:
    void everyCharacterLowersAsQtLowersIt();
    void everyCharacterFoldsAsQtFoldsIt();
    void namesOfOtherCodePagesKeepTheirBytes();
    void utf8IsWhatQtDecodes();
    void componentsAndRefusals_data();
    void componentsAndRefusals();
};

// For every character beyond ASCII, in a name `before` + it + `after`: what `ours` makes of the
// name's bytes is what `qt` makes of `expectedBefore` + it + `expectedAfter`. Returns how many
// characters it changed, so a check that the tables were used at all can follow.
template <typename Ours, typename Qt>
int compareEveryCharacter(const std::string& before, const std::string& after, const QString& expectedBefore,
                          const QString& expectedAfter, Ours ours, Qt qt) {
    int changed = 0;
    for (char32_t code = 0x80; code < 0x110000; ++code) {
        if (code >= 0xD800 && code < 0xE000)
            continue;
        const std::string character = utf8Of(code);
        const QByteArray expected =
            qt(expectedBefore + QString::fromStdString(character) + expectedAfter).toUtf8();
        const std::string result = ours(before + character + after);
        if (bytesOf(result) != expected) {
            qWarning("U+%04X: %s instead of %s", uint(code), bytesOf(result).toHex().constData(),
                     expected.toHex().constData());
            return -1;
        }
        changed += qt(QString::fromStdString(character)).toStdString() != character;
    }
    return changed;
}

// Extraction compares the names on disk in lower case: the bytes are what QString::toLower
// gives (İ lowers to i and a combining dot).
void TestEntryNames::everyCharacterLowersAsQtLowersIt() {
    const int changed = compareEveryCharacter(
        "Ab-", ".TXT", QStringLiteral("Ab-"), QStringLiteral(".TXT"),
        [](const std::string& name) { return archiver::foldedBytes(name); },
        [](const QString& name) { return name.toLower(); });
    QVERIFY(changed > 1000); // the tables were there
    QCOMPARE(archiver::foldedBytes("SYS/Bin/X.DLL"), std::string("sys/bin/x.dll"));
}

// The add command compares stored names case-folded: normalized, then as QString::toCaseFolded.
void TestEntryNames::everyCharacterFoldsAsQtFoldsIt() {
    const int changed = compareEveryCharacter(
        "\\Data\\A", "z.Rsc", QStringLiteral("data/A"), QStringLiteral("z.Rsc"),
        [](const std::string& name) { return archiver::foldedName(name); },
        [](const QString& name) { return name.toCaseFolded(); });
    QVERIFY(changed > 1000);
}

// A name that is not UTF-8 has only its ASCII letters folded, and is shown with \xNN.
void TestEntryNames::namesOfOtherCodePagesKeepTheirBytes() {
    const std::string shiftJis = "Dir/\x83\x5c\xC4.TXT";
    QCOMPARE(archiver::foldedBytes(shiftJis), std::string("dir/\x83\x5c\xC4.txt"));
    QCOMPARE(archiver::foldedName(shiftJis), std::string("dir/\x83\x5c\xC4.txt"));
    QCOMPARE(archiver::printableBytes(shiftJis), std::string("Dir/\\x83\\\\xc4.TXT"));
    QCOMPARE(archiver::printableBytes("tab\t\x7f\xff"), std::string("tab\\x09\x7f\\xff"));
    QCOMPARE(archiver::printableBytes("Äpfel/Справка"), std::string("Äpfel/Справка"));
}

// Every two- and three-byte sequence and the four-byte ones around the limits: valid exactly
// when Qt's decoder finds no error.
void TestEntryNames::utf8IsWhatQtDecodes() {
    int valid = 0;
    const auto check = [&](const QByteArray& bytes) {
        const bool ours = archiver::isUtf8(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        if (ours != qtTakesAsUtf8(bytes))
            QFAIL(qPrintable(QStringLiteral("%1: ours %2").arg(QString::fromLatin1(bytes.toHex())).arg(ours)));
        valid += ours;
    };
    for (int a = 0x80; a < 0x100; ++a) {
        check(sequence({a}));
        for (int b = 0; b < 0x100; ++b) {
            check(sequence({a, b}));
            if (a >= 0xE0)
                for (int c = 0x70; c < 0xD0; ++c)
                    check(sequence({a, b, c}));
            if (a >= 0xF0)
                for (int c : {0x7F, 0x80, 0xBF, 0xC0})
                    check(sequence({a, b, c, 0x80}));
        }
    }
    QVERIFY(valid > 60000);
}

void TestEntryNames::componentsAndRefusals_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("normalized");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("backslashes") << QByteArray("sys\\bin\\x.dll") << QByteArray("sys/bin/x.dll") << QString();
    QTest::newRow("doubled and dots") << QByteArray("sys//bin/./x.dll") << QByteArray("sys/bin/x.dll") << QString();
    QTest::newRow("Shift-JIS trail byte") << QByteArray("dir/\x83\x5c.txt") << QByteArray("dir/\x83\x5c.txt") << QString();
    QTest::newRow("UTF-8 keeps its backslash a separator")
        << QByteArray("d\xc3\xa4/a\\b") << QByteArray("d\xc3\xa4/a/b") << QString();
    QTest::newRow("absolute") << QByteArray("/etc/passwd") << QByteArray("etc/passwd") << "absolute name";
    QTest::newRow("drive letter") << QByteArray("c:x") << QByteArray("c:x") << "name with a drive letter";
    QTest::newRow("dot-dot") << QByteArray("a/../../b") << QByteArray("a/../../b") << "name with a \"..\" component";
    QTest::newRow("empty") << QByteArray("./") << QByteArray() << "empty name";
}

void TestEntryNames::componentsAndRefusals() {
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, normalized);
    QFETCH(QString, refusal);
    const std::string name = stored.toStdString();
    QCOMPARE(bytesOf(archiver::normalizedName(name)), normalized);
    const archiver::CheckedName checked = archiver::checkStoredName(name);
    QCOMPARE(QString::fromStdString(checked.refusal), refusal);
    QCOMPARE(checked.parts.empty(), !refusal.isEmpty());
}

QTEST_GUILESS_MAIN(TestEntryNames)
#include "test_entry_names.moc"
