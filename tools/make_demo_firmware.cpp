// Writes an unpacked demo firmware folder from the SISDel list files, so Romsweep, its tests
// and its benchmarks have a firmware to work on. It also writes the files that the lists leave
// out because other applications share them (data/shared-files.tsv, built in), so a Delete on
// it shows whether they stay. Everything is derived from the paths, so two
// runs with the same options give identical trees. Run with --help for the options.
#include "catalogue/Catalogue.h"
#include "platform/FileError.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <unistd.h>

namespace {

// Plain text that nothing ties to the code: the defaults and counts quoted here have to be kept in
// step with Options, kDefaultLangs, allLangCodes() and the limits in parseArguments().
const char kUsage[] =
    "Usage: make-demo-firmware --lists <SISDel folder> --out <firmware folder> [options]\n"
    "\n"
    "Writes an unpacked demo firmware: the files that the chosen catalogue items' list files\n"
    "name, \\resource\\avkon.r<code> for every chosen language code, the fixed folders of\n"
    "Adobe Reader, Quick Office and Help, the files the lists leave out because other\n"
    "applications share them, and unrelated system files that no list names.\n"
    "The output folder must not exist or be empty; it appears only once it is complete.\n"
    "\n"
    "  --lists DIR          the SISDel folder (fixed lists, lang/, Themes/)\n"
    "  --out DIR            the firmware folder to write\n"
    "  --items LIST         all (default), or archive names separated by commas, letter\n"
    "                       case ignored, e.g. Calc,browser,\"My Nokia\",Light\n"
    "  --langs LIST         default (01,02,03,05,13,16,29,31), all (the 110 codes),\n"
    "                       or codes separated by commas, e.g. 01,16,326\n"
    "  --filler N           unrelated system files to add (default 200)\n"
    "  --recase-every N     every Nth file written from the lists gets its file name in\n"
    "                       upper case (lower case when it is upper case already); folder\n"
    "                       names keep their spelling, so every folder exists once (default 0:\n"
    "                       off)\n"
    "  --size-kib N         files are 1 to N KiB, chosen per path (default 16; 0: empty)\n"
    "  --help               this text\n";

// Bad command-line input: reported with the usage hint.
struct UsageError : std::runtime_error {
    // The base class only gets the fixed word "usage"; the readable text is in `message`. A
    // handler that catches std::exception first would print just that word.
    explicit UsageError(const QString& text) : std::runtime_error("usage"), message(text) {}
    QString message;
};

// A list line that cannot become a file: reported with the list file and line number.
struct InputError : std::runtime_error {
    // Built like UsageError, but a separate type so that main() can end with exit code 1 and
    // without the hint to --help.
    explicit InputError(const QString& text) : std::runtime_error("input"), message(text) {}
    QString message;
};

// parseLangs() returns this list without checking it, so each code here must also be one that
// allLangCodes() produces.
const QStringList kDefaultLangs = {
    QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("05"),
    QStringLiteral("13"), QStringLiteral("16"), QStringLiteral("29"), QStringLiteral("31"),
};

// The language codes a phone's resource files carry: 01..09, 10..103, then seven more.
QStringList allLangCodes() {
    // The result holds 9 + 94 + 7 = 110 codes. parseLangs() matches against these exact strings.
    QStringList codes;
    // Single digits get a leading zero: 1 becomes "01", while 10 in the next loop stays "10".
    for (int i = 1; i <= 9; ++i)
        codes.append(QStringLiteral("0") + QString::number(i));
    for (int i = 10; i <= 103; ++i)
        codes.append(QString::number(i));
    for (int code : {129, 157, 158, 159, 160, 161, 326})
        codes.append(QString::number(code));
    return codes;
}

// The checked command line. `lists` and `out` have no default and must be given; the three numbers
// keep the values below unless an option replaces them.
struct Options {
    QString lists;
    QString out;
    QList<std::size_t> items; // catalogue indices, catalogue order
    QStringList langs;
    long long filler = 200;
    long long recaseEvery = 0;
    long long sizeKib = 16;
};

// Accepts 0 to `max` inclusive. Empty text, trailing letters and numbers too large for long long
// all clear `ok`, so they end in the same error as a value out of range.
long long parseCount(const QString& option, const QString& value, long long max) {
    bool ok = false;
    const long long number = value.toLongLong(&ok);
    if (!ok || number < 0 || number > max)
        throw UsageError(option + QStringLiteral(": expected a whole number from 0 to ") +
                         QString::number(max) + QStringLiteral(", got \"") + value + QStringLiteral("\""));
    return number;
}

// Blank parts are dropped and the others trimmed: "Calc, ,browser," gives "Calc" and "browser". A
// value of only commas and spaces is an error, so callers get at least one part.
QStringList splitCommas(const QString& option, const QString& value) {
    QStringList parts;
    for (const QString& part : value.split(QLatin1Char(',')))
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    if (parts.isEmpty())
        throw UsageError(option + QStringLiteral(": the list is empty"));
    return parts;
}

// The result is in catalogue order without duplicates, however the names were typed. That order
// decides which list is written first, and so which spelling a folder gets and which files are
// recased.
QList<std::size_t> parseItems(const QString& value) {
    QList<std::size_t> items;
    if (value == QLatin1String("all")) {
        for (std::size_t i = 0; i < catalogue::kCatalogue.size(); ++i)
            items.append(i);
        return items;
    }
    // A set, so naming an item twice selects it once.
    QSet<std::size_t> chosen;
    for (const QString& name : splitCommas(QStringLiteral("--items"), value)) {
        bool found = false;
        // The search goes on after a match, so if several items share an archive name they are all
        // chosen.
        for (std::size_t i = 0; i < catalogue::kCatalogue.size(); ++i) {
            if (platform::toQString(catalogue::kCatalogue[i].archiveName)
                    .compare(name, Qt::CaseInsensitive) == 0) {
                chosen.insert(i);
                found = true;
            }
        }
        if (!found) {
            QStringList known;
            for (const auto& item : catalogue::kCatalogue)
                known.append(platform::toQString(item.archiveName));
            throw UsageError(QStringLiteral("--items: no catalogue item is archived as \"") + name +
                             QStringLiteral("\"; the names are: ") + known.join(QStringLiteral(", ")));
        }
    }
    // Walking the catalogue instead of the set gives a fixed order; iterating a QSet would not.
    for (std::size_t i = 0; i < catalogue::kCatalogue.size(); ++i)
        if (chosen.contains(i))
            items.append(i);
    return items;
}

// Unlike items, codes keep the order in which they were typed. The comparison is exact, so "1" is
// refused and "01" accepted.
QStringList parseLangs(const QString& value) {
    const QStringList all = allLangCodes();
    if (value == QLatin1String("default"))
        return kDefaultLangs;
    if (value == QLatin1String("all"))
        return all;
    QStringList codes;
    for (const QString& code : splitCommas(QStringLiteral("--langs"), value)) {
        if (!all.contains(code))
            throw UsageError(QStringLiteral("--langs: \"") + code +
                             QStringLiteral("\" is no language code (01-09, 10-103, 129, 157-161, 326)"));
        // A repeated code must not get through: generate() writes one avkon file per code without
        // asking whether the path is free, and creating the same file twice fails.
        if (!codes.contains(code))
            codes.append(code);
    }
    return codes;
}

// Fills `options`; false when --help was asked for.
bool parseArguments(const QStringList& args, Options* options) {
    // Both stay text until the loop has ended, so the last occurrence of an option wins and names
    // are only looked up once the required folders are known to be given.
    QString items = QStringLiteral("all");
    QString langs = QStringLiteral("default");
    for (qsizetype i = 1; i < args.size(); ++i) {
        QString option = args.at(i);
        QString value;
        bool hasValue = false;
        // Help ends parsing at once, so later arguments are not looked at; a bad argument before
        // it has already thrown.
        if (option == QLatin1String("--help") || option == QLatin1String("-h"))
            return false;
        // Both "--out=fw" and "--out fw" are accepted. Only the first '=' splits, so "--out=a=b"
        // gives the value "a=b".
        const qsizetype equals = option.indexOf(QLatin1Char('='));
        if (option.startsWith(QLatin1String("--")) && equals > 0) {
            value = option.mid(equals + 1);
            option = option.left(equals);
            hasValue = true;
        }
        static const QStringList known = {
            QStringLiteral("--lists"),    QStringLiteral("--out"),    QStringLiteral("--items"),
            QStringLiteral("--langs"),    QStringLiteral("--filler"), QStringLiteral("--recase-every"),
            QStringLiteral("--size-kib"),
        };
        // This comes before the value is fetched, while `i` still points at the argument to quote
        // in the message.
        if (!known.contains(option))
            throw UsageError(QStringLiteral("unknown argument \"") + args.at(i) + QStringLiteral("\""));
        if (!hasValue) {
            if (i + 1 >= args.size())
                throw UsageError(option + QStringLiteral(": missing value"));
            // Moves `i` past the value so that the loop does not read it as an option. The next
            // argument is taken as it stands, even if it starts with dashes.
            value = args.at(++i);
        }
        // The last branch handles --size-kib without testing for it, relying on the check against
        // `known`. An option added to that list needs its own branch before the final else.
        if (option == QLatin1String("--lists"))
            options->lists = value;
        else if (option == QLatin1String("--out"))
            options->out = value;
        else if (option == QLatin1String("--items"))
            items = value;
        else if (option == QLatin1String("--langs"))
            langs = value;
        else if (option == QLatin1String("--filler"))
            options->filler = parseCount(option, value, 10'000'000);
        else if (option == QLatin1String("--recase-every"))
            options->recaseEvery = parseCount(option, value, 1'000'000'000);
        else
            options->sizeKib = parseCount(option, value, 1024 * 1024);
    }
    // An option given with an empty value, such as "--lists=", is treated like one that was left
    // out.
    if (options->lists.isEmpty())
        throw UsageError(QStringLiteral("--lists is required"));
    if (options->out.isEmpty())
        throw UsageError(QStringLiteral("--out is required"));
    options->items = parseItems(items);
    options->langs = parseLangs(langs);
    return true;
}

// Seeds the content generator from a path. The cast keeps bytes above 127 from being
// sign-extended, and the unsigned multiplication wraps modulo 2^64, so the result is the same on
// every platform.
std::uint64_t hashOf(const QString& text) {
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const char byte : text.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ull;
    }
    return hash;
}

// One step of the SplitMix64 generator: it advances `state` by a fixed amount and returns a
// scrambled copy. The caller's variable changes, so repeated calls walk through a sequence that
// its starting value fully determines.
std::uint64_t splitmix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Firmware-relative path split into components, '\' and '/' both separating.
QStringList componentsOf(const QString& path) {
    // Leading, doubled and trailing separators vanish: "\data//x\.\y.txt" gives "data", "x",
    // "y.txt". A ".." is kept, and readList() and sharedFiles() refuse it. A path of separators
    // only gives an empty list.
    QStringList parts;
    for (const QString& part :
         QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\')))
        if (!part.isEmpty() && part != QLatin1String("."))
            parts.append(part);
    return parts;
}

// Keeps a letter-case-blind picture of the tree in memory, keyed by lower-case paths joined with
// '\', and writes the files under the root. write() does not look for clashes itself; callers ask
// isFree() first unless they know that the path is new.
class FirmwareWriter {
  public:
    FirmwareWriter(QString root, long long sizeKib) : m_root(std::move(root)), m_sizeKib(sizeKib) {}

    // Whether `parts` could be written: no file already there under any letter case, and no
    // folder or file in the way.
    bool isFree(const QStringList& parts) const {
        // Tests the full path against files and folders alike, since a file cannot take the name
        // of an existing folder.
        const QString key = parts.join(QLatin1Char('\\')).toLower();
        if (m_files.contains(key) || m_folders.contains(key))
            return false;
        QString prefix;
        // Every parent must not be a file: for a\b\c this tests "a" and "a\b". The last part is
        // left out because the full path was tested above.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            prefix += (i ? QStringLiteral("\\") : QString()) + parts.at(i).toLower();
            if (m_files.contains(prefix))
                return false;
        }
        return true;
    }

    // Tells a repeated file apart from a clash with a folder, for both of which isFree() returns
    // false.
    bool contains(const QStringList& parts) const {
        return m_files.contains(parts.join(QLatin1Char('\\')).toLower());
    }

    // Writes the file `parts` names with `name` as its file name on disk. Folders take the
    // spelling they were first written with, so differently cased names share one folder.
    void write(const QStringList& parts, const QString& name) {
        // Two paths grow side by side: `folderKey` in lower case for looking up, `folder` in the
        // spelling used on disk.
        QString folderKey;
        QString folder = m_root;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            folderKey += (i ? QStringLiteral("\\") : QString()) + parts.at(i).toLower();
            // The first spelling wins. If "resource" is known, \Resource\Apps\x goes to
            // resource/Apps, and a later \RESOURCE\apps\y goes to the same folder.
            auto found = m_folders.constFind(folderKey);
            if (found == m_folders.constEnd())
                found = m_folders.insert(folderKey, parts.at(i));
            folder += QLatin1Char('/') + found.value();
        }
        // Saves a call to the file system for each further file in a folder that this writer has
        // already made.
        if (!m_made.contains(folder)) {
            if (!QDir().mkpath(folder))
                throw platform::FileError(folder, QStringLiteral("The folder cannot be created."),
                                          QStringLiteral("Cannot create folder"));
            m_made.insert(folder);
        }
        // The key comes from `parts`, not from `name`, so a recased file is still found under its
        // listed path and gets the same content.
        const QString key = parts.join(QLatin1Char('\\')).toLower();
        m_files.insert(key);
        const QString path = folder + QLatin1Char('/') + name;
        fillContent(key);
        QFile file(path);
        // NewOnly makes an existing file an error instead of overwriting it, so the counts cannot
        // include one file twice.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw platform::FileError(path, file.errorString(), QStringLiteral("Cannot create file"));
        // QFile buffers its output, so a full disk may only show up when flushing. Without the
        // flush the file would count as written although its data never reached the system.
        if (file.write(m_buffer) != m_buffer.size() || !file.flush())
            throw platform::FileError(path, file.errorString(), QStringLiteral("Cannot write file"));
        ++m_count;
        m_bytes += m_buffer.size();
    }

    long long count() const { return m_count; }
    long long bytes() const { return m_bytes; }

  private:
    // Content and size follow from the path alone (letter case ignored), so a recased run
    // writes the same bytes.
    void fillContent(const QString& key) {
        // One state supplies the size first and the bytes afterwards. Another call to splitmix()
        // in between would change the content of all non-empty files.
        std::uint64_t state = hashOf(key);
        qsizetype size = 0;
        if (m_sizeKib > 0) {
            // The number of possible sizes, both ends included. With 16 KiB it is 16384 - 1024 + 1
            // = 15361, so sizes run from 1024 to 16384 bytes; with 1 KiB it is 1 and each file has
            // exactly 1024. Zero is kept out because the subtraction would wrap.
            const std::uint64_t span = std::uint64_t(m_sizeKib) * 1024 - 1024 + 1;
            size = qsizetype(1024 + splitmix(state) % span);
        }
        // The buffer is reused between files and may hold old bytes; the two loops below overwrite
        // it from start to end.
        m_buffer.resize(size);
        const QByteArray header = QByteArrayLiteral("Romsweep demo firmware file ") + key.toUtf8() + "\r\n";
        // `at` carries on from the header into the random bytes. The test against `size` keeps an
        // empty file empty and cuts off a header that is longer than the file.
        qsizetype at = 0;
        for (; at < size && at < header.size(); ++at)
            m_buffer[at] = header[at];
        char* data = m_buffer.data();
        while (at < size) {
            // Each 64-bit word supplies eight bytes, lowest first. Shifting them out makes the
            // content independent of the machine's byte order; what is left of the last word is
            // dropped.
            std::uint64_t word = splitmix(state);
            for (int b = 0; b < 8 && at < size; ++b, ++at, word >>= 8)
                data[at] = char(word & 0xFF);
        }
    }

    QString m_root;
    long long m_sizeKib;
    QHash<QString, QString> m_folders; // lower-case folder path -> spelling of its last part
    QSet<QString> m_files;             // lower-case file paths
    QSet<QString> m_made;              // folders known to exist on disk
    QByteArray m_buffer;
    long long m_count = 0;
    long long m_bytes = 0;
};

// Unrelated system files: names of the platform's own libraries and data, in folders that
// the lists use too, so the listed files sit among files that must stay.
class Filler {
  public:
    // Returns a different path on each call: the last digit of the index picks folder and
    // extension, the remaining digits pick the word and serial. Index 487 has kind 7 and j = 48,
    // which wraps to the first word with serial 1: resource\fonts\euser_1.gdr.
    QStringList next() {
        static const std::array<const char*, 48> words = {"euser",
                                                          "efsrv",
                                                          "estor",
                                                          "bafl",
                                                          "charconv",
                                                          "ecom",
                                                          "apparc",
                                                          "apgrfx",
                                                          "cone",
                                                          "eikcore",
                                                          "eikcoctl",
                                                          "eikctl",
                                                          "aknicon",
                                                          "aknnotify",
                                                          "aknskins",
                                                          "akncapserver",
                                                          "cdlengine",
                                                          "commonui",
                                                          "sendui",
                                                          "servicehandler",
                                                          "etel",
                                                          "etelmm",
                                                          "esock",
                                                          "insock",
                                                          "http",
                                                          "inetprotutil",
                                                          "msgs",
                                                          "smcm",
                                                          "mtur",
                                                          "cntmodel",
                                                          "calinterimapi",
                                                          "logcli",
                                                          "centralrepository",
                                                          "sysutil",
                                                          "featmgr",
                                                          "hal",
                                                          "gdi",
                                                          "fbscli",
                                                          "bitgdi",
                                                          "ws32",
                                                          "mediaclientaudio",
                                                          "mmfcontrollerframework",
                                                          "ecam",
                                                          "drmrights",
                                                          "caf",
                                                          "x509",
                                                          "tlsprovider",
                                                          "sqldb"};
        static const std::array<const char*, 6> dataFolders = {
            "sounds\\digital", "sounds\\simple", "images\\wallpapers", "videos", "gallery", "installs"};
        // The index advances even if the caller then rejects the path, so the next call offers a
        // new one.
        const long long i = m_index++;
        const int kind = int(i % 10);
        const long long j = i / 10;
        QString name = QString::fromLatin1(words[std::size_t(j % static_cast<long long>(words.size()))]);
        // Counts how often the word list has been used up. The first round has no suffix; later
        // ones add _1, _2 and so on, which keeps the names unique.
        const long long serial = j / static_cast<long long>(words.size());
        if (serial > 0)
            name += QLatin1Char('_') + QString::number(serial);
        // Scatters the files over at most 64 folder names, from 10200000 to 1020432f. For index 2
        // the product leaves remainder 34, and 34 * 0x111 = 0x2442, giving "10202442".
        const QString uid = QString::number(0x10200000u + (std::uint64_t(i) * 2654435761u) % 64 * 0x111, 16);
        QString path;
        switch (kind) {
        case 0:
            path = QStringLiteral("sys\\bin\\") + name + QStringLiteral(".dll");
            break;
        case 1:
            path = QStringLiteral("resource\\") + name + QStringLiteral(".rsc");
            break;
        case 2:
            path = QStringLiteral("private\\") + uid + QStringLiteral("\\") + name + QStringLiteral(".dat");
            break;
        case 3:
            path = QStringLiteral("resource\\apps\\") + name + QStringLiteral(".mif");
            break;
        case 4:
            path = QStringLiteral("sys\\bin\\") + name + QStringLiteral("srv.exe");
            break;
        case 5:
            path = QStringLiteral("resource\\plugins\\") + name + QStringLiteral("plugin.rsc");
            break;
        case 6:
            path = QStringLiteral("data\\") + QString::fromLatin1(dataFolders[std::size_t(j % 6)]) +
                   QLatin1Char('\\') + name + QStringLiteral(".aac");
            break;
        case 7:
            path = QStringLiteral("resource\\fonts\\") + name + QStringLiteral(".gdr");
            break;
        case 8:
            path = QStringLiteral("private\\10202be9\\") + uid + QLatin1Char('_') + name +
                   QStringLiteral(".cre");
            break;
        default:
            path = QStringLiteral("system\\data\\") + name + QStringLiteral(".ini");
            break;
        }
        return componentsOf(path);
    }

  private:
    long long m_index = 0;
};

// The folders that Delete removes whole for Adobe Reader, Quick Office and Help, with a few
// files of the kind they hold.
struct FixedFolderFiles {
    // A row is used if box1 is among the chosen items, or box2 where that is not 0.
    int box1;
    int box2; // 0: only box1 decides
    // Unused places are null and must come last, since generate() stops at the first null. A row
    // with four names needs no null.
    const char* files[4];
};

// The spelling of the folders here only counts if no earlier file has created them:
// "\Resource\xhtml" ends up under the lower-case "resource" that the avkon files made.
const FixedFolderFiles kFixedFolders[] = {
    {catalogue::kAdobeReaderBox,
     0,
     {"\\data\\system\\quickoffice\\licenses\\AdobeIvalo\\license.dat",
      "\\data\\system\\quickoffice\\licenses\\AdobeIvalo\\product.xml", nullptr, nullptr}},
    {catalogue::kAdobeReaderBox,
     0,
     {"\\data\\system\\quickoffice\\licenses\\AdobeTheodore\\license.dat",
      "\\data\\system\\quickoffice\\licenses\\AdobeTheodore\\product.xml", nullptr, nullptr}},
    {catalogue::kAdobeReaderBox,
     0,
     {"\\data\\system\\quickoffice\\licenses\\AdobeSaga\\license.dat", nullptr, nullptr, nullptr}},
    {catalogue::kQuickOfficeBox,
     0,
     {"\\data\\system\\quickoffice\\licenses\\Quickoffice62Pro\\license.dat",
      "\\data\\system\\quickoffice\\licenses\\Quickoffice62Pro\\product.xml", nullptr, nullptr}},
    {catalogue::kQuickOfficeBox,
     0,
     {"\\private\\200002c3\\settings.ini", "\\private\\200002c3\\recent.dat",
      "\\private\\200002c3\\templates\\blank.docx", nullptr}},
    // Shared by both; Delete removes it only when both go, but either one brings it.
    {catalogue::kAdobeReaderBox,
     catalogue::kQuickOfficeBox,
     {"\\system\\data\\quickoffice\\fonts.cfg", "\\system\\data\\quickoffice\\qofonts.dat", nullptr,
      nullptr}},
    {catalogue::kHelpBox,
     0,
     {"\\Resource\\xhtml\\01\\0x10005902\\contents.zip", "\\Resource\\xhtml\\01\\0x10005902\\index.xml",
      "\\Resource\\xhtml\\01\\0x10008d39\\contents.zip", "\\Resource\\xhtml\\01\\0x10008d39\\meta.xml"}},
    {catalogue::kHelpBox,
     0,
     {"\\Resource\\applicationhelps\\01\\helps.xml",
      "\\Resource\\applicationhelps\\01\\0x2000f85a\\contents.zip", nullptr, nullptr}},
};

// The files the lists leave out because others share them: "fixed" or "lang", a tab, a
// firmware-relative path; lines starting with '#' are comments. A "lang" file exists once per
// language code.
struct SharedFile {
    // For a language file the last part lacks its ending; generate() appends ".r" and the code,
    // once per chosen language.
    QStringList parts;
    bool language;
};

// Reads the table from the program's built-in resources. The first malformed line stops the run
// instead of being skipped, so no shared file goes missing unnoticed.
QList<SharedFile> sharedFiles() {
    QFile file(QStringLiteral(":/shared-files.tsv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw platform::FileError(file.fileName(), file.errorString(), QStringLiteral("Cannot open file"));
    QList<SharedFile> files;
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Lines are counted from 0 and reported from 1, blank lines and comments included, so the
    // number matches what an editor shows.
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = QString::fromLatin1(lines.at(n)).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        // A wrong number of fields becomes an empty path here, so that the single test below
        // covers it together with a path that names nothing. "fixed", a tab and "\a\b" gives the
        // parts "a" and "b".
        const QStringList parts = fields.size() == 2 ? componentsOf(fields.at(1)) : QStringList();
        if (parts.isEmpty() || parts.contains(QStringLiteral("..")) ||
            (fields.at(0) != QLatin1String("fixed") && fields.at(0) != QLatin1String("lang")))
            throw InputError(file.fileName() + QStringLiteral(", line ") + QString::number(n + 1) +
                             QStringLiteral(": expected fixed or lang, a tab and a firmware path"));
        files.append({parts, fields.at(0) == QLatin1String("lang")});
    }
    return files;
}

// `recased` is a part of `fromLists`. The other groups do not overlap, so `files` equals fromLists
// + shared + avkon + fixedFolders + filler.
struct Counts {
    long long fromLists = 0;
    long long shared = 0;
    long long recased = 0;
    long long avkon = 0;
    long long fixedFolders = 0;
    long long filler = 0;
    long long files = 0;
    long long bytes = 0;
};

// "Calc.exe" gives "CALC.EXE", and "CALC.EXE" gives "calc.exe". A name without letters, such as
// "123", comes back unchanged, so callers have to compare before counting it as recased.
QString toggledCase(const QString& name) {
    const QString upper = name.toUpper();
    return upper != name ? upper : name.toLower();
}

// The lines of one list file as firmware paths, checked; throws naming the file and line.
QList<QStringList> readList(const QString& listsFolder, const QString& relative) {
    // `relative` is written with backslashes, as in "lang\x.txt", and is converted before it is
    // joined to the folder.
    const QString path = QDir(listsFolder).filePath(platform::toNative(relative));
    const QStringList lines = platform::readTextLines(path);
    QList<QStringList> entries;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = lines.at(n).trimmed();
        // Blank lines are skipped but still counted, which keeps the reported line numbers right.
        if (line.isEmpty())
            continue;
        const QStringList parts = componentsOf(line);
        const QString where = QDir::cleanPath(QFileInfo(path).absoluteFilePath()) +
                              QStringLiteral(", line ") + QString::number(n + 1) + QStringLiteral(": ");
        // The writer joins the parts to its root as they are, so a ".." would put files outside
        // the output folder.
        if (parts.contains(QStringLiteral("..")))
            throw InputError(where + QStringLiteral("\"..\" leads out of the firmware folder: ") + line);
        // Happens for a line such as "\" or ".". Later code takes the last part as the file name
        // and needs at least one.
        if (parts.isEmpty())
            throw InputError(where + QStringLiteral("names no file: ") + line);
        entries.append(parts);
    }
    return entries;
}

// Writes the groups in order of precedence: avkon, lists, shared files, fixed folders, filler. A
// clash inside the lists is an error, while the later groups silently give way to what is already
// there. Changing the order changes which file wins and which folder spelling is kept.
Counts generate(const Options& options, const QString& root) {
    FirmwareWriter writer(root, options.sizeKib);
    Counts counts;

    // Read every list first, so a bad list stops the run before anything is written.
    struct Pending {
        // Kept only to name the list when one of its entries clashes.
        QString list;
        QList<QStringList> entries;
        bool language;
    };
    QList<Pending> pending;
    for (std::size_t index : options.items) {
        const auto& item = catalogue::kCatalogue[index];
        QString fixed = platform::toQString(item.fixedList);
        // The catalogue's path may start with the folder that --lists already names, so those 7
        // characters are cut off; otherwise the folder would appear twice in the path.
        if (fixed.startsWith(QLatin1String("SISDel\\")))
            fixed = fixed.mid(7);
        pending.append({fixed, readList(options.lists, fixed), false});
        if (catalogue::hasLangList(item)) {
            const QString lang =
                QStringLiteral("lang\\") + platform::toQString(item.langList) + QStringLiteral(".txt");
            pending.append({lang, readList(options.lists, lang), true});
        }
    }

    // The phone's own resource file comes first, so "resource" keeps its lower-case spelling.
    const QStringList resource = {QStringLiteral("resource")};
    // No isFree() test is needed here: the writer is still empty and parseLangs() has removed
    // repeated codes.
    writer.write(resource + QStringList{QStringLiteral("avkon.rsc")}, QStringLiteral("avkon.rsc"));
    ++counts.avkon;
    for (const QString& code : options.langs) {
        const QString name = QStringLiteral("avkon.r") + code;
        writer.write(resource + QStringList{name}, name);
        ++counts.avkon;
    }

    // Runs on across all lists and languages. With --recase-every 3 the 3rd, 6th and 9th file
    // written from the lists are due, wherever one list ends and the next begins.
    long long listed = 0;
    auto writeListed = [&](const QString& list, QStringList parts) {
        // Has to come before the isFree() test, which would report a repeated entry as a clash.
        // Repeats return before `listed` grows, so they do not shift which files are recased.
        if (writer.contains(parts))
            return; // named twice: one file
        // What remains is a real clash: either the path is already a folder, or one of its parents
        // is already a file.
        if (!writer.isFree(parts))
            throw InputError(QDir(options.lists).filePath(platform::toNative(list)) +
                             QStringLiteral(": \"\\") + parts.join(QLatin1Char('\\')) +
                             QStringLiteral("\" is a folder of another entry"));
        QString name = parts.last();
        ++listed;
        if (options.recaseEvery > 0 && listed % options.recaseEvery == 0) {
            const QString recased = toggledCase(name);
            // A name without letters uses up its turn; the recasing is not passed on to the next
            // file.
            if (recased != name) {
                name = recased;
                ++counts.recased;
            }
        }
        writer.write(parts, name);
        ++counts.fromLists;
    };
    for (const Pending& list : pending) {
        if (!list.language) {
            for (const QStringList& parts : list.entries)
                writeListed(list.list, parts);
            continue;
        }
        // The whole list is gone through for one language before the next. With codes 01 and 16,
        // the entry \resource\apps\calc gives calc.r01 and later calc.r16.
        for (const QString& code : options.langs) {
            // A copy on purpose: the suffix is appended to it, and the stored entry is needed
            // unchanged for the next code.
            for (QStringList parts : list.entries) {
                parts.last() += QStringLiteral(".r") + code;
                writeListed(list.list, parts);
            }
        }
    }

    // Files other applications share stay on every phone, whichever items are chosen.
    for (const SharedFile& shared : sharedFiles()) {
        // A fixed file gets a list with one empty code, so the loop runs once and adds no suffix.
        const QStringList codes = shared.language ? options.langs : QStringList{QString()};
        for (const QString& code : codes) {
            QStringList parts = shared.parts;
            if (shared.language)
                parts.last() += QStringLiteral(".r") + code;
            if (!writer.isFree(parts))
                continue; // a list names it: the list's file stands
            writer.write(parts, parts.last());
            ++counts.shared;
        }
    }

    // kFixedFolders refers to box numbers, while the options hold catalogue indices, so these are
    // translated first.
    QSet<int> boxes;
    for (std::size_t index : options.items)
        boxes.insert(catalogue::kCatalogue[index].checkBox);
    for (const auto& folder : kFixedFolders) {
        if (!boxes.contains(folder.box1) && !(folder.box2 && boxes.contains(folder.box2)))
            continue;
        for (const char* file : folder.files) {
            if (!file)
                break;
            const QStringList parts = componentsOf(QString::fromLatin1(file));
            // A chosen list may already have named this file; that copy stays and is counted under
            // the lists.
            if (!writer.isFree(parts))
                continue;
            writer.write(parts, parts.last());
            ++counts.fixedFolders;
        }
    }

    Filler filler;
    // Only files that are written count, so the requested number is reached even if some names are
    // taken. The loop ends because next() does not repeat a path.
    while (counts.filler < options.filler) {
        const QStringList parts = filler.next();
        if (!writer.isFree(parts))
            continue;
        writer.write(parts, parts.last());
        ++counts.filler;
    }
    counts.files = writer.count();
    counts.bytes = writer.bytes();
    return counts;
}

// The firmware is written into a sibling staging folder and renamed into place at the end,
// so an interrupted or failed run never leaves a half-written firmware under the given name.
int run(const Options& options) {
    const QFileInfo lists(options.lists);
    if (!lists.isDir())
        throw InputError(lists.absoluteFilePath() + QStringLiteral(": no such folder (--lists)"));
    // Made absolute and cleaned so that "fw/" becomes a path ending in "fw"; a trailing slash
    // would leave fileName() empty in the staging name below.
    const QString out = QDir::cleanPath(QFileInfo(options.out).absoluteFilePath());
    const QFileInfo outInfo(out);
    if (outInfo.exists()) {
        if (!outInfo.isDir())
            throw InputError(out + QStringLiteral(": exists and is no folder (--out)"));
        // Hidden and system entries count too, so a folder holding nothing but a dot file is
        // refused.
        if (!QDir(out).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            throw InputError(out +
                             QStringLiteral(": the folder is not empty; remove it or name another (--out)"));
    }
    // Missing parent folders are created now because the staging folder goes there. They stay even
    // if the run fails later.
    const QString parent = outInfo.absolutePath();
    if (!QDir().mkpath(parent))
        throw platform::FileError(parent, QStringLiteral("The folder cannot be created."),
                                  QStringLiteral("Cannot create folder"));
    // Output /tmp/fw and process 4321 give /tmp/.fw.partial-4321. Using the same parent lets the
    // final rename avoid copying between file systems, and the process number keeps simultaneous
    // runs apart.
    const QString staging = parent + QStringLiteral("/.") + outInfo.fileName() + QStringLiteral(".partial-") +
                            QString::number(::getpid());
    // A folder that is already there is refused, not reused, so old files cannot mix with the new
    // tree.
    if (QFileInfo::exists(staging) || !QDir().mkdir(staging))
        throw platform::FileError(staging, QStringLiteral("The staging folder cannot be created."),
                                  QStringLiteral("Cannot create folder"));
    // Removes the staging folder on every way out of run(), exceptions included, as long as `path`
    // is set. It is created right after the folder so that no failure can slip in between.
    struct Cleanup {
        QString path;
        ~Cleanup() {
            if (!path.isEmpty())
                QDir(path).removeRecursively();
        }
    } cleanup{staging};

    const Counts counts = generate(options, staging);

    // Frees the name for the rename. rmdir only removes an empty folder, so if something has been
    // put there since the first check, this fails and nothing is lost.
    if (outInfo.exists() && !QDir().rmdir(out))
        throw platform::FileError(out, QStringLiteral("The empty folder cannot be replaced."),
                                  QStringLiteral("Cannot replace folder"));
    if (!QDir().rename(staging, out))
        throw platform::FileError(out, QStringLiteral("The written firmware cannot be moved into place."),
                                  QStringLiteral("Cannot create folder"));
    // From here on the tree belongs to the output name, so the cleanup is switched off. This may
    // only happen after the rename has succeeded.
    cleanup.path.clear();

    // The temporary stream flushes when the statement ends, so the summary is written before run()
    // returns.
    QTextStream(stdout) << "make-demo-firmware: " << out << ": " << counts.files << " files, " << counts.bytes
                        << " bytes (" << counts.fromLists << " from the lists, " << counts.recased
                        << " of them recased; " << counts.shared << " shared by other applications; "
                        << counts.avkon << " avkon resources for " << options.langs.size() << " languages; "
                        << counts.fixedFolders << " in fixed folders; " << counts.filler << " filler)\n";
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // Has to exist before QCoreApplication::arguments() is called below.
    QCoreApplication app(argc, argv);
    // Both streams buffer their text and flush it when they are destroyed, as main() returns.
    QTextStream out(stdout);
    QTextStream err(stderr);
    Options options;
    try {
        // Exit codes: 0 for help or a finished firmware, 2 for a bad command line, 1 for any other
        // failure caught here.
        if (!parseArguments(QCoreApplication::arguments(), &options)) {
            out << kUsage;
            return 0;
        }
        return run(options);
    } catch (const UsageError& e) {
        err << "make-demo-firmware: " << e.message << "\n(see make-demo-firmware --help)\n";
        return 2;
    } catch (const InputError& e) {
        err << "make-demo-firmware: " << e.message << '\n';
        return 1;
    } catch (const platform::FileError& e) {
        err << "make-demo-firmware: " << e.message() << '\n';
        return 1;
    } catch (const std::exception& e) {
        // Has to stay the last handler: UsageError and InputError derive from std::exception, and
        // what() would give only their fixed word instead of the message.
        err << "make-demo-firmware: " << e.what() << '\n';
        return 1;
    }
}
