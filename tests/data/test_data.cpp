// The data beside the program: the SISDel list files under the catalogue's names and in the
// format the reader expects, their agreement with the published ROM facts, and the
// demo-firmware generator that builds firmware from them.
#include "catalogue/Catalogue.h"
#include "lists/Collect.h"
#include "firmwaretree/Delete.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"
#include "support/TestKit.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

namespace {

// The folder comes from a string macro the build sets, glued on at compile time, so the tests read
// the lists of the source tree whatever the current folder is.
QString sisdel() {
    return QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/SISDel");
}

// "SISDel\Themes\Dark.txt" -> "Themes/Dark.txt"
QString relativeToSisdel(std::string_view fixedList) {
    // Cuts the first seven characters without looking at them, so every `fixedList` in the
    // catalogue has to begin with "SISDel\".
    return platform::toNative(platform::toQString(fixedList)).mid(QStringLiteral("SISDel/").size());
}

// Path of an item's language list below SISDel. Callers ask `hasLangList` first, as the path is
// built without any check that the item has such a list.
QString langListPath(const catalogue::CatalogueItem& item) {
    return QStringLiteral("lang/") + platform::toQString(item.langList) + QStringLiteral(".txt");
}

// Reads through the program's own line reader, so the tests see a list as the program does.
// README.md lies in the same folder and is read this way too.
QStringList listLines(const QString& relative) {
    return platform::readTextLines(sisdel() + QLatin1Char('/') + relative);
}

// Runs the generator and hands back exit code and output unjudged. Tests that expect a refusal, or
// want the standard output, call this directly; the others go through `generate`.
testkit::ProcessResult runGenerator(const QStringList& args) {
    QProcess process;
    return testkit::runProcess(process, QStringLiteral(MAKE_DEMO_FIRMWARE), args, 120000);
}

// Generates a firmware from the project's lists into `out`; fails the test on error.
bool generate(const QString& out, const QStringList& extra) {
    // The two required options come first and `extra` follows. The returned false becomes a test
    // failure only through the QVERIFY around each call, which would show no more than the
    // expression; hence the warning with the generator's error text.
    const testkit::ProcessResult result =
        runGenerator(QStringList{QStringLiteral("--lists"), sisdel(), QStringLiteral("--out"), out} + extra);
    if (result.exitCode != 0) {
        qWarning().noquote() << "generator failed:" << result.exitCode << result.err;
        return false;
    }
    return true;
}

// Joins without adding a separator because a list line begins with one: "/tmp/fw" and
// "\resource\avkon.r01" give "/tmp/fw/resource/avkon.r01". The spelling of the line is kept, so a
// lookup with the result does not ignore letter case by itself.
QString exactFile(const QString& firmware, const QString& line) {
    return firmware + platform::toNative(line);
}

// The codes the tests expect when the generator gets no --langs. They must stay equal to its own
// default. They are strings because they are appended to ".r" as they stand, leading zero
// included.
const QStringList kDefaultCodes = {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"),
                                   QStringLiteral("05"), QStringLiteral("13"), QStringLiteral("16"),
                                   QStringLiteral("29"), QStringLiteral("31")};

// Every firmware-relative path the lists of item `index` name for the given codes.
QStringList itemPaths(std::size_t index, const QStringList& codes) {
    const auto& item = catalogue::kCatalogue[index];
    // Fixed lines are taken as they are; each language line is repeated once per code with its
    // suffix added. With 10 fixed lines, 3 language lines and 8 codes the result has 10 + 3 * 8 =
    // 34 paths. An item without a language list ignores `codes`.
    QStringList paths = listLines(relativeToSisdel(item.fixedList));
    if (catalogue::hasLangList(item))
        for (const QString& code : codes)
            for (const QString& line : listLines(langListPath(item)))
                paths.append(line + QStringLiteral(".r") + code);
    return paths;
}

// One row of data/rom-facts/rom-files.tsv.
struct Fact {
    // The English name of the catalogue item, not the archive name that --items takes.
    QString item;
    // Firmware-relative, in the form of a list line; for the kind "lang" it carries no language
    // suffix, since it is compared with the bare lines of the language list.
    QString path;
    QString kind; // "fixed" or "lang"
};

// Reads the tab-separated facts. A row with fewer than three fields is passed over without a
// message, which also disposes of the empty piece after the final line feed.
QList<Fact> readFacts() {
    const QByteArray bytes =
        testkit::readFile(QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/rom-facts/rom-files.tsv"));
    QList<Fact> facts;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype n = 1; n < lines.size(); ++n) { // after the header
        // Trimming takes off a carriage return, but also trailing tabs: a row whose third column
        // is empty ends up with two fields and is dropped.
        const QStringList fields = QString::fromLatin1(lines.at(n)).trimmed().split(QLatin1Char('\t'));
        if (fields.size() >= 3)
            facts.append({fields.at(0), fields.at(1), fields.at(2)});
    }
    return facts;
}

// The rows of the README table under the heading `title`, cells trimmed and without backticks.
QList<QStringList> readmeTable(const QString& title) {
    const QStringList lines = listLines(QStringLiteral("README.md"));
    QList<QStringList> rows;
    // The whole line has to equal the heading. If it is not found the result is empty, the same as
    // for a table without rows, so callers that need rows must check for them.
    qsizetype at = lines.indexOf(QStringLiteral("## ") + title);
    if (at < 0)
        return rows;
    bool inTable = false;
    // The search ends at the next heading of the same level, so a section without a table cannot
    // pick up the table of the section after it.
    for (++at; at < lines.size() && !lines.at(at).startsWith(QLatin1String("## ")); ++at) {
        const QString& line = lines.at(at);
        // Text between the heading and the table is skipped; once the table has begun, the first
        // line without a leading bar ends it.
        if (!line.startsWith(QLatin1Char('|'))) {
            if (inTable)
                break;
            continue;
        }
        if (!inTable) { // the header, then the separator
            inTable = true;
            // Together with the loop's own step this passes two lines: with the header at 10, `at`
            // becomes 11 here and 12 in the loop, the first row of data.
            ++at;
            continue;
        }
        // Drops the outer bars, so "| a | b |" yields "a" and "b". The row has to end in a bar,
        // otherwise its last character is lost, and a bar inside a cell would split that cell in
        // two.
        QStringList cells = line.mid(1, line.size() - 2).split(QLatin1Char('|'));
        for (QString& cell : cells)
            cell = cell.trimmed().remove(QLatin1Char('`'));
        rows.append(cells);
    }
    return rows;
}

// The files the lists leave out because others share them, as the README names them:
// {kind, path} rows of the omissions, of the lines of another package and of the other shared
// files.
QList<QStringList> sharedFilesInReadme() {
    // Column 0 of these tables is left out and columns 1 and 2 are kept as kind and path. `value`
    // gives an empty string for a short row where `at` would stop the program.
    QList<QStringList> shared;
    for (const QString& title :
         {QStringLiteral("Deliberate omissions"), QStringLiteral("Lines of another package"),
          QStringLiteral("Shared files no published row names")})
        for (const QStringList& row : readmeTable(title))
            shared.append({row.value(1), row.value(2)});
    return shared;
}

// A selection in which every check box of the catalogue is ticked, and which nothing can change
// during a run because `setTicked` ignores its arguments. The collector and Delete therefore see
// the same choice.
class AllTicked : public catalogue::Selection {
  public:
    // A number that belongs to no catalogue item counts as not ticked.
    bool isTicked(int checkBox) const override { return catalogue::indexOfBox(checkBox).has_value(); }
    void setTicked(int, bool) override {}
};

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot of the same name
// ending in "_data". The first group only reads the files under data; the second runs the
// generator, each test or row in a temporary folder of its own, so the tests do not depend on
// their order.
class TestData : public QObject {
    Q_OBJECT

  private slots:
    void everyCatalogueListExistsUnderItsName();
    void listFileFormat_data();
    void listFileFormat();
    void lightAndDarkNameDifferentSkins();
    void publishedItemsFollowTheFacts_data();
    void publishedItemsFollowTheFacts();

    void firmwareHoldsEveryListedFile();
    void chosenItemsAndCodesOnly_data();
    void chosenItemsAndCodesOnly();
    void recasedNamesMatchIgnoringCase();
    void fillerNamesNoListedFile();
    void deleteOfEveryItemLeavesSharedFiles();
    void twoRunsWriteIdenticalTrees();
    void badInputIsRefused_data();
    void badInputIsRefused();
};

// Compares the names the catalogue implies with the names found on disk, in both directions: a
// missing list fails the first loop, a stray file the second.
void TestData::everyCatalogueListExistsUnderItsName() {
    // The README lies among the lists without being one, so it is expected from the start.
    QSet<QString> expected{QStringLiteral("README.md")};
    for (const auto& item : catalogue::kCatalogue) {
        expected.insert(relativeToSisdel(item.fixedList));
        if (catalogue::hasLangList(item))
            expected.insert(langListPath(item));
    }
    // One README, 46 fixed lists and 40 language lists make 87. As this is a set, two items that
    // led to the same file name would lower the count and fail here. Adding an item to the
    // catalogue means changing these numbers.
    QCOMPARE(expected.size(), 1 + 46 + 40);
    // The names must match exactly, blanks, plus signs and letter case included.
    const QStringList files = testkit::filesBelow(sisdel());
    // Names from a folder walk are compared, rather than files opened, because a file system that
    // ignores letter case would open a wrongly spelled name without complaint.
    const QSet<QString> present(files.cbegin(), files.cend());
    for (const QString& name : expected)
        QVERIFY2(present.contains(name), qPrintable(QStringLiteral("missing: ") + name));
    for (const QString& name : present)
        QVERIFY2(expected.contains(name), qPrintable(QStringLiteral("not a catalogue list: ") + name));
}

// One row per list file, tagged with its path below SISDel. The flag marks language lists, whose
// lines must not carry a suffix.
void TestData::listFileFormat_data() {
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("language");
    for (const auto& item : catalogue::kCatalogue) {
        const QString fixed = relativeToSisdel(item.fixedList);
        QTest::newRow(qPrintable(fixed)) << fixed << false;
        if (catalogue::hasLangList(item))
            QTest::newRow(qPrintable(langListPath(item))) << langListPath(item) << true;
    }
}

// Checks the raw bytes first, as a text reader could hide the line ends and marks that matter
// here, and compares with the program's reader only at the end.
void TestData::listFileFormat() {
    QFETCH(QString, relative);
    QFETCH(bool, language);
    const QByteArray bytes = testkit::readFile(sisdel() + QLatin1Char('/') + relative);
    QVERIFY(!bytes.isEmpty());
    // The ASCII check below would reject these bytes as well; testing for them first gives a
    // message that names the cause.
    QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF") && !bytes.startsWith("\xFF\xFE") &&
                 !bytes.startsWith("\xFE\xFF"),
             "byte-order mark");
    // The cast matters where `char` is signed: a byte from 0x80 up would be negative there and
    // pass the comparison.
    for (const char c : bytes)
        QVERIFY2(static_cast<unsigned char>(c) < 0x80, "not ASCII");
    QVERIFY2(bytes.endsWith("\r\n"), "the last line has no CR LF");
    QList<QByteArray> lines = bytes.split('\n');
    // Splitting "a\r\nb\r\n" gives "a\r", "b\r" and an empty piece, which would otherwise be
    // reported as a bad line. The check for a final CR LF above guarantees that the piece removed
    // is that one.
    lines.removeLast(); // after the final LF
    // Matches endings such as ".r01", ".R326" and ".rsc". A language line has ".r" and the code
    // added to it later, so a suffix in the list would end up doubled. Static, so that the pattern
    // is built once for all rows.
    static const QRegularExpression languageSuffix(QStringLiteral("\\.(r\\d+|rsc)$"),
                                                   QRegularExpression::CaseInsensitiveOption);
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray& raw = lines.at(n);
        const QString where = relative + QStringLiteral(", line ") + QString::number(n + 1);
        // The count rejects a stray carriage return in the middle of a line, which looking at the
        // end alone would miss.
        QVERIFY2(raw.endsWith('\r') && raw.count('\r') == 1,
                 qPrintable(where + QStringLiteral(": not CR LF")));
        const QString line = QString::fromLatin1(raw.chopped(1));
        QVERIFY2(!line.trimmed().isEmpty(), qPrintable(where + QStringLiteral(": blank")));
        QVERIFY2(line == line.trimmed(), qPrintable(where + QStringLiteral(": surrounding blanks")));
        QVERIFY2(line.startsWith(QLatin1Char('\\')),
                 qPrintable(where + QStringLiteral(": not firmware-relative")));
        // The leading backslash is cut off first because it would yield an empty first component.
        // A doubled backslash or one at the end of the line still yields an empty component and
        // fails.
        const QStringList parts = line.mid(1).split(QLatin1Char('\\'));
        QVERIFY2(!parts.contains(QStringLiteral("..")) && !parts.contains(QString()),
                 qPrintable(where + QStringLiteral(": '..' or empty component")));
        if (language)
            QVERIFY2(!languageSuffix.match(line).hasMatch(),
                     qPrintable(where + QStringLiteral(": names the file with its suffix")));
    }
    // The program's own reader sees the same lines.
    QCOMPARE(listLines(relative).size(), lines.size());
}

// No line may stand in both theme lists. One direction is enough, since a common line would be
// found from either side. Both lists must have lines, or the loop would pass without comparing
// anything.
void TestData::lightAndDarkNameDifferentSkins() {
    const QStringList light = listLines(QStringLiteral("Themes/Light.txt"));
    const QStringList dark = listLines(QStringLiteral("Themes/Dark.txt"));
    QVERIFY(!light.isEmpty() && !dark.isEmpty());
    for (const QString& line : light)
        QVERIFY2(!dark.contains(line, Qt::CaseInsensitive), qPrintable(line));
}

// The facts hold one row per file, so the set keeps the first sight of each item and gives it a
// single test row.
void TestData::publishedItemsFollowTheFacts_data() {
    QTest::addColumn<QString>("item");
    QSet<QString> items;
    for (const Fact& fact : readFacts())
        if (!items.contains(fact.item)) {
            items.insert(fact.item);
            QTest::newRow(qPrintable(fact.item)) << fact.item;
        }
}

// Every list line of a published item is a published file of that item and kind, or a
// deliberate addition; every published file is listed, or a deliberate omission that no list
// names. Letter case is ignored, as on the phone.
void TestData::publishedItemsFollowTheFacts() {
    QFETCH(QString, item);
    const auto* entry =
        std::find_if(catalogue::kCatalogue.begin(), catalogue::kCatalogue.end(), [&](const auto& candidate) {
            // Facts and README tables name items by their English name, so the catalogue is
            // searched by that. `entry` may be dereferenced only after the check below.
            return platform::toQString(candidate.englishName) == item;
        });
    QVERIFY2(entry != catalogue::kCatalogue.end(), "no catalogue item of this English name");
    QHash<QString, QSet<QString>> listed; // kind -> lower-case lines
    for (const QString& line : listLines(relativeToSisdel(entry->fixedList)))
        listed[QStringLiteral("fixed")].insert(line.toLower());
    if (catalogue::hasLangList(*entry))
        for (const QString& line : listLines(langListPath(*entry)))
            listed[QStringLiteral("lang")].insert(line.toLower());

    // Collects the rows of one README table that belong to this item, as keys of the same shape as
    // those built from the facts. Only the path is lowered; the kind has to be written "fixed" or
    // "lang" in both sources to match.
    auto readmeRows = [&](const QString& title) {
        QSet<QString> keys; // "kind path", lower case
        for (const QStringList& row : readmeTable(title))
            if (row.value(0) == item)
                keys.insert(row.value(1) + QLatin1Char(' ') + row.value(2).toLower());
        return keys;
    };
    const QSet<QString> omitted = readmeRows(QStringLiteral("Deliberate omissions"));
    const QSet<QString> added = readmeRows(QStringLiteral("Deliberate additions"));

    QSet<QString> published;
    for (const Fact& fact : readFacts()) {
        if (fact.item != item)
            continue;
        const QString key = fact.kind + QLatin1Char(' ') + fact.path.toLower();
        published.insert(key);
        // A kind other than the two filled in above yields an empty set, so such a fact is
        // reported as not listed.
        const bool inList = listed.value(fact.kind).contains(fact.path.toLower());
        if (omitted.contains(key))
            QVERIFY2(!inList, qPrintable(QStringLiteral("omitted, yet listed: ") + key));
        else
            QVERIFY2(inList, qPrintable(QStringLiteral("published, not listed: ") + key));
    }
    // The other direction: every line of the lists must be backed by a fact or by a row of the
    // additions table.
    for (const QString& kind : listed.keys())
        for (const QString& line : listed.value(kind)) {
            const QString key = kind + QLatin1Char(' ') + line;
            QVERIFY2(published.contains(key) || added.contains(key),
                     qPrintable(QStringLiteral("listed, neither published nor an addition: ") + key));
        }
    // Keeps the omissions table from going stale: a row whose path is misspelled, or is no longer
    // among the facts, would otherwise excuse nothing and go unnoticed.
    for (const QString& key : omitted)
        QVERIFY2(published.contains(key),
                 qPrintable(QStringLiteral("omission of no published file: ") + key));
}

// Generates with the default items and codes and looks for every path with exactly the spelling of
// the list.
void TestData::firmwareHoldsEveryListedFile() {
    QTemporaryDir scratch;
    // The blanks check that the output path survives as a single argument.
    const QString firmware = scratch.filePath(QStringLiteral("fw with blanks"));
    QVERIFY(generate(firmware, {QStringLiteral("--size-kib"), QStringLiteral("2")}));
    for (std::size_t i = 0; i < catalogue::kCatalogue.size(); ++i)
        for (const QString& path : itemPaths(i, kDefaultCodes))
            QVERIFY2(platform::existsAsFile(exactFile(firmware, path)), qPrintable(path));
    for (const QString& code : kDefaultCodes)
        QVERIFY(platform::existsAsFile(exactFile(firmware, QStringLiteral("\\resource\\avkon.r") + code)));
    // 04 is not among the default codes, so its absence shows that files are written for the
    // requested languages only.
    QVERIFY(!QFileInfo::exists(exactFile(firmware, QStringLiteral("\\resource\\avkon.r04"))));
    // The fixed folders that Delete removes, inside the one "resource" folder.
    for (const char* folder :
         {"\\data\\system\\quickoffice\\licenses\\AdobeIvalo",
          "\\data\\system\\quickoffice\\licenses\\Quickoffice62Pro", "\\private\\200002c3",
          "\\system\\data\\quickoffice", "\\resource\\xhtml", "\\resource\\applicationhelps"}) {
        // An empty folder is not enough: each must contain something, so that removing it later
        // takes files along.
        const QString native = exactFile(firmware, QString::fromLatin1(folder));
        QVERIFY2(platform::existsAsDirectory(native) && !QDir(native).isEmpty(), folder);
    }
    // Paths may be spelled with "\Resource" or "\resource"; they must end up in one folder, not in
    // two that differ only in case.
    QVERIFY(!QFileInfo::exists(firmware + QStringLiteral("/Resource")));
    // With --size-kib 2 every file has from 1024 to 2048 bytes, files named by no list included.
    for (const QString& file : testkit::filesBelow(firmware))
        QVERIFY2(QFileInfo(firmware + QLatin1Char('/') + file).size() >= 1024 &&
                     QFileInfo(firmware + QLatin1Char('/') + file).size() <= 2048,
                 qPrintable(file));
}

// Each row names items by archive name, the codes to pass, and which fixed folders must or must
// not appear. A folder group named in neither column is left unchecked, as `shared` is in the row
// with blanks and plus.
void TestData::chosenItemsAndCodesOnly_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("folders"); // fixed folders that must be there
    QTest::addColumn<QStringList>("absent");  // fixed folders that must not
    const QStringList adobe = {QStringLiteral("\\data\\system\\quickoffice\\licenses\\AdobeIvalo"),
                               QStringLiteral("\\data\\system\\quickoffice\\licenses\\AdobeTheodore"),
                               QStringLiteral("\\data\\system\\quickoffice\\licenses\\AdobeSaga")};
    const QStringList office = {QStringLiteral("\\data\\system\\quickoffice\\licenses\\Quickoffice62Pro"),
                                QStringLiteral("\\private\\200002c3")};
    // Expected both with the Adobe reader alone and with Quickoffice alone, hence a group of its
    // own.
    const QStringList shared = {QStringLiteral("\\system\\data\\quickoffice")};
    // Written with a capital R on purpose or not, this finds the folder because the test looks
    // folders up through the resolver.
    const QStringList help = {QStringLiteral("\\Resource\\xhtml"),
                              QStringLiteral("\\Resource\\applicationhelps")};
    QTest::newRow("calculator, 01 and 326")
        << QStringList{QStringLiteral("Calc")} << QStringList{QStringLiteral("01"), QStringLiteral("326")}
        << QStringList() << adobe + office + shared + help;
    QTest::newRow("names with blanks and plus")
        << QStringList{QStringLiteral("My Nokia"), QStringLiteral("TTS + Message Reader"),
                       QStringLiteral("share online_sbaeo")}
        << QStringList{QStringLiteral("16")} << QStringList() << adobe + office + help;
    QTest::newRow("adobe reader") << QStringList{QStringLiteral("adobereader")}
                                  << QStringList{QStringLiteral("05")} << adobe + shared << office + help;
    QTest::newRow("quick office and help")
        << QStringList{QStringLiteral("quickoffice"), QStringLiteral("help")}
        << QStringList{QStringLiteral("103")} << office + shared + help << adobe;
    QTest::newRow("themes and file browser")
        << QStringList{QStringLiteral("Light"), QStringLiteral("filebrowser")}
        << QStringList{QStringLiteral("01")} << QStringList() << adobe + office + shared + help;
    QTest::newRow("all codes") << QStringList{QStringLiteral("Calc")} << QStringList{QStringLiteral("all")}
                               << QStringList() << adobe;
}

void TestData::chosenItemsAndCodesOnly() {
    QFETCH(QStringList, items);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, absent);
    QStringList expectedCodes = codes;
    // "all" is what the generator is given, while the test needs the codes one by one: 01 to 09
    // are 9, 10 to 103 are 94, and the 7 listed singly make 110.
    if (codes == QStringList{QStringLiteral("all")}) {
        expectedCodes.clear();
        for (int i = 1; i <= 9; ++i)
            expectedCodes.append(QStringLiteral("0") + QString::number(i));
        for (int i = 10; i <= 103; ++i)
            expectedCodes.append(QString::number(i));
        expectedCodes += QStringLiteral("129 157 158 159 160 161 326").split(QLatin1Char(' '));
        QCOMPARE(expectedCodes.size(), 110);
    }
    QTemporaryDir scratch;
    const QString firmware = scratch.filePath(QStringLiteral("fw"));
    // Names and codes are passed as comma-separated lists, so blanks and plus signs may occur in a
    // name but a comma may not.
    QVERIFY(generate(firmware,
                     {QStringLiteral("--items"), items.join(QLatin1Char(',')), QStringLiteral("--langs"),
                      codes.join(QLatin1Char(',')), QStringLiteral("--filler"), QStringLiteral("20"),
                      QStringLiteral("--size-kib"), QStringLiteral("1")}));

    QSet<QString> expectedFiles;
    for (std::size_t i = 0; i < catalogue::kCatalogue.size(); ++i) {
        const bool chosen = items.contains(platform::toQString(catalogue::kCatalogue[i].archiveName));
        for (const QString& path : itemPaths(i, expectedCodes)) {
            // Works both ways: the paths of a chosen item must exist and those of any other item
            // must not. It follows that an item chosen in a row may share no listed path with one
            // that is not.
            QCOMPARE(platform::existsAsFile(exactFile(firmware, path)), chosen);
            if (chosen)
                expectedFiles.insert(path);
        }
    }
    // A misspelled item name in a row would match nothing in the catalogue; this stops the test
    // from passing on absences alone.
    QVERIFY(!expectedFiles.isEmpty());

    platform::PathResolver resolver;
    QStringList avkon;
    // Takes the code from each name, "resource/avkon.r326" giving "326". The file avkon.rsc begins
    // the same way but belongs to no language. Comparing as sets shows that no code is missing and
    // none was added.
    for (const QString& file : testkit::filesBelow(firmware))
        if (file.startsWith(QLatin1String("resource/avkon.r")) && file != QLatin1String("resource/avkon.rsc"))
            avkon.append(file.mid(QStringLiteral("resource/avkon.r").size()));
    QCOMPARE(QSet<QString>(avkon.cbegin(), avkon.cend()),
             QSet<QString>(expectedCodes.cbegin(), expectedCodes.cend()));
    // Folders are looked up through the resolver because letter case may differ; for the absent
    // ones an empty answer is required, so a differently spelled folder would be noticed too.
    for (const QString& folder : folders)
        QVERIFY2(resolver.isDirectory(firmware + platform::toNative(folder)), qPrintable(folder));
    for (const QString& folder : absent)
        QVERIFY2(resolver.resolve(firmware + platform::toNative(folder)).isEmpty(), qPrintable(folder));
}

// Changes the case of every third file name and checks that the resolver still finds each listed
// path, and that only the case differs.
void TestData::recasedNamesMatchIgnoringCase() {
    QTemporaryDir scratch;
    const QString firmware = scratch.filePath(QStringLiteral("fw"));
    QVERIFY(generate(firmware, {QStringLiteral("--recase-every"), QStringLiteral("3"),
                                QStringLiteral("--size-kib"), QStringLiteral("1")}));
    platform::PathResolver resolver;
    int listed = 0;
    // Compared with `listed` after the loop: with 900 listed paths, from 291 to 300 must have been
    // recased.
    int recased = 0;
    for (std::size_t i = 0; i < catalogue::kCatalogue.size(); ++i) {
        for (const QString& path : itemPaths(i, kDefaultCodes)) {
            ++listed;
            const QString wanted = exactFile(firmware, path);
            const QString actual = resolver.resolve(wanted);
            QVERIFY2(!actual.isEmpty() && platform::existsAsFile(actual), qPrintable(path));
            QCOMPARE(actual.compare(wanted, Qt::CaseInsensitive), 0);
            if (actual != wanted) {
                ++recased;
                // Only the file name changes; the folders keep the list's spelling.
                QCOMPARE(QFileInfo(actual).path(), QFileInfo(wanted).path());
            }
        }
    }
    // Every third file, less the few whose name has no letter to change.
    QVERIFY2(recased > listed / 3 - 10 && recased <= listed / 3,
             qPrintable(QStringLiteral("%1 of %2 recased").arg(recased).arg(listed)));
    // No folder holds two entries that differ only in letter case.
    QDirIterator it(firmware, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // The iterator returns only what lies below its start, so the firmware folder itself is added
    // by hand.
    QStringList folders{firmware};
    while (it.hasNext())
        folders.append(it.next());
    for (const QString& folder : folders) {
        // A fresh set for each folder, as equal names are a clash only within the same folder.
        QSet<QString> seen;
        for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            QVERIFY2(!seen.contains(name.toLower()), qPrintable(folder + QLatin1Char('/') + name));
            seen.insert(name.toLower());
        }
    }
}

// Builds two trees that differ only in the number of filler files, so whatever the second has in
// addition is filler.
void TestData::fillerNamesNoListedFile() {
    QTemporaryDir scratch;
    const QString bare = scratch.filePath(QStringLiteral("bare"));
    const QString filled = scratch.filePath(QStringLiteral("filled"));
    const QStringList common = {QStringLiteral("--size-kib"), QStringLiteral("0")};
    QVERIFY(generate(bare, common + QStringList{QStringLiteral("--filler"), QStringLiteral("0")}));
    QVERIFY(generate(filled, common + QStringList{QStringLiteral("--filler"), QStringLiteral("700")}));
    const QStringList bareFiles = testkit::filesBelow(bare);
    const QStringList filledFiles = testkit::filesBelow(filled);
    // Exactly 700 more files means that no filler name fell on an existing file or on another
    // filler.
    QCOMPARE(filledFiles.size(), bareFiles.size() + 700);
    // Brought into the form of the folder walk, without a leading separator, and lowered, because
    // a filler that differs from a listed path only in case would still be taken for it.
    QSet<QString> named;
    for (std::size_t i = 0; i < catalogue::kCatalogue.size(); ++i)
        for (const QString& path : itemPaths(i, kDefaultCodes))
            named.insert(platform::toNative(path).mid(1).toLower());
    // The avkon names are refused separately: such a filler would look like one more language, and
    // the tests that read codes from these names would go wrong.
    for (const QString& file : filledFiles)
        if (!bareFiles.contains(file))
            QVERIFY2(!named.contains(file.toLower()) && !file.contains(QLatin1String("avkon.r")),
                     qPrintable(file));
}

// Delete of every item, through the core's own walk and Delete, leaves the files that other
// applications share, while it does remove what the lists name.
void TestData::deleteOfEveryItemLeavesSharedFiles() {
    testkit::ScratchFolder scratch; // the current folder, holding SISDel
    // The catalogue's list paths begin with "SISDel\", so the name has to exist in the current
    // folder; a link makes the project's own lists appear there.
    QVERIFY(QFile::link(sisdel(), scratch.file(QStringLiteral("SISDel"))));
    const QString firmware = scratch.file(QStringLiteral("fw"));
    QVERIFY(generate(firmware, {QStringLiteral("--filler"), QStringLiteral("50"),
                                QStringLiteral("--size-kib"), QStringLiteral("0")}));
    QStringList shared;
    // A shared language file stands for one file per default code, so one "lang" row adds eight
    // paths; other rows add one.
    for (const QStringList& row : sharedFilesInReadme()) {
        if (row.at(0) == QLatin1String("lang"))
            for (const QString& code : kDefaultCodes)
                shared.append(exactFile(firmware, row.at(1) + QStringLiteral(".r") + code));
        else
            shared.append(exactFile(firmware, row.at(1)));
    }
    // Guards against a renamed README heading or a changed table, which would leave few or no
    // paths and make the checks below meaningless.
    QVERIFY(shared.size() > 30);
    // Existence is shown before the deletion, so that finding the files afterwards proves they
    // were spared.
    for (const QString& path : shared)
        QVERIFY2(platform::existsAsFile(path), qPrintable(QStringLiteral("not written: ") + path));

    AllTicked all;
    // The collector writes into this list through the pointer it is given, so the list is declared
    // first and outlives it.
    QStringList rows;
    lists::Collector collector(firmware, lists::listTargets(&rows));
    collector.CollectSelected(all, lists::cmList);
    // A collection that found next to nothing would let the check for leftovers pass without
    // testing much.
    QVERIFY(rows.size() > 500);
    const firmwaretree::DeleteReport report = firmwaretree::DeleteListed(rows, firmware, all);
    QVERIFY2(report.clean(), qPrintable(report.notDeleted.join(QLatin1Char('\n'))));
    for (const QString& path : shared)
        QVERIFY2(platform::existsAsFile(path), qPrintable(QStringLiteral("deleted: ") + path));
    // The rows are already full paths, so no firmware prefix is added here, only the separators
    // are converted.
    for (const QString& row : rows)
        QVERIFY2(!QFileInfo::exists(platform::toNative(row)), qPrintable(QStringLiteral("left: ") + row));
}

// Runs the generator twice with the same options and compares the trees name by name and byte by
// byte, so nothing in the output may depend on time, chance or the output folder.
void TestData::twoRunsWriteIdenticalTrees() {
    QTemporaryDir scratch;
    // No --size-kib here: the bounds of 1024 bytes and 16 KiB below therefore test the default
    // size.
    const QStringList options = {QStringLiteral("--langs"),        QStringLiteral("01,16"),
                                 QStringLiteral("--recase-every"), QStringLiteral("4"),
                                 QStringLiteral("--filler"),       QStringLiteral("100")};
    const QString first = scratch.filePath(QStringLiteral("one"));
    const QString second = scratch.filePath(QStringLiteral("two"));
    QVERIFY(generate(first, options));
    QVERIFY(QDir().mkdir(second)); // an empty folder may be named as the output
    QVERIFY(generate(second, options));
    const QStringList files = testkit::filesBelow(first);
    QCOMPARE(testkit::filesBelow(second), files);
    qint64 total = 0;
    for (const QString& file : files) {
        const QByteArray bytes = testkit::readFile(first + QLatin1Char('/') + file);
        QVERIFY2(bytes.size() >= 1024 && bytes.size() <= 16 * 1024, qPrintable(file));
        QVERIFY2(bytes == testkit::readFile(second + QLatin1Char('/') + file), qPrintable(file));
        total += bytes.size();
    }
    // Contents differ from file to file (derived from the path).
    QVERIFY(testkit::readFile(first + QStringLiteral("/resource/avkon.r01")) !=
            testkit::readFile(first + QStringLiteral("/resource/avkon.r16")));
    // The one-line summary counts what was written.
    const QString third = scratch.filePath(QStringLiteral("three"));
    // Goes round `generate`, which drops the standard output, as the summary line is what is
    // wanted. The third tree must have the same file count and byte total as the first, because
    // the options are equal.
    const testkit::ProcessResult result = runGenerator(
        QStringList{QStringLiteral("--lists"), sisdel(), QStringLiteral("--out"), third} + options);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out.count(QLatin1Char('\n')), 1);
    QVERIFY2(result.out.contains(QString::number(files.size()) + QStringLiteral(" files, ") +
                                 QString::number(total) + QStringLiteral(" bytes")),
             qPrintable(result.out));
}

// Each row changes one thing in an otherwise valid call and names a piece of the error text that
// must point to it.
void TestData::badInputIsRefused_data() {
    QTest::addColumn<QStringList>("args"); // {lists} and {out} are replaced
    QTest::addColumn<QString>("calcList"); // contents of a scratch Calc.txt, or none
    QTest::addColumn<QString>("message");  // part of the error text
    // Placeholders, because the scratch folder does not exist yet when the rows are built; the
    // test puts in the real paths.
    const QString lists = QStringLiteral("{lists}");
    const QString out = QStringLiteral("{out}");
    const QStringList base = {QStringLiteral("--lists"), lists,
                              QStringLiteral("--out"),   out,
                              QStringLiteral("--items"), QStringLiteral("Calc")};
    const QString good = QStringLiteral("\\sys\\bin\\calcsoft.exe\r\n");
    QTest::newRow("unknown item") << QStringList{QStringLiteral("--lists"), lists,
                                                 QStringLiteral("--out"),   out,
                                                 QStringLiteral("--items"), QStringLiteral("Calc,Solitaire")}
                                  << good << QStringLiteral("\"Solitaire\"");
    // Codes are file suffixes, not numbers, so "1" is not accepted for "01".
    QTest::newRow("code without its zero")
        << base + QStringList{QStringLiteral("--langs"), QStringLiteral("1")} << good
        << QStringLiteral("\"1\"");
    QTest::newRow("count that is no number")
        << base + QStringList{QStringLiteral("--filler"), QStringLiteral("many")} << good
        << QStringLiteral("--filler");
    QTest::newRow("missing out") << QStringList{QStringLiteral("--lists"), lists} << good
                                 << QStringLiteral("--out");
    QTest::newRow("unknown option") << base + QStringList{QStringLiteral("--fast")} << good
                                    << QStringLiteral("--fast");
    // A null string, not an empty one: the test then writes no Calc.txt at all.
    QTest::newRow("missing list file") << base << QString() << QStringLiteral("Calc.txt");
    // The valid line comes first, so the message has to give the right line number, 2, and not
    // merely the file.
    QTest::newRow("dot-dot line") << base << good + QStringLiteral("\\resource\\..\\..\\etc\\passwd\r\n")
                                  << QStringLiteral("Calc.txt, line 2");
    QTest::newRow("lists folder missing")
        << QStringList{QStringLiteral("--lists"), QStringLiteral("{lists}/nowhere"), QStringLiteral("--out"),
                       out}
        << good << QStringLiteral("nowhere");
    // Names the lists folder itself as the output. It already holds files, so this also shows that
    // the generator does not write over its input.
    QTest::newRow("output not empty") << QStringList{QStringLiteral("--lists"), lists,
                                                     QStringLiteral("--out"),   QStringLiteral("{lists}"),
                                                     QStringLiteral("--items"), QStringLiteral("Calc")}
                                      << good << QStringLiteral("not empty");
}

// Runs the generator on a small SISDel folder of its own and requires an error exit, a fitting
// message and an unchanged scratch folder.
void TestData::badInputIsRefused() {
    QFETCH(QStringList, args);
    QFETCH(QString, calcList);
    QFETCH(QString, message);
    QTemporaryDir scratch;
    const QString lists = scratch.filePath(QStringLiteral("SISDel"));
    const QString out = scratch.filePath(QStringLiteral("fw"));
    QVERIFY(QDir().mkpath(lists + QStringLiteral("/lang")));
    if (!calcList.isNull()) {
        testkit::writeFile(lists, QStringLiteral("Calc.txt"), calcList.toLatin1());
        testkit::writeFile(lists, QStringLiteral("lang/Calc.txt"), "\\resource\\apps\\calcsoft\r\n");
    }
    // Taken after the lists are written and before the run, so any difference at the end is the
    // generator's doing.
    const QStringList before = testkit::filesBelow(scratch.path());
    for (QString& arg : args)
        arg.replace(QStringLiteral("{lists}"), lists).replace(QStringLiteral("{out}"), out);
    const testkit::ProcessResult result = runGenerator(args);
    // Strictly greater than zero, so neither success nor a negative code passes as a refusal.
    QVERIFY2(result.exitCode > 0, qPrintable(result.err));
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    // Nothing half-written: no output folder, no staging folder, the lists untouched.
    QVERIFY(!QFileInfo::exists(out));
    // Hidden entries are included, so a leftover staging folder whose name begins with a dot would
    // show up as well.
    QCOMPARE(QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("SISDel")});
    QCOMPARE(testkit::filesBelow(scratch.path()), before);
}

// The guiless form sets up a core application without a window system, which is all these tests
// need. The moc file is included below because the class with Q_OBJECT is defined in a source
// file, not in a header.
QTEST_GUILESS_MAIN(TestData)
#include "test_data.moc"
