// The language-file reader on any bytes: it never fails, gives one text per row of each table,
// and every text reads as one line no longer than an INI value may be.
#include "FuzzKit.h"
#include "platform/IniFile.h"
#include "texts/LanguageFile.h"

#include <QStringList>

namespace {

void check(const QStringList& texts, std::size_t rows) {
    if (std::size_t(texts.size()) != rows)
        fuzzkit::fail("one text per row", QString::number(texts.size()));
    for (const QString& text : texts) {
        if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
            fuzzkit::fail("a text holds no line break", text);
        if (text.size() > platform::IniFile::kMaxValueLength)
            fuzzkit::fail("a text is cut at the longest value", QString::number(text.size()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = fuzzkit::writeInput(QStringLiteral("en.lng"), data, size);
    check(texts::readMainWindowTexts(path).values, texts::kMainWindowTexts.size());
    check(texts::readPathDialogTexts(path).values, texts::kPathDialogTexts.size());
    return 0;
}
