// List files and their expansion: line rules and marks, language codes, the entry form of
// each mode, the catalogue walk, bad lines, and the presence test of one list.
#include "catalogue/Catalogue.h"
#include "lists/Collect.h"
#include "lists/PresenceScan.h"
#include "platform/FileError.h"
#include "platform/Strings.h"
#include "support/TestKit.h"

#include <QDir>
#include <QSet>
#include <QtTest>
#include <optional>

using lists::CollectMode;
using lists::Collector;

namespace {

// Check boxes held in memory: a box is ticked while its number is in the set. A set keeps no order
// of insertion, so the order of results in these tests comes from the catalogue walk and not from
// the order of ticking. Tests either fill the set directly or go through setTicked, as
// SetAllChecks can.
struct FakeSelection : catalogue::Selection {
    QSet<int> ticked;
    bool isTicked(int checkBox) const override { return ticked.contains(checkBox); }
    void setTicked(int checkBox, bool on) override {
        if (on)
            ticked.insert(checkBox);
        else
            ticked.remove(checkBox);
    }
};

// Encodes text as UTF-16 with its byte order mark, splitting each unit by hand so the result does
// not depend on the byte order of the machine. The letter a (0x0061) becomes 00 61 in big endian
// and 61 00 in little endian.
QByteArray utf16(const QString& text, bool bigEndian) {
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? hi : lo);
        bytes.append(bigEndian ? lo : hi);
    }
    return bytes;
}

// The firmware folder inside the scratch folder, carrying the given avkon resources.
QString makeFirmware(const testkit::ScratchFolder& scratch, const QStringList& avkonNames = {}) {
    // The resource folder is made even without names, so the returned firmware folder always has
    // it.
    QDir().mkpath(scratch.file("fw/resource"));
    // A name may hold a slash: "avkon.r05/inner" puts a file inside a folder called avkon.r05,
    // which a test uses to offer a folder where a resource file is looked for.
    for (const QString& name : avkonNames)
        testkit::writeFile(scratch.path(), "fw/resource/" + name);
    return scratch.file("fw");
}

} // namespace

// Follows list files from raw bytes to entries. The tests write lists below a scratch folder, let
// a Collector or ListPresent read them by relative names such as SISDel\x.txt, and compare the
// string lists that come out. The Collector writes through pointers to lists the test owns, so
// those must outlive it. Language entries also depend on the avkon resources that makeFirmware
// puts in the firmware folder. Failures arrive as platform::FileError, and the tests then check
// what had already been collected.
class TestLists : public QObject {
    Q_OBJECT
  private slots:
    void langCodeTable();
    void lineRules_data();
    void lineRules();
    void entryFormOfEachMode_data();
    void entryFormOfEachMode();
    void languageExpansion_data();
    void languageExpansion();
    void noCarriedCodeLeavesLanguageListUnopened();
    void carriedCodeWithMissingLanguageListFails();
    void walkTakesTheCataloguePairings_data();
    void walkTakesTheCataloguePairings();
    void walkInCatalogueOrder();
    void backupArchivesItemByItem();
    void lineLeavingTheFolderStopsTheCommand_data();
    void lineLeavingTheFolderStopsTheCommand();
    void harmlessDotsAreKept();
    void openedListRow_data();
    void openedListRow();
    void missingListStopsTheWalk();
    void listPresent_data();
    void listPresent();
};

// The table's order matters as well as its content, since language entries come out in table
// order.
void TestLists::langCodeTable() {
    const auto& codes = lists::LangCodes();
    QCOMPARE(codes.size(), std::size_t(110));
    QCOMPARE(codes[0], QStringLiteral("01"));
    QCOMPARE(codes[8], QStringLiteral("09"));
    // One-digit codes are padded to two digits, so the tenth code is the first without a leading
    // zero.
    QCOMPARE(codes[9], QStringLiteral("10"));
    // Index 102 holds 103, the last code before the numbering jumps. Seven more follow at indexes
    // 103 to 109, which makes the 110 checked above.
    QCOMPARE(codes[102], QStringLiteral("103"));
    const QStringList tail{"129", "157", "158", "159", "160", "161", "326"};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(codes[std::size_t(103 + i)], tail.at(i));
    // The set drops repeats, so an unchanged size proves that no code occurs twice; a repeated
    // code would list the same files twice.
    QSet<QString> distinct(codes.begin(), codes.end());
    QCOMPARE(distinct.size(), 110);
}

void TestLists::lineRules_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");
    const QStringList abc{"\\a.dll", "\\b.dll", "\\c.dll"};
    QTest::newRow("CR LF, final break") << QByteArray("\\a.dll\r\n\\b.dll\r\n\\c.dll\r\n") << abc;
    QTest::newRow("lone LF") << QByteArray("\\a.dll\n\\b.dll\n\\c.dll\n") << abc;
    QTest::newRow("lone CR") << QByteArray("\\a.dll\r\\b.dll\r\\c.dll\r") << abc;
    // Mixes two kinds of line break in one file and leaves the last line open; that line must
    // still count.
    QTest::newRow("no final break") << QByteArray("\\a.dll\r\n\\b.dll\n\\c.dll") << abc;
    // The mark has to go before the lines are read, or it would become part of the first entry. In
    // the literal, the backslash after \xBF also ends the hex escape; a letter from a to f there
    // would be taken into it.
    QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF\\a.dll\r\n\\b.dll\r\n\\c.dll") << abc;
    QTest::newRow("UTF-16 LE mark") << utf16("\\a.dll\r\n\\b.dll\r\n\\c.dll\r\n", false) << abc;
    QTest::newRow("UTF-16 BE mark") << utf16("\\a.dll\r\n\\b.dll\r\n\\c.dll\r\n", true) << abc;
    QTest::newRow("UTF-8 without mark, non-ASCII")
        << QString("\\resource\\Справка.r01\r\n").toUtf8() << QStringList{QString("\\resource\\Справка.r01")};
    QTest::newRow("empty file") << QByteArray() << QStringList();
    // A line of spaces alone counts as blank, like an empty one.
    QTest::newRow("blank lines skipped")
        << QByteArray("\r\n\\a.dll\r\n\r\n   \r\n\\b.dll\r\n\\c.dll\r\n\r\n") << abc;
    // Entries are later joined directly to the firmware folder, so each must begin with a
    // separator.
    QTest::newRow("missing leading separator added")
        << QByteArray("a.dll\r\nsys\\bin\\b.dll\r\n") << QStringList{"\\a.dll", "\\sys\\bin\\b.dll"};
    // Blanks are not trimmed from a line that has other content, because they may belong to the
    // file name.
    QTest::newRow("blanks inside and at the end kept")
        << QByteArray("\\My Nokia\\x.dll \r\n") << QStringList{"\\My Nokia\\x.dll "};
}

void TestLists::lineRules() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    testkit::ScratchFolder scratch;
    testkit::writeFile(scratch.path(), "SISDel\\x.txt", bytes);
    // An entry already in the target shows that reading a list appends and does not clear.
    QStringList memo3{"\\earlier"};
    // The firmware folder can stay empty because backup entries are relative and never joined to
    // it.
    Collector collector(QString(), lists::memoTargets(&memo3));
    collector.AddListFile("SISDel\\x.txt", lists::cmBackup);
    QCOMPARE(memo3, QStringList{"\\earlier"} + entries);
}

void TestLists::entryFormOfEachMode_data() {
    // The mode travels as an int, since the enumeration is not registered here as a type for test
    // data; the test casts it back.
    QTest::addColumn<int>("mode");
    QTest::newRow("cmMeasure") << int(lists::cmMeasure);
    QTest::newRow("cmList") << int(lists::cmList);
    QTest::newRow("cmBackup") << int(lists::cmBackup);
}

void TestLists::entryFormOfEachMode() {
    QFETCH(int, mode);
    testkit::ScratchFolder scratch;
    const QString fw = makeFirmware(scratch, {"avkon.r01"});
    testkit::writeFile(scratch.path(), "SISDel\\app.txt", "\\sys\\bin\\app.exe\r\n");
    testkit::writeFile(scratch.path(), "SISDel\\lang\\app.txt", "\\resource\\apps\\app\r\n");
    QStringList memo3, listBox1;
    // Both targets are connected, so an entry that lands in the wrong one is noticed and not
    // silently dropped.
    lists::CollectTargets both;
    both.memo3 = &memo3;
    both.listBox1 = &listBox1;
    Collector collector(fw, both);
    collector.AddListFile("SISDel\\app.txt", CollectMode(mode));
    // Takes a bare name where AddListFile takes a path: "app" leads to SISDel\lang\app.txt. Its
    // line \resource\apps\app has no extension; the code of the avkon.r01 found in the firmware
    // folder supplies ".r01".
    collector.AddLangFiles("app", CollectMode(mode));

    const QStringList relative{"\\sys\\bin\\app.exe", "\\resource\\apps\\app.r01"};
    // Full entries are the firmware folder plus the line with its backslashes turned into slashes.
    const QStringList full{fw + "/sys/bin/app.exe", fw + "/resource/apps/app.r01"};
    // Backup puts relative entries with backslashes into memo3, the list mode puts full paths into
    // listBox1, and the measure mode puts full paths into memo3. The other target must stay empty
    // in each case.
    if (mode == lists::cmBackup) {
        QCOMPARE(memo3, relative);
        QVERIFY(listBox1.isEmpty());
    } else if (mode == lists::cmList) {
        QCOMPARE(listBox1, full);
        QVERIFY(memo3.isEmpty());
    } else {
        QCOMPARE(memo3, full);
        QVERIFY(listBox1.isEmpty());
    }
}

void TestLists::languageExpansion_data() {
    QTest::addColumn<QStringList>("resourceFiles");
    QTest::addColumn<QStringList>("codes");
    // The files are given out of order on purpose; the codes must come back in table order.
    QTest::newRow("01 and 16") << QStringList{"avkon.r16", "avkon.r01"} << QStringList{"01", "16"};
    QTest::newRow("only 103") << QStringList{"avkon.r103"} << QStringList{"103"};
    QTest::newRow("326 comes last") << QStringList{"avkon.r326", "avkon.r161", "avkon.r02"}
                                    << QStringList{"02", "161", "326"};
    // The ending must match a table code exactly. "1" and "001" are not the table's "01", and
    // "1000" must not pass for a code it merely begins with.
    QTest::newRow("avkon.r1 matches nothing")
        << QStringList{"avkon.r1", "avkon.r001", "avkon.r1000"} << QStringList();
    // File names are matched without regard to case, while the entries built from them use a
    // lower-case ".r".
    QTest::newRow("other case of the name")
        << QStringList{"AVKON.R01", "Avkon.r57"} << QStringList{"01", "57"};
    // Here avkon.r05 exists only as a folder, so code 05 is not carried.
    QTest::newRow("a folder is no file") << QStringList{"avkon.r05/inner"} << QStringList();
}

void TestLists::languageExpansion() {
    QFETCH(QStringList, resourceFiles);
    QFETCH(QStringList, codes);
    testkit::ScratchFolder scratch;
    const QString fw = makeFirmware(scratch, resourceFiles);
    testkit::writeFile(scratch.path(), "SISDel\\lang\\two.txt",
                       "\\resource\\apps\\one\r\n\\resource\\two\r\n");
    QStringList listBox1;
    Collector collector(fw, lists::listTargets(&listBox1));
    collector.AddLangFiles("two", lists::cmList);

    // Grouped by code in table order, file order within a code.
    QStringList expected;
    // For codes 01 and 16 this gives one.r01, two.r01, one.r16, two.r16: the outer order is the
    // code, the inner one the line.
    for (const QString& code : codes)
        expected << fw + "/resource/apps/one.r" + code << fw + "/resource/two.r" + code;
    QCOMPARE(listBox1, expected);
}

void TestLists::noCarriedCodeLeavesLanguageListUnopened() {
    testkit::ScratchFolder scratch;
    // Neither file counts: "1" is no table code, and euser.r01 has a valid code under a name other
    // than avkon.
    const QString fw = makeFirmware(scratch, {"avkon.r1", "euser.r01"});
    testkit::writeFile(scratch.path(), "SISDel\\app.txt", "\\sys\\bin\\app.exe\r\n");
    // SISDel\lang\app.txt does not exist: opening it would throw.
    QStringList memo3;
    QStringList archived;
    // The archive callback sees memo3 as it stands at the call and clears it itself. Its record
    // shows both how often it was called and with which entries.
    Collector collector(fw, lists::memoTargets(&memo3, [&](const QString& name) {
                            archived << name + ":" + memo3.join(',');
                            memo3.clear();
                        }));
    collector.AddListFile("SISDel\\app.txt", lists::cmBackup);
    collector.AddLangFiles("app", lists::cmBackup);
    // The fixed-list entries are still archived.
    QCOMPARE(archived, QStringList{"app:\\sys\\bin\\app.exe"});
}

void TestLists::carriedCodeWithMissingLanguageListFails() {
    testkit::ScratchFolder scratch;
    const QString fw = makeFirmware(scratch, {"avkon.r01"});
    // The entry put in beforehand shows whether a failed call disturbs what was collected earlier.
    QStringList memo3{"kept"};
    bool archived = false;
    Collector collector(fw, lists::memoTargets(&memo3, [&](const QString&) { archived = true; }));
    try {
        collector.AddLangFiles("app", lists::cmBackup);
        // Reached only if nothing was thrown. QFAIL records the failure and leaves the test.
        QFAIL("a missing language list was not reported");
    } catch (const platform::FileError& e) {
        // The error names the full path on disk with slashes, not the relative name with
        // backslashes used in the lists.
        QCOMPARE(e.file(), scratch.file("SISDel/lang/app.txt"));
    }
    // The failure must come before the archive step, or a backup lacking its language files would
    // be written.
    QVERIFY(!archived);
    QCOMPARE(memo3, QStringList{"kept"});
}

void TestLists::walkTakesTheCataloguePairings_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QStringList>("names");
    // The Light box takes the Dark list and the other way round; the list entries name the
    // archive name of the item whose list file holds them.
    QTest::newRow("Light") << 24 << QStringList{"Dark"};
    QTest::newRow("Dark") << 27 << QStringList{"Light"};
    QTest::newRow("White") << 28 << QStringList{"White"};
    QTest::newRow("FileBrowser") << 2 << QStringList{"filebrowser"};
    // Boxes that stand for an option or for selecting everything have no list of their own, so
    // ticking them alone collects nothing.
    QTest::newRow("option box alone") << 38 << QStringList();
    QTest::newRow("select-all box alone") << 29 << QStringList();
}

void TestLists::walkTakesTheCataloguePairings() {
    QFETCH(int, box);
    QFETCH(QStringList, names);
    testkit::ScratchFolder scratch;
    // The themes' lists are written under the other theme's name, so a swap shows.
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue) {
        QString name = platform::toQString(item.archiveName);
        // For the item with archive name Light, the list gets the line \themes\Dark.mbm, so
        // ticking box 24 must yield the firmware path ending in Dark.mbm. All other items keep
        // their own name.
        if (name == "Light" || name == "Dark")
            name = name == "Light" ? "Dark" : "Light";
        testkit::writeFile(scratch.path(), platform::toQString(item.fixedList),
                           ("\\themes\\" + name + ".mbm").toUtf8());
    }
    // A carried code, and no language list anywhere: items without one must not open any.
    const QString fw = makeFirmware(scratch, {"avkon.r01"});
    FakeSelection selection;
    selection.ticked.insert(box);
    QStringList listBox1;
    // A temporary Collector is enough, because the results live in listBox1 and not in the object.
    Collector(fw, lists::listTargets(&listBox1)).CollectSelected(selection, lists::cmList);
    QStringList expected;
    for (const QString& name : names)
        expected << fw + "/themes/" + name + ".mbm";
    QCOMPARE(listBox1, expected);
}

void TestLists::walkInCatalogueOrder() {
    testkit::ScratchFolder scratch;
    testkit::writeCatalogueLists(scratch.path(), testkit::ListNaming::ByArchiveName);
    const QString fw = makeFirmware(scratch, {"avkon.r01", "avkon.r02"});
    FakeSelection selection;
    // Ticks through the Selection interface, the way the program's own select-all works on any
    // implementation.
    catalogue::SetAllChecks(selection, true);
    QStringList memo3;
    Collector(fw, lists::memoTargets(&memo3)).CollectSelected(selection, lists::cmMeasure);

    QStringList expected;
    // The expectation is built from the same table the walk uses: per item first the two fixed
    // entries, then one language entry per carried code.
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue) {
        const QString name = platform::toQString(item.archiveName);
        expected << fw + "/sys/bin/" + name + ".exe" << fw + "/resource/apps/" + name + ".mif";
        // Items without a language list get no .r01 or .r02 entries, even though the firmware
        // carries both codes.
        if (catalogue::hasLangList(item))
            expected << fw + "/resource/apps/" + name + ".r01" << fw + "/resource/apps/" + name + ".r02";
    }
    QCOMPARE(memo3, expected);
    // The loop above would follow any reordering of the table, so these two literal names pin its
    // first and last item.
    QCOMPARE(memo3.first(), fw + "/sys/bin/settingwizard.exe");
    QCOMPARE(memo3.last(), fw + "/resource/apps/Blue.mif");
}

void TestLists::backupArchivesItemByItem() {
    testkit::ScratchFolder scratch;
    testkit::writeCatalogueLists(scratch.path(), testkit::ListNaming::ByArchiveName);
    const QString fw = makeFirmware(scratch, {"avkon.r01"});
    FakeSelection selection;
    // The expected order is 2, 1, 24: the walk follows the catalogue table, not the box numbers.
    selection.ticked = {1, 2, 24}; // ZIP Manager, FileBrowser, Light
    QStringList memo3;
    QStringList archives;
    // Clearing memo3 after each archive is what keeps items apart; without it the second archive
    // would repeat the first one's entries.
    Collector collector(fw, lists::memoTargets(&memo3, [&](const QString& name) {
                            archives << name + ": " + memo3.join(' ');
                            memo3.clear();
                        }));
    collector.CollectSelected(selection, lists::cmBackup);
    // The Light item has no language list, so its archive ends after the two fixed entries
    // although the firmware carries code 01.
    QCOMPARE(archives, (QStringList{
                           "filebrowser: \\sys\\bin\\filebrowser.exe \\resource\\apps\\filebrowser.mif",
                           "zip_manager: \\sys\\bin\\zip_manager.exe \\resource\\apps\\zip_manager.mif "
                           "\\resource\\apps\\zip_manager.r01",
                           "Light: \\sys\\bin\\Light.exe \\resource\\apps\\Light.mif",
                       }));
    // Nothing is left because every item, the last included, was handed to the callback, which
    // cleared the list.
    QVERIFY(memo3.isEmpty());
}

// A component that is exactly two dots is refused wherever it stands and with either separator.
// The path is not resolved first: \sys\.. would end in the firmware folder itself and is still
// refused.
void TestLists::lineLeavingTheFolderStopsTheCommand_data() {
    QTest::addColumn<QByteArray>("badLine");
    QTest::newRow("inside") << QByteArray("\\sys\\..\\..\\etc\\passwd");
    QTest::newRow("leading") << QByteArray("..\\outside.dll");
    QTest::newRow("after separator") << QByteArray("\\..\\outside.dll");
    QTest::newRow("last component") << QByteArray("\\sys\\..");
    QTest::newRow("slashes") << QByteArray("/sys/../../x");
}

void TestLists::lineLeavingTheFolderStopsTheCommand() {
    QFETCH(QByteArray, badLine);
    testkit::ScratchFolder scratch;
    testkit::writeCatalogueLists(scratch.path(), testkit::ListNaming::ByArchiveName);
    // Line 3 of the second ticked item's list, after a blank line.
    testkit::writeFile(scratch.path(), "SISDel\\musicshop.txt",
                       "\\sys\\bin\\ok.exe\r\n\r\n" + badLine + "\r\n");
    // Without avkon resources no language list is opened, so the bad line is the only possible
    // cause of the error.
    const QString fw = makeFirmware(scratch);
    FakeSelection selection;
    // The bad list belongs to the middle of three items, so the test sees what happens before and
    // after it.
    selection.ticked = {4, 5, 6}; // Podcasting, Ovi Music, Drawing
    QStringList listBox1;
    try {
        Collector(fw, lists::listTargets(&listBox1)).CollectSelected(selection, lists::cmList);
        QFAIL("the bad line was accepted");
    } catch (const platform::FileError& e) {
        QCOMPARE(e.file(), scratch.file("SISDel/musicshop.txt"));
        QVERIFY2(e.message().contains("Line 3"), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QString::fromUtf8(badLine)), qPrintable(e.message()));
    }
    // The item before stays listed; nothing of the bad list nor of later items.
    QCOMPARE(listBox1, (QStringList{fw + "/sys/bin/podcasting.exe", fw + "/resource/apps/podcasting.mif"}));

    // The presence scan reads the same list and stops there too.
    QStringList memo1;
    // The resolver belongs to the caller and is passed in.
    platform::PathResolver resolver;
    QVERIFY_THROWS_EXCEPTION(platform::FileError,
                             lists::ListPresent("SISDel\\musicshop.txt", fw, resolver, memo1));
    QVERIFY(memo1.isEmpty());
}

// Only a whole component of two dots is refused. Names such as a..b, e.. and three dots are
// ordinary, and a single dot stays in the place; all of them come out unchanged, without
// normalising.
void TestLists::harmlessDotsAreKept() {
    testkit::ScratchFolder scratch;
    testkit::writeFile(scratch.path(), "SISDel\\x.txt", "\\a..b\\c.dll\r\n\\...\\d\r\n\\.\\e..\r\n");
    QStringList memo3;
    Collector(QString(), lists::memoTargets(&memo3)).AddListFile("SISDel\\x.txt", lists::cmBackup);
    QCOMPARE(memo3, (QStringList{"\\a..b\\c.dll", "\\...\\d", "\\.\\e.."}));
}

// Decides whether a line from a saved list is already a full path. If it starts with the folder,
// ignoring case, and a separator follows, it is kept with slashes for the remaining separators;
// otherwise it is taken as relative and joined to the folder.
void TestLists::openedListRow_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("row");
    QTest::newRow("relative line") << "/data/fw"
                                   << "\\sys\\bin\\demo.exe"
                                   << "/data/fw/sys/bin/demo.exe";
    QTest::newRow("relative, no separator") << "/data/fw"
                                            << "sys\\x.dll"
                                            << "/data/fw/sys/x.dll";
    QTest::newRow("saved full path") << "/data/fw"
                                     << "/data/fw/sys/bin/demo.exe"
                                     << "/data/fw/sys/bin/demo.exe";
    // The comparison ignores case, but the row keeps the spelling of the line, not that of the
    // folder.
    QTest::newRow("other letter case") << "/data/fw"
                                       << "/DATA/Fw/sys/x.dll"
                                       << "/DATA/Fw/sys/x.dll";
    // Ignoring case has to work beyond ASCII, so a comparison of bytes would not do.
    QTest::newRow("non-ASCII, other case") << "/home/Юзер/fw"
                                           << "/home/юзер/FW/x"
                                           << "/home/юзер/FW/x";
    // This line matches only after its backslashes are read as separators.
    QTest::newRow("backslashes") << "/data/fw"
                                 << "\\data\\fw\\sys\\x.dll"
                                 << "/data/fw/sys/x.dll";
    // A backslash in the folder is part of its name, not a separator.
    QTest::newRow("folder with a backslash in its name") << "C:\\fw"
                                                         << "C:\\fw\\sys\\bin\\demo.exe"
                                                         << "C:\\fw/sys/bin/demo.exe";
    // With slashes the start differs from the folder's name, so the line counts as relative and
    // the folder is put in front of it.
    QTest::newRow("other folder than the one with a backslash") << "C:\\fw"
                                                                << "C:/fw/sys/bin/demo.exe"
                                                                << "C:\\fw/C:/fw/sys/bin/demo.exe";
    // The folder keeps its own trailing slash, and the line's second slash is the separator that
    // must follow it.
    QTest::newRow("folder with trailing separator") << "/data/fw/"
                                                    << "/data/fw//sys/x"
                                                    << "/data/fw//sys/x";
    // The text after /data/fw is a 2 and not a separator, so this is a different folder and the
    // line is treated as relative.
    QTest::newRow("sibling with the same start") << "/data/fw"
                                                 << "/data/fw2/x.dll"
                                                 << "/data/fw/data/fw2/x.dll";
    // Nothing follows the folder's name, so the line does not count as a path inside it and is
    // joined like any relative one.
    QTest::newRow("the folder itself") << "/data/fw"
                                       << "/data/fw"
                                       << "/data/fw/data/fw";
    // An empty folder must not match every line as a prefix; the line just gets its leading
    // separator.
    QTest::newRow("empty folder") << ""
                                  << "x.dll"
                                  << "/x.dll";
}

void TestLists::openedListRow() {
    QFETCH(QString, folder);
    QFETCH(QString, line);
    QFETCH(QString, row);
    QCOMPARE(lists::openedListRow(folder, line), row);
}

void TestLists::missingListStopsTheWalk() {
    testkit::ScratchFolder scratch;
    testkit::writeCatalogueLists(scratch.path(), testkit::ListNaming::ByArchiveName);
    // Removes the list of the second item in walk order, so one item is complete before the
    // failure and one is still to come.
    QFile::remove(scratch.file("SISDel/zip_manager.txt"));
    const QString fw = makeFirmware(scratch);
    FakeSelection selection;
    // The walk takes FileBrowser first and ZIP Manager second, as the backup test shows.
    selection.ticked = {2, 1, 11}; // FileBrowser, ZIP Manager, Search
    QStringList memo3;
    try {
        Collector(fw, lists::memoTargets(&memo3)).CollectSelected(selection, lists::cmMeasure);
        QFAIL("a missing list was not reported");
    } catch (const platform::FileError& e) {
        QCOMPARE(e.file(), scratch.file("SISDel/zip_manager.txt"));
        QVERIFY(!e.reason().isEmpty());
    }
    // What the first item added stays, and the walk does not skip the missing list to go on with
    // Search.
    QCOMPARE(memo3, (QStringList{fw + "/sys/bin/filebrowser.exe", fw + "/resource/apps/filebrowser.mif"}));
}

void TestLists::listPresent_data() {
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QStringList>("firmwareFiles");
    QTest::addColumn<QStringList>("firmwareFolders");
    QTest::addColumn<bool>("present");
    const QByteArray list("\\sys\\bin\\a.exe\r\n\\resource\\apps\\a.mif\r\n\\private\\1000\r\n");
    QTest::newRow("first line") << list << QStringList{"sys/bin/a.exe"} << QStringList() << true;
    // One existing file is enough, whichever line names it.
    QTest::newRow("only a later line") << list << QStringList{"resource/apps/a.mif"} << QStringList() << true;
    QTest::newRow("other letter case") << list << QStringList{"Resource/APPS/A.MIF"} << QStringList() << true;
    QTest::newRow("nothing") << list << QStringList{"sys/bin/b.exe"} << QStringList() << false;
    // All three paths exist here, but as folders, and only files make a list present.
    QTest::newRow("folders do not count")
        << list << QStringList() << QStringList{"sys/bin/a.exe", "resource/apps/a.mif", "private/1000"}
        << false;
    // A list without entries names nothing that could exist, so the answer is no.
    QTest::newRow("empty list") << QByteArray() << QStringList{"sys/bin/a.exe"} << QStringList() << false;
    // The firmware folder is empty here. Joined without a separator, the line would name
    // fwsys/bin/a.exe, which the test does create beside that folder.
    QTest::newRow("line without separator, sibling folder only")
        << QByteArray("sys\\bin\\a.exe") << QStringList() << QStringList() << false;
    QTest::newRow("line without separator, inside")
        << QByteArray("sys\\bin\\a.exe") << QStringList{"sys/bin/a.exe"} << QStringList() << true;
    // A blank line must be skipped and not looked up as the firmware folder itself.
    QTest::newRow("blank lines only")
        << QByteArray("\r\n\r\n") << QStringList{"sys/bin/a.exe"} << QStringList() << false;
}

void TestLists::listPresent() {
    QFETCH(QByteArray, list);
    QFETCH(QStringList, firmwareFiles);
    QFETCH(QStringList, firmwareFolders);
    QFETCH(bool, present);
    testkit::ScratchFolder scratch;
    testkit::writeFile(scratch.path(), "SISDel\\a.txt", list);
    // A file beside the firmware folder with a name that would match a line without separator.
    testkit::writeFile(scratch.path(), "fwsys/bin/a.exe");
    for (const QString& file : firmwareFiles)
        testkit::writeFile(scratch.path(), "fw/" + file);
    for (const QString& folder : firmwareFolders)
        QDir().mkpath(scratch.file("fw/" + folder));
    // The leftover entry shows that memo1 is only working space: it must end up empty whether or
    // not the list is present.
    QStringList memo1{"left over"};
    // A new resolver for each row, so nothing it may have learned about another row's folders can
    // affect the result.
    platform::PathResolver resolver;
    QCOMPARE(lists::ListPresent("SISDel\\a.txt", scratch.file("fw"), resolver, memo1), present);
    QVERIFY(memo1.isEmpty());
}

// No GUI application is needed, as the targets are plain string lists and the check boxes a set in
// memory.
QTEST_GUILESS_MAIN(TestLists)
#include "test_lists.moc"
