// Private-profile INI files, the interface-text tables and the language files we ship.
#include "platform/FileError.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "support/TestKit.h"
#include "texts/LanguageFile.h"
#include "texts/TextTables.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <QtTest>

using platform::IniFile;
using testkit::readFile;
using testkit::writeFile;

namespace {

// One key written at once, as the settings writer does it: read, set, save whole.
void writeKey(const QString& path, const QString& section, const QString& key, const QString& value) {
    // The constructor reads what is already there, and save writes the whole file again, so keys
    // that are not set here survive. Tests of refused values and failed writes wrap this call as a
    // whole, so it does not matter to them which of the three steps throws.
    platform::IniFile file(path);
    file.setString(section, key, value);
    file.save();
}

// The encoder is made without the flag for a byte-order mark and emits only the text, so the mark
// is put in front by hand. The reader needs it to recognise UTF-16, as the unmarked file in
// readsUtf16AndEightBitFiles shows.
QByteArray utf16le(const QString& text) {
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE", 2) + QByteArray(encoder.encode(text));
}

// The receiver of a row as a readable name, so the table can be checked against a plain list.
QString receiverName(const texts::TextRow& row) {
    static const char* const interfaceNames[] = {
        "MsgNoPath",          "MsgPackageNotFound",   "MsgDone",        "MsgListEmpty",
        "MsgDeleteSetWiz",    "MsgDeleteBrowser",     "LblWillBeFreed", "MsgSpecifyDirectory",
        "MsgFirmwareMissing", "MsgFirmwareNotFolder", "HintItemFiles",  "HintItemOneFile",
        "MsgLogNotWritten",   "MsgProtectedFiles",    "MsgProtectedNeededBy", "MsgAndMore",
        "MsgProtectedQuestion", "MsgProtectedKept",   "BtnKeepProtected", "BtnDeleteProtected",
        "BtnCancel",          "HintProtected"};
    switch (row.receiver) {
    case texts::Receiver::CheckBoxCaption:
        return QStringLiteral("CheckBox%1").arg(row.number);
    case texts::Receiver::ButtonCaption:
        return QStringLiteral("Button%1").arg(row.number);
    case texts::Receiver::LabelCaption:
        return QStringLiteral("Label%1").arg(row.number);
    case texts::Receiver::SpeedButtonHint:
        return QStringLiteral("SpeedButton%1 hint").arg(row.number);
    case texts::Receiver::InterfaceText:
        return QLatin1String(interfaceNames[row.number]);
    case texts::Receiver::DialogLabelCaption:
        return QStringLiteral("Form2.Label1");
    case texts::Receiver::DialogCaption:
        return QStringLiteral("Form2 caption");
    }
    return {};
}

// One row of a text table as plain strings. The receiver is spelled the way receiverName builds
// it, so a caption and a hint of controls with the same number stay distinct, as do the rows of
// the main window and of the dialog.
struct ExpectedRow {
    const char* section;
    const char* key;
    const char* defaultText;
    const char* receiver;
};

// The texts of the main window in reading order, written out in full.
const ExpectedRow kExpectedMainRows[] = {
    {"AppCheck", "Drawing", "Drawing", "CheckBox6"},
    {"AppCheck", "FileBrowser", "FileBrowser", "CheckBox2"},
    {"AppCheck", "ZIP Manager", "ZIP Manager", "CheckBox1"},
    {"AppCheck", "Quick Office", "Quick Office", "CheckBox8"},
    {"AppCheck", "Adobe Reader", "Adobe Reader", "CheckBox7"},
    {"AppCheck", "Welcome", "Welcome", "CheckBox26"},
    {"AppCheck", "My Nokia", "My Nokia", "CheckBox16"},
    {"AppCheck", "About", "About", "CheckBox13"},
    {"AppCheck", "Ovi Contacts", "Ovi Contacts", "CheckBox39"},
    {"AppCheck", "Phone switch", "Phone switch", "CheckBox42"},
    {"AppCheck", "Speed dial", "Speed dial", "CheckBox49"},
    {"AppCheck", "Settings wizard", "Settings wizard", "CheckBox3"},
    {"AppCheck", "Operator menu", "Operator menu", "CheckBox25"},
    {"AppCheck", "Voice commands", "Voice commands", "CheckBox20"},
    {"AppCheck", "Message reader", "Message reader", "CheckBox19"},
    {"AppCheck", "Active notes", "Active notes", "CheckBox18"},
    {"AppCheck", "Notes", "Notes", "CheckBox15"},
    {"AppCheck", "Nokia Browser", "Nokia Browser", "CheckBox36"},
    {"AppCheck", "Calculator", "Calculator", "CheckBox34"},
    {"AppCheck", "Accessory setup", "Accessory setup", "CheckBox41"},
    {"AppCheck", "Online Support", "Online Support", "CheckBox43"},
    {"AppCheck", "OVI Maps", "OVI Maps", "CheckBox9"},
    {"AppCheck", "version 3.06", "version 3.06", "CheckBox38"},
    {"AppCheck", "Ovi Music", "Ovi Music", "CheckBox5"},
    {"AppCheck", "Ovi Sync", "Ovi Sync", "CheckBox21"},
    {"AppCheck", "Ovi store", "Ovi store", "CheckBox12"},
    {"AppCheck", "Share Online", "Share Online", "CheckBox22"},
    {"AppCheck", "Image Editor", "Image Editor", "CheckBox45"},
    {"AppCheck", "Voice recorder", "Voice recorder", "CheckBox35"},
    {"AppCheck", "Slide to Unlock", "Slide to Unlock", "CheckBox40"},
    {"AppCheck", "Conversation", "Conversation", "CheckBox48"},
    {"AppCheck", "Converter", "Converter", "CheckBox23"},
    {"AppCheck", "Radio", "Radio", "CheckBox32"},
    {"AppCheck", "Dictionary", "Dictionary", "CheckBox33"},
    {"AppCheck", "Chat", "Chat", "CheckBox14"},
    {"AppCheck", "Search", "Search", "CheckBox11"},
    {"AppCheck", "Help", "Help", "CheckBox17"},
    {"AppCheck", "E-Mail", "E-Mail", "CheckBox37"},
    {"AppCheck", "Podcasting", "Podcasting", "CheckBox4"},
    {"AppCheck", "Image print", "Image print", "CheckBox44"},
    {"AppCheck", "Video Call", "Video Call", "CheckBox46"},
    {"AppCheck", "Light", "Light", "CheckBox24"},
    {"AppCheck", "Dark", "Dark", "CheckBox27"},
    {"AppCheck", "White", "White", "CheckBox28"},
    {"AppCheck", "Pink", "Pink", "CheckBox10"},
    {"AppCheck", "Blue", "Blue", "CheckBox50"},
    {"AppCheck", "SW update", "SW update", "CheckBox30"},
    {"AppCheck", "Select All", "Select All", "CheckBox29"},
    {"Btn", "Calculate", "Calculate", "Button2"},
    {"Btn", "Return", "Return", "Button1"},
    {"Btn", "Backup", "Backup", "Button4"},
    {"Lbl", "How many free places?", "How many free places?", "Label6"},
    {"Lbl", "Application Backup", "Application Backup", "Label7"},
    {"Lbl", "Files to delete", "Files to delete:", "Label3"},
    {"Lbl", "Path to the firmware", "Path to the firmware:", "Label1"},
    {"Lbl", "Themes", "Themes", "Label2"},
    {"Lbl", "Will be freed", "Will be freed:", "Label4"},
    {"Lbl", "Language", "Language", "Label8"},
    {"Hint", "Open", "Open", "SpeedButton2 hint"},
    {"Hint", "Save", "Save", "SpeedButton1 hint"},
    {"Hint", "Clear", "Clear", "SpeedButton3 hint"},
    {"Hint", "Add", "Add", "SpeedButton5 hint"},
    {"Hint", "Delete", "Delete", "SpeedButton4 hint"},
    {"Msg", "Msg_Do_not_enter_the_path", "Do not enter the path to the firmware!", "MsgNoPath"},
    {"Msg", "Msg_Package_not_found", "Package for the recovery can not be found!", "MsgPackageNotFound"},
    {"Msg", "Msg_Done", "Done!", "MsgDone"},
    {"Msg", "Msg_List_empty", "List to remove empty!", "MsgListEmpty"},
    {"Msg", "Msg_delete_Set_wiz",
     "When you delete a \"Settings wizard\" will not tune e-mail. Still add to the list?", "MsgDeleteSetWiz"},
    {"Msg", "Msg_delete_Nokia_Browser",
     "When you delete a \"Nokia Browser\" will not work \"OVI Maps\" and \"E-Mail\". Still add to the list?",
     "MsgDeleteBrowser"},
    {"Lbl", "Will be freed", "Will be freed:", "LblWillBeFreed"},
    {"Msg", "Msg_Firmware_missing", "The firmware folder \"%1\" does not exist.", "MsgFirmwareMissing"},
    {"Msg", "Msg_Firmware_not_folder", "The firmware folder \"%1\" is not a folder.", "MsgFirmwareNotFolder"},
    {"Hint", "Item size", "%1 files, %2 MB", "HintItemFiles"},
    {"Hint", "Item size one file", "%1 file, %2 MB", "HintItemOneFile"},
    {"Msg", "Msg_Log_not_written", "This command could not be recorded in the log:", "MsgLogNotWritten"},
    {"Msg", "Msg_Protected_files", "Other programs need these listed files and do not start without them:",
     "MsgProtectedFiles"},
    {"Msg", "Msg_Protected_needed_by", "needed by %1", "MsgProtectedNeededBy"},
    {"Msg", "Msg_And_more", "and %1 more", "MsgAndMore"},
    {"Msg", "Msg_Protected_question", "Keep them and delete the rest of the list?", "MsgProtectedQuestion"},
    {"Msg", "Msg_Protected_kept", "%1 listed files that other programs need were kept.", "MsgProtectedKept"},
    {"Btn", "Keep protected", "Keep them, delete the rest", "BtnKeepProtected"},
    {"Btn", "Delete protected", "Delete them too", "BtnDeleteProtected"},
    {"Btn", "Cancel", "Cancel", "BtnCancel"},
    {"Hint", "Protected line",
     "Needed by %1: they do not start without this file. Delete keeps it unless you choose otherwise.",
     "HintProtected"},
};

// The texts of the path dialog, in table order. Order matters to callers too: readPathDialogTexts
// returns its texts by position, so MsgSpecifyDirectory is the text at index 2.
const ExpectedRow kExpectedDialogRows[] = {
    {"Lbl", "Enter the path to the firmware", "Enter the path to the firmware", "Form2.Label1"},
    {"Lbl", "Enter the path", "Enter the path", "Form2 caption"},
    {"Msg", "Specify_the_directory", "Specify the directory with the unpacked firmware",
     "MsgSpecifyDirectory"},
};

// Keeps one text per row, in table order and with duplicates, so an index into the result is also
// the row's index in the table. The loader test relies on this when it replaces single defaults by
// position.
QStringList defaultsOf(std::span<const texts::TextRow> rows) {
    QStringList result;
    for (const texts::TextRow& row : rows)
        result.append(platform::toQString(row.defaultText));
    return result;
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a test once per row of the _data
// slot that bears its name. Tests that write files make their own QTemporaryDir, so no test
// depends on what another left behind. The first group covers the INI reader and writer, the
// second the text tables and language files built on them.
class TestTexts : public QObject {
    Q_OBJECT
  private slots:
    void readsWithWindowsRules_data();
    void readsWithWindowsRules();
    void readsWholeNumbers_data();
    void readsWholeNumbers();
    void readsMissingFileAsDefaults();
    void readsUtf16AndEightBitFiles();
    void writeReplacesInPlaceKeepingEverythingElse();
    void writeAddsKeyAtEndOfItsSection_data();
    void writeAddsKeyAtEndOfItsSection();
    void writeCreatesMissingSectionAndFile();
    void writeKeepsUtf16AndLineBreaks_data();
    void writeKeepsUtf16AndLineBreaks();
    void writtenValuesReadBackExactly_data();
    void writtenValuesReadBackExactly();
    void refusesValuesThatCannotReadBack();
    void writeFailureNamesFileAndLeavesNothing();

    void tablesMatchTheDesign();
    void languageFileFollowsSelection();
    void loaderReadsFullPartialAndMissingFiles();
    void shippedLanguageFilesHoldEveryKey_data();
    void shippedLanguageFilesHoldEveryKey();
};

// Each row gives the whole file, the section and key asked for, and the text that must come back.
// Where "<default>" is expected the key must count as absent, which is a different result from an
// empty value.
void TestTexts::readsWithWindowsRules_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // the default is "<default>"

    QTest::newRow("plain") << "[S]\nKey=Value\n"
                           << "S"
                           << "Key"
                           << "Value";
    // Both the section and the key differ in case between file and query, so a reader that folds
    // only one of them fails here.
    QTest::newRow("names ignore letter case") << "[rsw-CONFIG]\nfw_path=x\n"
                                              << "RSW-config"
                                              << "FW_Path"
                                              << "x";
    // Blanks and tabs go at both ends of the key and of the value, but the two blanks between a
    // and b stay as they are.
    QTest::newRow("blanks around value dropped") << "[S]\n  Key  =  \t a  b \t \n"
                                                 << "S"
                                                 << "Key"
                                                 << "a  b";
    // Two steps in a fixed order: the blanks outside the quotes are trimmed first, then the pair
    // of quotes is removed. Trimming again afterwards would lose the blanks the quotes were there
    // to protect.
    QTest::newRow("double quotes removed") << "[S]\nKey= \"  a b \" \n"
                                           << "S"
                                           << "Key"
                                           << "  a b ";
    QTest::newRow("single quotes removed") << "[S]\nKey='x'\n"
                                           << "S"
                                           << "Key"
                                           << "x";
    // Quotes are removed only when the first and the last character are the same quote. Here the
    // value starts with a double quote and ends with a single one, so both stay.
    QTest::newRow("mismatched quotes kept") << "[S]\nKey=\"x'\n"
                                            << "S"
                                            << "Key"
                                            << "\"x'";
    // One quote is both the first and the last character of its value, so a pair needs at least
    // two characters. Without that rule this value would be cut to nothing.
    QTest::newRow("lone quote kept") << "[S]\nKey=\"\n"
                                     << "S"
                                     << "Key"
                                     << "\"";
    QTest::newRow("inner quotes kept") << "[S]\nKey=a \"b\" c\n"
                                       << "S"
                                       << "Key"
                                       << "a \"b\" c";
    QTest::newRow("empty value is empty, not the default") << "[S]\nKey=\n"
                                                           << "S"
                                                           << "Key"
                                                           << "";
    QTest::newRow("empty quoted value") << "[S]\nKey=\"\"\n"
                                        << "S"
                                        << "Key"
                                        << "";
    // Only the first equals sign separates key from value; later ones belong to the value.
    QTest::newRow("equals sign inside value") << "[S]\nKey=a=b\n"
                                              << "S"
                                              << "Key"
                                              << "a=b";
    QTest::newRow("key with blanks and question mark") << "[Lbl]\nHow many free places? = X\n"
                                                       << "lbl"
                                                       << "how many FREE places?"
                                                       << "X";
    QTest::newRow("missing key") << "[S]\nOther=1\n"
                                 << "S"
                                 << "Key"
                                 << "<default>";
    QTest::newRow("missing section") << "[T]\nKey=1\n"
                                     << "S"
                                     << "Key"
                                     << "<default>";
    QTest::newRow("key of another section") << "[A]\nKey=1\n[S]\nOther=2\n"
                                            << "S"
                                            << "Key"
                                            << "<default>";
    // A line above the first header belongs to no section, so a later [S] does not claim it.
    QTest::newRow("key before any section") << "Key=1\n[S]\n"
                                            << "S"
                                            << "Key"
                                            << "<default>";
    QTest::newRow("comment is no key") << "[S]\n; Key=1\n"
                                       << "S"
                                       << "Key"
                                       << "<default>";
    // KEY counts as the same key as Key, so this is a true duplicate, and the reader stops at the
    // first match.
    QTest::newRow("first of two equal keys") << "[S]\nKey=1\nKEY=2\n"
                                             << "S"
                                             << "Key"
                                             << "1";
    // The first [S] lacks the key, so the search must go on to the second one, spelled [s]. It
    // must also skip the Key=0 in between, which belongs to [T]. Writing differs: a new key goes
    // into the first section of the name.
    QTest::newRow("later section of the same name") << "[S]\nA=1\n[T]\nKey=0\n[s]\nKey=2\n"
                                                    << "S"
                                                    << "Key"
                                                    << "2";
    QTest::newRow("blanks inside brackets") << "  [ S ]  \nKey=v\n"
                                            << "S"
                                            << "Key"
                                            << "v";
    // A header may be indented and its name padded; both kinds of blanks are dropped before the
    // names are compared.
    QTest::newRow("lone CR line breaks") << "[S]\rA=1\rKey=v\r"
                                         << "S"
                                         << "Key"
                                         << "v";
    QTest::newRow("CR LF line breaks") << "[S]\r\nKey=v\r\n"
                                       << "S"
                                       << "Key"
                                       << "v";
    // The longest value the reader returns is 2047 characters, so 953 of the 3000 are dropped
    // without an error. The writer refuses longer values for this reason.
    QTest::newRow("cut at 2047 characters")
        << QString("[S]\nKey=" + QString(3000, QLatin1Char('x')) + "\n") << "S"
        << "Key" << QString(2047, QLatin1Char('x'));
    // The raw value is 2052 characters: 2050 times y and two quotes. Cutting first would leave an
    // opening quote without its partner, and the result would be that quote and 2046 times y
    // instead of 2047.
    QTest::newRow("quotes removed before the cut")
        << QString("[S]\nKey=\"" + QString(2050, QLatin1Char('y')) + "\"\n") << "S"
        << "Key" << QString(2047, QLatin1Char('y'));
}

void TestTexts::readsWithWindowsRules() {
    QFETCH(QString, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    writeFile(dir.path(), QStringLiteral("a.ini"), content.toUtf8());
    const IniFile ini(dir.filePath(QStringLiteral("a.ini")));
    QCOMPARE(ini.readString(section, key, QStringLiteral("<default>")), expected);
}

void TestTexts::readsWholeNumbers_data() {
    QTest::addColumn<QString>("line"); // empty: no such key
    QTest::addColumn<int>("expected"); // the default is 7
    QTest::addColumn<bool>("asBoolWithDefaultFalse");

    // The last column is the result of readBool with a false default: any number other than zero
    // is true, and text that is no number falls back to false.
    QTest::newRow("2") << "N=2" << 2 << true;
    QTest::newRow("0") << "N=0" << 0 << false;
    QTest::newRow("-1") << "N=-1" << -1 << true;
    QTest::newRow("+5") << "N=+5" << 5 << true;
    QTest::newRow("blanks and quotes") << "N= \"3\" " << 3 << true;
    // Reading stops at the first character that is not a digit, so 12abc is 12. A text must begin
    // with a number, after an optional sign, to count at all; the next two rows have none and give
    // the default.
    QTest::newRow("leading digits count") << "N=12abc" << 12 << true;
    QTest::newRow("word gives the default") << "N=word" << 7 << false;
    QTest::newRow("sign alone gives the default") << "N=-" << 7 << false;
    QTest::newRow("empty gives the default") << "N=" << 7 << false;
    QTest::newRow("missing gives the default") << "" << 7 << false;
    // The number does not fit an int. It must stop at the largest int rather than wrap round,
    // which could give a negative number or even zero and so turn the boolean false.
    QTest::newRow("too large is clamped") << "N=99999999999999" << std::numeric_limits<int>::max() << true;
}

void TestTexts::readsWholeNumbers() {
    QFETCH(QString, line);
    QFETCH(int, expected);
    QFETCH(bool, asBoolWithDefaultFalse);
    QTemporaryDir dir;
    // An empty line leaves the section with no key at all, which is how the "missing" row differs
    // from the "empty" row with its bare N=.
    writeFile(dir.path(), QStringLiteral("a.ini"), QString("[S]\n" + line + "\n").toUtf8());
    const IniFile ini(dir.filePath(QStringLiteral("a.ini")));
    // The names are asked for in lower case here and in upper case below, so the number readers
    // are held to the same case rule as readString. The default of 7 is nonzero and appears in no
    // row as a written number, so falling back cannot be mistaken for reading.
    QCOMPARE(ini.readInteger(QStringLiteral("s"), QStringLiteral("n"), 7), expected);
    QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("N"), false), asBoolWithDefaultFalse);
    // With a true default only a number that is zero gives false.
    QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("N"), true), expected != 0);
}

// Constructing an IniFile on a path that cannot be read must not throw; every later read then
// gives its default. The program can therefore start without a settings or language file.
void TestTexts::readsMissingFileAsDefaults() {
    QTemporaryDir dir;
    const IniFile missing(dir.filePath(QStringLiteral("none.ini")));
    QCOMPARE(missing.readString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")),
             QStringLiteral("d"));
    QCOMPARE(missing.readBool(QStringLiteral("S"), QStringLiteral("K"), true), true);
    // A folder in the file's place reads as a missing file.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.ini")));
    const IniFile folder(dir.filePath(QStringLiteral("folder.ini")));
    QCOMPARE(folder.readInteger(QStringLiteral("S"), QStringLiteral("K"), 4), 4);
}

void TestTexts::readsUtf16AndEightBitFiles() {
    QTemporaryDir dir;
    const QString content = QStringLiteral("; 注释\r\n[AppCheck]\r\nRadio = 收音机 \r\nChat=\"聊天\"\r\n");
    writeFile(dir.path(), QStringLiteral("wide.lng"), utf16le(content));
    writeFile(dir.path(), QStringLiteral("narrow.lng"), content.toUtf8()); // the system code page here
    // Both files hold the same text, so the encoding is the only difference and the same values
    // must come back. The blanks after the first value and the quotes round the second show that
    // the usual trimming also works on decoded wide text.
    for (const char* name : {"wide.lng", "narrow.lng"}) {
        const IniFile ini(dir.filePath(QLatin1String(name)));
        QCOMPARE(ini.readString(QStringLiteral("appcheck"), QStringLiteral("radio"), {}),
                 QStringLiteral("收音机"));
        QCOMPARE(ini.readString(QStringLiteral("AppCheck"), QStringLiteral("Chat"), {}),
                 QStringLiteral("聊天"));
    }
    // Without the mark, UTF-16 text is not guessed: its bytes are 8-bit text with no keys.
    QStringEncoder encoder(QStringConverter::Utf16LE);
    // In these bytes every ASCII letter is followed by a zero byte, so [AppCheck] read as 8-bit
    // text is not the header asked for, and the default is returned.
    writeFile(dir.path(), QStringLiteral("nomark.lng"), encoder.encode(content));
    const IniFile noMark(dir.filePath(QStringLiteral("nomark.lng")));
    QCOMPARE(noMark.readString(QStringLiteral("AppCheck"), QStringLiteral("Radio"), QStringLiteral("d")),
             QStringLiteral("d"));
}

void TestTexts::writeReplacesInPlaceKeepingEverythingElse() {
    QTemporaryDir dir;
    // The same key also stands under [Other], in the very spelling that is asked for, so a writer
    // that ignores sections would change the wrong line. The comment, the blank line and the stray
    // line without an equals sign must all come through untouched.
    const QByteArray before = "; settings\r\n[Other]\r\nFW_Path=keep\r\n\r\n[RSW-config]\r\n; the folder\r\n"
                              "fw_PATH = old value \r\nLang=en\r\nstray line\r\n[Last]\r\nx=1\r\n";
    writeFile(dir.path(), QStringLiteral("config.ini"), before);
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    writeKey(path, QStringLiteral("rsw-CONFIG"), QStringLiteral("FW_Path"), QStringLiteral("/fw"));
    QByteArray expected = before;
    // Only this line may differ. The key keeps the spelling it has in the file, not the one passed
    // to the writer, and the blanks round the equals sign and after the old value are gone.
    expected.replace("fw_PATH = old value \r\n", "fw_PATH=/fw\r\n");
    QCOMPARE(readFile(path), expected);
    // The folder must hold nothing but the file itself, so a save may not leave a temporary or
    // backup file beside it.
    QCOMPARE(testkit::filesBelow(dir.path()), QStringList{QStringLiteral("config.ini")});
}

void TestTexts::writeAddsKeyAtEndOfItsSection_data() {
    // Written: a.New=v, B.Flag=true, B.Off=false.
    QTest::addColumn<QByteArray>("before");
    // The last key of the section marks the place for a new one. In the first row New=v goes
    // directly below x=1, so the comment about y and the blank line stay next to [B], which they
    // introduce.
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("after the last key, before comments and blank lines")
        << QByteArray("[A]\r\nx=1\r\n; about y\r\n\r\n[B]\r\ny=2\r\n")
        << QByteArray("[A]\r\nx=1\r\nNew=v\r\n; about y\r\n\r\n[B]\r\ny=2\r\nFlag=1\r\nOff=0\r\n");
    // Like the Windows profile functions, a new key goes into the first section of its name.
    QTest::newRow("first of two sections with the same name")
        << QByteArray("[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\n[b]\r\n")
        << QByteArray("[A]\r\nx=1\r\nNew=v\r\n[B]\r\ny=2\r\nFlag=1\r\nOff=0\r\n[a]\r\nz=3\r\n[b]\r\n");
}

void TestTexts::writeAddsKeyAtEndOfItsSection() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    writeFile(dir.path(), QStringLiteral("a.ini"), before);
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    // One object takes three changes and a single save, unlike writeKey. This shows that changes
    // to different sections add up in memory, that later insertions still find their place after
    // earlier ones moved the lines, and that Flag stays ahead of Off.
    IniFile ini(path);
    ini.setString(QStringLiteral("a"), QStringLiteral("New"), QStringLiteral("v"));
    ini.setBool(QStringLiteral("B"), QStringLiteral("Flag"), true);
    ini.setBool(QStringLiteral("B"), QStringLiteral("Off"), false);
    ini.save();
    QCOMPARE(readFile(path), after);
}

void TestTexts::writeCreatesMissingSectionAndFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    writeKey(path, QStringLiteral("RSW-config"), QStringLiteral("Lang"), QStringLiteral("en"));
    // The first section of a new file gets no blank line before it, and CR LF is the line break
    // when there is no existing text to follow.
    QCOMPARE(readFile(path), QByteArray("[RSW-config]\r\nLang=en\r\n"));
    writeKey(path, QStringLiteral("Other"), QStringLiteral("K"), QStringLiteral("v"));
    // A section added to a file with content goes to the end, with one blank line to set it off.
    QCOMPARE(readFile(path), QByteArray("[RSW-config]\r\nLang=en\r\n\r\n[Other]\r\nK=v\r\n"));
}

// A save must keep the form of the file it found: encoding, byte-order mark and line breaks. The
// new value holds characters beyond ASCII, so a file written in the wrong encoding differs in its
// bytes.
void TestTexts::writeKeepsUtf16AndLineBreaks_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key"); // in [S], set to "路径"
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("UTF-16 LE, CR LF, new key")
        << utf16le(QStringLiteral("[S]\r\nThemes=主题\r\n")) << "Key"
        << utf16le(QStringLiteral("[S]\r\nThemes=主题\r\nKey=路径\r\n"));
    QTest::newRow("lone LF, key replaced")
        << QByteArray("[S]\nA=1\n") << "A" << QStringLiteral("[S]\nA=路径\n").toUtf8();
    // The key belongs at the end of [S], not at the end of the file, so the writer must see lone
    // CRs as line breaks to find where [T] begins.
    QTest::newRow("lone CR, new key") << QByteArray("[S]\rA=1\r[T]\rB=2\r") << "Key"
                                      << QStringLiteral("[S]\rA=1\rKey=路径\r[T]\rB=2\r").toUtf8();
}

void TestTexts::writeKeepsUtf16AndLineBreaks() {
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    writeFile(dir.path(), QStringLiteral("a.ini"), before);
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    writeKey(path, QStringLiteral("S"), key, QStringLiteral("路径"));
    QCOMPARE(readFile(path), after);
}

// The reader drops outer blanks and one pair of outer quotes. These values are the ones that would
// be changed by that if they were written bare, along with some that must pass through as they
// are.
void TestTexts::writtenValuesReadBackExactly_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << "";
    QTest::newRow("plain") << "/home/me/fw";
    QTest::newRow("trailing backslash") << "C:\\fw\\";
    QTest::newRow("blanks at the ends") << "  two  ";
    QTest::newRow("only blanks") << "   ";
    // Written bare, this value would lose its own quotes when read. An extra pair round it is what
    // the reader takes off, leaving the inner pair in place.
    QTest::newRow("quoted") << "\"quoted\"";
    QTest::newRow("single-quoted") << "'x'";
    QTest::newRow("lone quote") << "\"";
    QTest::newRow("equals and semicolon") << "a=b ; c";
    QTest::newRow("chinese") << "/固件/目录";
    // Exactly the reader's limit, so it must be accepted; one character more is refused in the
    // next test.
    QTest::newRow("longest") << QString(2047, QLatin1Char('z'));
}

void TestTexts::writtenValuesReadBackExactly() {
    QFETCH(QString, value);
    QTemporaryDir dir;
    // The narrow file does not exist yet and is created by the first write, while the wide one
    // starts with a byte-order mark and an empty section, so that later saves stay in UTF-16.
    for (const bool wide : {false, true}) {
        const QString path = dir.filePath(wide ? QStringLiteral("w.ini") : QStringLiteral("n.ini"));
        if (wide)
            writeFile(dir.path(), QStringLiteral("w.ini"), utf16le(QStringLiteral("[S]\r\n")));
        // A first value is written so that the second call has to replace a line. Each tested
        // value therefore goes through the replacing path, and a value that was not written would
        // show up as "first".
        writeKey(path, QStringLiteral("S"), QStringLiteral("Key"), QStringLiteral("first"));
        writeKey(path, QStringLiteral("S"), QStringLiteral("Key"), value);
        QCOMPARE(IniFile(path).readString(QStringLiteral("S"), QStringLiteral("Key"), QStringLiteral("<d>")),
                 value);
    }
}

// A value is refused when reading could not return it: a line break would end it early, and 2048
// characters are one more than the reader gives back. The old value must still be there after all
// three attempts.
void TestTexts::refusesValuesThatCannotReadBack() {
    QTemporaryDir dir;
    writeFile(dir.path(), QStringLiteral("a.ini"), "[S]\r\nKey=old\r\n");
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    for (const QString& bad :
         {QStringLiteral("two\nlines"), QStringLiteral("cr\r"), QString(2048, QLatin1Char('x'))}) {
        try {
            writeKey(path, QStringLiteral("S"), QStringLiteral("Key"), bad);
            // Reached only if the write went through. QFAIL records the failure and returns from
            // the test, so a missing exception cannot pass unnoticed.
            QFAIL("no error");
        } catch (const platform::FileError& e) {
            QCOMPARE(e.file(), path);
            // The reason has to name the key, because the path alone does not tell which of the
            // file's values was refused.
            QVERIFY2(e.reason().contains(QLatin1String("Key")), qPrintable(e.message()));
        }
    }
    QCOMPARE(readFile(path), QByteArray("[S]\r\nKey=old\r\n"));
}

void TestTexts::writeFailureNamesFileAndLeavesNothing() {
    QTemporaryDir dir;
    // The folder does not exist.
    const QString inMissing = dir.filePath(QStringLiteral("no/such/config.ini"));
    try {
        // The writer does not create missing folders, so saving has to fail, and the error carries
        // the path exactly as it was passed in.
        writeKey(inMissing, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
        QFAIL("no error");
    } catch (const platform::FileError& e) {
        QCOMPARE(e.file(), inMissing);
        QVERIFY(!e.reason().isEmpty());
    }
    // A folder stands where the file should be: it is neither read nor replaced.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("config.ini/inside")));
    // The folder has a subfolder, so it is not empty. A writer that cleared the way by deleting
    // what stands at the path would be caught by the checks at the end.
    const QString folder = dir.filePath(QStringLiteral("config.ini"));
    try {
        writeKey(folder, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"));
        QFAIL("no error");
    } catch (const platform::FileError& e) {
        QCOMPARE(e.file(), folder);
        QVERIFY(e.message().contains(folder));
        QVERIFY(!e.reason().isEmpty());
    }
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("config.ini/inside"))).isDir());
    // One entry is allowed, the folder itself. Hidden entries are listed too, so a leftover
    // temporary file with a dotted name would be seen, and so would a folder "no" created for the
    // first attempt.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("config.ini")});
}

void TestTexts::tablesMatchTheDesign() {
    // The sizes are compared first because the loop runs over the program's table and uses the
    // same index for the expected rows. QCOMPARE returns when they differ, so the loop never goes
    // past the end of the shorter list.
    QCOMPARE(texts::kMainWindowTexts.size(), std::size(kExpectedMainRows));
    for (std::size_t i = 0; i < texts::kMainWindowTexts.size(); ++i) {
        const texts::TextRow& row = texts::kMainWindowTexts[i];
        const ExpectedRow& expected = kExpectedMainRows[i];
        // Rows are counted from 1 in the failure text: index 0 is reported as "row 1".
        const QByteArray where = "row " + QByteArray::number(qsizetype(i + 1));
        QVERIFY2(platform::toQString(row.section) == QLatin1String(expected.section), where.constData());
        QVERIFY2(platform::toQString(row.key) == QLatin1String(expected.key), where.constData());
        QVERIFY2(platform::toQString(row.defaultText) == QLatin1String(expected.defaultText),
                 where.constData());
        QVERIFY2(receiverName(row) == QLatin1String(expected.receiver), where.constData());
    }
    QCOMPARE(texts::kPathDialogTexts.size(), std::size(kExpectedDialogRows));
    for (std::size_t i = 0; i < texts::kPathDialogTexts.size(); ++i) {
        const texts::TextRow& row = texts::kPathDialogTexts[i];
        QCOMPARE(platform::toQString(row.section), QLatin1String(kExpectedDialogRows[i].section));
        QCOMPARE(platform::toQString(row.key), QLatin1String(kExpectedDialogRows[i].key));
        QCOMPARE(platform::toQString(row.defaultText), QLatin1String(kExpectedDialogRows[i].defaultText));
        // Comparing the receiver as well catches two rows whose texts are right but would land in
        // each other's place.
        QCOMPARE(receiverName(row), QLatin1String(kExpectedDialogRows[i].receiver));
    }
}

// Index 0 is the Chinese file and 1 the English one. An index of -1, which Qt uses for no
// selection, must also give a usable path, and English is the fallback.
void TestTexts::languageFileFollowsSelection() {
    const QString lang = QStringLiteral("/opt/romsweep/lang");
    QCOMPARE(texts::languageFilePath(lang, 0), lang + QStringLiteral("/ch.lng"));
    QCOMPARE(texts::languageFilePath(lang, 1), lang + QStringLiteral("/en.lng"));
    QCOMPARE(texts::languageFilePath(lang, -1), lang + QStringLiteral("/en.lng"));
}

void TestTexts::loaderReadsFullPartialAndMissingFiles() {
    QTemporaryDir dir;
    const QStringList defaults = defaultsOf(texts::kMainWindowTexts);

    // Full: every key, in another letter case, with a value naming its row's key.
    QString full = QStringLiteral("; full\r\n");
    // The table does not keep its sections together: a Lbl row and two Hint rows stand among the
    // Msg rows near its end. Going through it once per section writes each header a single time
    // with all its keys below.
    for (const char* section : {"AppCheck", "Btn", "Lbl", "Hint", "Msg"}) {
        full += QStringLiteral("[%1]\r\n").arg(QLatin1String(section).toString().toUpper());
        for (const texts::TextRow& row : texts::kMainWindowTexts)
            if (platform::toQString(row.section) == QLatin1String(section))
                full += platform::toQString(row.key).toLower() + QStringLiteral(" = <") +
                        platform::toQString(row.key) + QStringLiteral(">\r\n");
    }
    writeFile(dir.path(), QStringLiteral("full.lng"), utf16le(full));
    // Header names are in upper case and keys in lower case in the file, while each value keeps
    // the table's spelling. Getting every "<key>" back proves both that the lookup ignores case
    // and that no row received the text of another key.
    const QStringList fromFull = texts::readMainWindowTexts(dir.filePath(QStringLiteral("full.lng")));
    QCOMPARE(fromFull.size(), qsizetype(texts::kMainWindowTexts.size()));
    for (qsizetype i = 0; i < fromFull.size(); ++i)
        QCOMPARE(fromFull.at(i),
                 QString(QLatin1Char('<') + platform::toQString(texts::kMainWindowTexts[std::size_t(i)].key) +
                         QLatin1Char('>')));
    // Indexes count from 0. Both rows read [Lbl] "Will be freed", so one line in a language file
    // serves the label and the text used by the program.
    QCOMPARE(fromFull.at(56), fromFull.at(69)); // Label4 and LblWillBeFreed share one key

    // Partial: the file's texts where it has them (colon or not), defaults elsewhere.
    writeFile(dir.path(), QStringLiteral("part.lng"),
              utf16le(QStringLiteral("[Lbl]\r\nFiles to delete=待删除\r\n[AppCheck]\r\nRadio=收音机\r\n"
                                     "Select All=\r\n[Msg]\r\nMsg_Done=\"好\"\r\n")));
    // Starting from the defaults and changing four positions also checks the other rows: a text
    // that slipped to a neighbouring row would make the lists differ.
    QStringList expected = defaults;
    // The default text ends in a colon and the file's text does not. The file's text is taken as
    // it is, with no colon added.
    expected[53] = QStringLiteral("待删除");
    expected[32] = QStringLiteral("收音机");
    // "Select All=" is present but empty, and an empty text from the file wins over the default.
    // Only a key that is absent falls back to English.
    expected[47] = QString();
    expected[65] = QStringLiteral("好");
    QCOMPARE(texts::readMainWindowTexts(dir.filePath(QStringLiteral("part.lng"))), expected);

    // Missing: every text is its English default.
    QCOMPARE(texts::readMainWindowTexts(dir.filePath(QStringLiteral("none.lng"))), defaults);
    QCOMPARE(texts::readPathDialogTexts(dir.filePath(QStringLiteral("none.lng"))),
             (QStringList{QStringLiteral("Enter the path to the firmware"), QStringLiteral("Enter the path"),
                          QStringLiteral("Specify the directory with the unpacked firmware")}));
    // An 8-bit file without a mark is enough here, and its lower-case names must still match. Only
    // the third text of the dialog is given, so it is the one checked, at index 2.
    writeFile(dir.path(), QStringLiteral("dlg.lng"), "[msg]\r\nspecify_the_directory=Pick it\r\n");
    QCOMPARE(texts::readPathDialogTexts(dir.filePath(QStringLiteral("dlg.lng"))).at(2),
             QStringLiteral("Pick it"));
}

void TestTexts::shippedLanguageFilesHoldEveryKey_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("ch") << "ch.lng";
    QTest::newRow("en") << "en.lng";
}

void TestTexts::shippedLanguageFilesHoldEveryKey() {
    QFETCH(QString, name);
    // The macro must expand to a string literal, because it is joined with the rest of the path at
    // compile time. The files are read from the source tree and not from an installed copy.
    const QString path = QStringLiteral(ROMSWEEP_SOURCE_DIR "/data/lang/") + name;
    const QByteArray bytes = readFile(path);
    QVERIFY2(bytes.startsWith("\xFF\xFE"), "UTF-16 LE with the byte-order mark");
    // The two bytes of the mark are skipped, so the first line starts with its own first character
    // when the lines are checked below.
    const QString text = QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2));
    // Three ways to break the rule are searched for: an LF after something other than CR, a CR
    // followed by something other than LF, and a CR as the last character of the file.
    QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("[^\r]\n|\r[^\n]|\r\\z"))),
             "CR LF line breaks");

    const IniFile ini(path);
    // The default starts with a control character that no proper text would hold, so getting it
    // back means the key is absent and not that its text happens to match.
    const QString missing = QStringLiteral("\x01missing");
    QSet<QString> keys;
    // QVERIFY2 returns from the lambda only, so after a failure the remaining rows are still
    // checked and reported. A row that fails is not added to the set of known keys.
    auto check = [&](const texts::TextRow& row) {
        const QString value =
            ini.readString(platform::toQString(row.section), platform::toQString(row.key), missing);
        QVERIFY2(value != missing, qPrintable(platform::toQString(row.section) + QLatin1Char('/') +
                                              platform::toQString(row.key)));
        QVERIFY2(!value.isEmpty(), qPrintable(platform::toQString(row.key)));
        // Section and key are joined in lower case, the form in which the file's own lines are
        // looked up below. Rows that share a key fall together in the set, which does no harm
        // there.
        keys.insert(platform::toQString(row.section).toLower() + QLatin1Char('/') +
                    platform::toQString(row.key).toLower());
    };
    for (const texts::TextRow& row : texts::kMainWindowTexts)
        check(row);
    for (const texts::TextRow& row : texts::kPathDialogTexts)
        check(row);

    // Every key line of the file is one the program reads (a mistyped key would go unread).
    QString section;
    // The test now runs the other way, from the file to the tables. It splits the decoded text
    // itself, because IniFile is only asked here for keys whose names are already known.
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            // For "[Lbl]" the closing bracket is at index 4, so three characters are taken from
            // index 1, giving "lbl" in lower case.
            section = trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).toLower();
            continue;
        }
        // The key is the text before the first equals sign. A line without one is taken whole, is
        // found in no table and so fails the test as a stray line.
        const QString key = trimmed.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        QVERIFY2(keys.contains(section + QLatin1Char('/') + key), qPrintable(line));
    }
}

// No window is opened by these tests, so a main function without a GUI application is enough and
// they can run without a display.
QTEST_GUILESS_MAIN(TestTexts)
#include "test_texts.moc"
