#pragma once
// The catalogue: the 46 removable items (41 applications, 5 themes) in catalogue order, the
// order in which the list walk visits them. Which firmware files an item covers lives in its
// list files under SISDel, not here.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace catalogue {

struct CatalogueItem {
    std::string_view englishName;   // key in [AppCheck], and the caption when the file lacks it
    int checkBox;                   // the number of its CheckBoxN on the main window
    std::string_view designCaption; // UTF-8
    int left, top, width;           // place in the main window; every box is 17 high
    std::string_view fixedList;     // relative to the current folder, with '\'
    std::string_view langList;      // SISDel\lang\<langList>.txt; empty when it has none
    std::string_view archiveName;   // back\<archiveName>.rsis
};

inline constexpr int kBoxHeight = 17;
inline constexpr int kSelectAllBox = 29; // CheckBox29: select all, no catalogue item
// CheckBox38: "version 3.06" under OVI Maps. Only its enabled state follows OVI Maps; no
// command reads its tick.
inline constexpr int kOptionBox = 38;
inline constexpr int kOviMapsBox = 9;
inline constexpr int kSettingsWizardBox = 3;
inline constexpr int kNokiaBrowserBox = 36;
inline constexpr int kAdobeReaderBox = 7;
inline constexpr int kQuickOfficeBox = 8;
inline constexpr int kHelpBox = 17;

// clang-format off
inline constexpr std::array<CatalogueItem, 46> kCatalogue{{
    {"Settings wizard", 3,  "Мастер настроек",   115,  16, 104, "SISDel\\settingwizard.txt",         "settingwizard",        "settingwizard"},
    {"Podcasting",      4,  "Подкасты",          334, 177,  76, "SISDel\\podcasting.txt",            "podcasting",           "podcasting"},
    {"Ovi Music",       5,  "Музыка OVI",        231,  62,  84, "SISDel\\musicshop.txt",             "musicshop",            "musicshop"},
    {"Drawing",         6,  "Рисовалка",          13,  16,  76, "SISDel\\Drawing.txt",               "Drawing",              "Drawing"},
    {"Adobe Reader",    7,  "Adobe Reader",       13, 108,  88, "SISDel\\adobereader.txt",           "adobereader",          "adobereader"},
    {"Quick Office",    8,  "Quick Office",       13,  85,  75, "SISDel\\quickoffice.txt",           "quickoffice",          "quickoffice"},
    {"OVI Maps",        9,  "OVI Maps",          231,  16,  76, "SISDel\\NokiaMaps.txt",             "NokiaMaps",            "NokiaMaps"},
    {"FileBrowser",     2,  "FileBrowser",        13,  39,  75, "SISDel\\filebrowser.txt",           "",                     "filebrowser"},
    {"ZIP Manager",     1,  "ZIP Manager",        13,  62,  88, "SISDel\\zip_manager.txt",           "zip_manager",          "zip_manager"},
    {"Search",          11, "Поиск",             334, 108,  56, "SISDel\\search.txt",                "search",               "search"},
    {"Ovi store",       12, "Магазин OVI",       231, 108,  84, "SISDel\\ovi_store.txt",             "ovi_store",            "ovi_store"},
    {"Calculator",      34, "Калькулятор",       115, 177,  83, "SISDel\\Calc.txt",                  "Calc",                 "Calc"},
    {"Radio",           32, "Радио",             334,  39,  56, "SISDel\\Radio.txt",                 "Radio",                "Radio"},
    {"Dictionary",      33, "Словарь",           334,  62,  68, "SISDel\\dictionary.txt",            "dictionary",           "dictionary"},
    {"Voice recorder",  35, "Диктофон",          231, 177,  75, "SISDel\\voicerecorder.txt",         "voicerecorder",        "voicerecorder"},
    {"E-Mail",          37, "Элек. почта",       334, 154,  82, "SISDel\\email.txt",                 "email",                "email"},
    {"Nokia Browser",   36, "Nokia Browser",     115, 154,  97, "SISDel\\browser.txt",               "browser",              "browser"},
    {"Ovi Contacts",    39, "Контакты OVI",       13, 200,  88, "SISDel\\OviContact.txt",            "OviContact",           "OviContact"},
    {"Slide to Unlock", 40, "Slide to Unlock",   231, 200,  97, "SISDel\\SlideUnlock.txt",           "SlideUnlock",          "SlideUnlock"},
    {"Accessory setup", 41, "Настр. аксесуар.",  115, 200, 104, "SISDel\\Accessery.txt",             "Accessery",            "Accessery"},
    {"Phone switch",    42, "Перенос дан.",       13, 223,  88, "SISDel\\Switch.txt",                "Switch",               "Switch"},
    {"Online Support",  43, "Онлайн поддерж.",   115, 223, 110, "SISDel\\OnlineSupport.txt",         "OnlineSupport",        "OnlineSupport"},
    {"Image print",     44, "Фотопечать",        334, 200,  83, "SISDel\\ImagePrint.txt",            "ImagePrint",           "ImagePrint"},
    {"Image Editor",    45, "Ред. изображ.",     231, 154,  91, "SISDel\\ImageEditor.txt",           "ImageEditor",          "ImageEditor"},
    {"Video Call",      46, "Видеовызов",        334, 223,  83, "SISDel\\VideoCall.txt",             "VideoCall",            "VideoCall"},
    {"Conversation",    48, "Переписки",         231, 223,  91, "SISDel\\Conversation.txt",          "Conversation",         "Conversation"},
    {"Speed dial",      49, "Быстрый набор",      13, 246, 104, "SISDel\\Speeddial.txt",             "Speeddial",            "Speeddial"},
    {"About",           13, "О программе",        13, 177,  84, "SISDel\\about.app",                 "about",                "about"},
    {"Active notes",    18, "Акт. Заметки",      115, 108,  97, "SISDel\\activenotes.app",           "activenotes",          "activenotes"},
    {"Chat",            14, "Чат",               334,  85,  45, "SISDel\\Chat.app",                  "Chat",                 "Chat"},
    {"Help",            17, "Справка",           334, 131,  75, "SISDel\\help.app",                  "help",                 "help"},
    {"My Nokia",        16, "My Nokia",           13, 154,  75, "SISDel\\My Nokia.app",              "My Nokia",             "My Nokia"},
    {"Notes",           15, "Заметки",           115, 131,  68, "SISDel\\Notes.app",                 "Notes",                "Notes"},
    {"Ovi Sync",        21, "Синхрон. OVI",      231,  85,  97, "SISDel\\OVI Sync.app",              "OVI Sync",             "OVI Sync"},
    {"Message reader",  19, "Чтение Сообщ.",     115,  85, 104, "SISDel\\TTS + Message Reader.app",  "TTS + Message Reader", "TTS + Message Reader"},
    {"Voice commands",  20, "Голосовые ком.",    115,  62,  97, "SISDel\\VOICECOMMANDS.app",         "VOICECOMMANDS",        "VOICECOMMANDS"},
    {"Share Online",    22, "Обмен в интер.",    231, 131,  97, "SISDel\\share online_sbaeo.app",    "share online_sbaeo",   "share online_sbaeo"},
    {"Converter",       23, "Конвертер",         334,  16,  76, "SISDel\\Converter.app",             "Converter",            "Converter"},
    {"Operator menu",   25, "Меню оператора",    115,  39, 103, "SISDel\\Operator Menu.app",         "Operator Menu",        "Operator Menu"},
    {"Welcome",         26, "Welcome",            13, 131,  70, "SISDel\\Welcome2.app",              "Welcome2",             "Welcome2"},
    {"SW update",       30, "Обновление ПО",     115, 246, 104, "SISDel\\ApplicationUpdate.txt",     "ApplicationUpdate",    "ApplicationUpdate"},
    // The "Light" and "Dark" boxes each use the other theme's list, as the program always
    // has: archives already made under their names hold these files, so the swap stays.
    {"Light",           24, "Light",             422,  39,  48, "SISDel\\Themes\\Dark.txt",          "",                     "Light"},
    {"Dark",            27, "Dark",              422,  62,  37, "SISDel\\Themes\\Light.txt",         "",                     "Dark"},
    {"White",           28, "White",             422,  85,  48, "SISDel\\Themes\\White.txt",         "",                     "White"},
    {"Pink",            10, "Pink",              422, 108,  40, "SISDel\\Themes\\Pink.txt",          "",                     "Pink"},
    {"Blue",            50, "Blue",              422, 131,  37, "SISDel\\Themes\\Blue.txt",          "",                     "Blue"},
}};

// The presence scan visits the items in this order (indices into kCatalogue).
inline constexpr std::array<int, 46> kScanOrder{{
    27,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 28, 29, 30, 31, 32, 33, 34, 35, 37, 38, 39,
    36, 41, 42, 43, 12, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 44, 45, 40,
}};
// clang-format on

// The catalogue index of the item shown by CheckBoxN, or nullopt for boxes outside it.
constexpr std::optional<std::size_t> indexOfBox(int checkBox) {
    for (std::size_t i = 0; i < kCatalogue.size(); ++i)
        if (kCatalogue[i].checkBox == checkBox)
            return i;
    return std::nullopt;
}

constexpr bool hasLangList(const CatalogueItem& item) {
    return !item.langList.empty();
}

} // namespace catalogue
