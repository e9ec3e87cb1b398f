#include "app/Fonts.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>

void loadDesignFonts() {
    for (const char* path : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf",
                             "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"}) {
        const QString file = QString::fromLatin1(path);
        if (QFile::exists(file))
            QFontDatabase::addApplicationFont(file);
    }
    // Chinese and Cyrillic glyphs missing from Tahoma come from the CJK font.
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("WenQuanYi Micro Hei"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("WenQuanYi Micro Hei"));
}
