#include "app/Fonts.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>

namespace {

struct DesignFont {
    const char* path;
    const char* family;
    // Whether a font of this family that the system already lists will do instead of the file.
    bool systemFamilyWillDo;
};

// Only the regular Tahoma: the bold face of this metric-compatible font is wider but barely
// heavier, while the bold Qt derives from the regular face reads as bold and keeps the widths.
// The CJK font is a system font: fontconfig lists it already wherever its package is installed,
// and reading its 5 MB file once more costs start-up 10 ms or more.
constexpr DesignFont kDesignFonts[] = {
    {"/usr/share/wine/fonts/tahoma.ttf", "Tahoma", false},
    {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", "WenQuanYi Micro Hei", true},
};

} // namespace

void loadDesignFonts() {
    for (const DesignFont& font : kDesignFonts) {
        if (font.systemFamilyWillDo && QFontDatabase::hasFamily(QLatin1String(font.family)))
            continue;
        const QString file = QString::fromLatin1(font.path);
        if (QFile::exists(file))
            QFontDatabase::addApplicationFont(file);
    }
    // Chinese and Cyrillic glyphs missing from Tahoma come from the CJK font.
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("WenQuanYi Micro Hei"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("WenQuanYi Micro Hei"));
}
