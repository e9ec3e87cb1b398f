#include "app/Fonts.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>

void loadDesignFonts() {
    // Only the regular Tahoma: the bold face of this metric-compatible font is wider but barely
    // heavier, while the bold Qt derives from the regular face reads as bold and keeps the widths.
    for (const char* path :
         {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"}) {
        const QString file = QString::fromLatin1(path);
        if (QFile::exists(file))
            QFontDatabase::addApplicationFont(file);
    }
    // Chinese and Cyrillic glyphs missing from Tahoma come from the CJK font.
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("WenQuanYi Micro Hei"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("WenQuanYi Micro Hei"));
}
