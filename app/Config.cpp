/*
 * Maps three settings to keys of one INI section; both directions open the file anew at the path
 * from programLocations(). read() supplies a default for each key, and write() sets all three
 * before its single save().
 */
#include "app/Config.h"

#include "commands/Locations.h"
#include "platform/IniFile.h"

namespace config {

namespace {
const QString kSection = QStringLiteral("RSW-config");
const QString kFwPath = QStringLiteral("FW_Path");
const QString kMinimize = QStringLiteral("MinimizeWindowPatch");
const QString kLang = QStringLiteral("Lang");
} // namespace

QString filePath() {
    return commands::programLocations().config;
}

Settings read(const QString& fwPathDefault) {
    const platform::IniFile file(filePath());
    Settings settings;
    settings.fwPath = file.readString(kSection, kFwPath, fwPathDefault);
    settings.minimizeWindowPatch = file.readBool(kSection, kMinimize, true);
    // The stored codes are not file names: "en" stands for entry 0, anything else for entry 1.
    settings.languageIndex =
        file.readString(kSection, kLang, QStringLiteral("en")) == QLatin1String("en") ? 0 : 1;
    return settings;
}

void write(const QString& fwPath, bool panelExpanded, int languageIndex) {
    platform::IniFile file(filePath());
    file.setString(kSection, kFwPath, fwPath);
    // The stored flag is the argument reversed, so an expanded panel comes back from read() as
    // minimizeWindowPatch false.
    file.setBool(kSection, kMinimize, !panelExpanded);
    // Index 0 and index 1 survive a write and a read; any other index comes back as 1.
    file.setString(kSection, kLang, languageIndex == 0 ? QStringLiteral("en") : QStringLiteral("ru"));
    file.save();
}

} // namespace config
