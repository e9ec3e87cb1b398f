// The INI reader and writer on any bytes. The input is the file, optionally followed by
// writes: 0x01 section 0x02 key 0x02 value, repeated (UTF-8). Two writes of config.ini's own
// keys always follow. After the save, the file reads back every value written, and every key
// the writes did not touch reads as it did before; a save that is refused leaves the file's
// bytes as they were.
#include "FuzzKit.h"
#include "platform/FileError.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QStringList>

namespace {

struct Key {
    QString section;
    QString key;
};

// How the reader matches names: blanks around them dropped, letter case ignored.
QString matchForm(const Key& key) {
    return key.section.trimmed().toCaseFolded() + QChar(0) + key.key.trimmed().toCaseFolded();
}

// Section and key names as they appear in the text, to read before and after the writes.
QList<Key> keysIn(const QByteArray& bytes) {
    QList<Key> keys;
    QString section;
    for (const QString& line : platform::splitLines(platform::decodeText(bytes))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.lastIndexOf(QLatin1Char(']')) > 0) {
            section = trimmed.mid(1, trimmed.lastIndexOf(QLatin1Char(']')) - 1);
            continue;
        }
        const qsizetype at = line.indexOf(QLatin1Char('='));
        if (at > 0 && keys.size() < 64)
            keys.append({section, line.left(at)});
    }
    return keys;
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\x01');
    const QByteArray content = split < 0 ? input : input.left(split);
    QList<std::pair<Key, QString>> writes;
    if (split >= 0) {
        for (const QByteArray& part : input.mid(split + 1).split('\x01')) {
            const QList<QByteArray> fields = part.split('\x02');
            if (fields.size() == 3)
                writes.append({{QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1])},
                               QString::fromUtf8(fields[2])});
        }
    }
    writes.append({{QStringLiteral("RSW-config"), QStringLiteral("FW_Path")}, QStringLiteral("/home/me/fw")});
    writes.append(
        {{QStringLiteral("RSW-config"), QStringLiteral("MinimizeWindowPatch")}, QStringLiteral("0")});

    const QString path = fuzzkit::writeInput(QStringLiteral("config.ini"), data, std::size_t(content.size()));
    const QString absent = QStringLiteral("<absent>");
    platform::IniFile file(path);
    const QList<Key> keys = keysIn(content);
    QStringList before;
    for (const Key& key : keys)
        before.append(file.readString(key.section, key.key, absent));

    QHash<QString, QString> written; // match form -> value
    for (const auto& [key, value] : writes) {
        try {
            file.setString(key.section, key.key, value);
        } catch (const platform::FileError&) {
            continue; // a name or value that could not read back is refused
        }
        written.insert(matchForm(key), value);
        if (file.readString(key.section, key.key, absent) != value)
            fuzzkit::fail("a value written reads back before the save", key.key + QLatin1Char('=') + value);
    }
    try {
        file.save();
    } catch (const platform::FileError& error) {
        if (readBytes(path) != content)
            fuzzkit::fail("a refused save leaves the file as it was", error.message());
        return 0;
    }

    const platform::IniFile saved(path);
    for (const auto& [key, value] : writes) {
        const auto expected = written.constFind(matchForm(key));
        if (expected != written.constEnd() &&
            saved.readString(key.section, key.key, absent) != expected.value())
            fuzzkit::fail("a value written reads back after the save", key.key + QLatin1Char('=') + value);
    }
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (written.contains(matchForm(keys[i])))
            continue;
        if (saved.readString(keys[i].section, keys[i].key, absent) != before[i])
            fuzzkit::fail("a key not written reads as before", keys[i].key);
    }
    return 0;
}
