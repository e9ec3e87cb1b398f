#pragma once
// The interface texts: which section and key of a language file each caption, tooltip and
// message comes from, its built-in English default, and the control or text that receives it.
// The catalogue captions take their keys and defaults from the catalogue's English names.
#include "catalogue/Catalogue.h"

#include <array>
#include <string_view>

namespace texts {

enum class Receiver {
    CheckBoxCaption,    // CheckBoxN of the main window
    ButtonCaption,      // ButtonN of the main window
    LabelCaption,       // LabelN of the main window
    SpeedButtonHint,    // tooltip of SpeedButtonN
    InterfaceText,      // one of the texts held for the run (InterfaceText)
    DialogLabelCaption, // the path dialog's Label1
    DialogCaption,      // the path dialog's title
};

// The texts held for the whole run.
enum InterfaceText {
    MsgNoPath,
    MsgPackageNotFound,
    MsgDone,
    MsgListEmpty,
    MsgDeleteSetWiz,
    MsgDeleteBrowser,
    LblWillBeFreed,
    MsgSpecifyDirectory,
    MsgFirmwareMissing,   // %1: the firmware folder as typed
    MsgFirmwareNotFolder, // %1: the firmware folder as typed
    HintItemFiles,    // the size line of a box's tooltip: %1 files, %2 megabytes
    HintItemOneFile,  // the same for an item of one file
    MsgLogNotWritten, // followed by the log file and the reason
    // Delete's warning about listed files other programs need, its buttons, the closing note
    // and the removal list's tooltip on such a line.
    MsgProtectedFiles,
    MsgProtectedNeededBy, // %1: who needs the file
    MsgAndMore,           // %1: how many more are not shown
    MsgProtectedQuestion,
    MsgProtectedKept, // %1: how many were kept
    BtnKeepProtected,
    BtnDeleteProtected,
    BtnCancel,
    HintProtected, // %1: who needs the file
};

struct TextRow {
    std::string_view section;
    std::string_view key;
    std::string_view defaultText; // UTF-8
    Receiver receiver;
    int number; // the control's designer number, or an InterfaceText
};

inline constexpr std::string_view kOptionBoxCaption = "version 3.06";
inline constexpr std::string_view kSelectAllCaption = "Select All";

namespace detail {
// A catalogue caption: key and default are the item's English name.
constexpr TextRow appCheck(int checkBox) {
    const std::string_view name = catalogue::kCatalogue[catalogue::indexOfBox(checkBox).value()].englishName;
    return {"AppCheck", name, name, Receiver::CheckBoxCaption, checkBox};
}
constexpr TextRow fixedAppCheck(std::string_view caption, int checkBox) {
    return {"AppCheck", caption, caption, Receiver::CheckBoxCaption, checkBox};
}
} // namespace detail

// The main window's texts in the order Lang reads and assigns them.
// clang-format off
inline constexpr std::array<TextRow, 84> kMainWindowTexts{{
    detail::appCheck(6),  detail::appCheck(2),  detail::appCheck(1),  detail::appCheck(8),
    detail::appCheck(7),  detail::appCheck(26), detail::appCheck(16), detail::appCheck(13),
    detail::appCheck(39), detail::appCheck(42), detail::appCheck(49), detail::appCheck(3),
    detail::appCheck(25), detail::appCheck(20), detail::appCheck(19), detail::appCheck(18),
    detail::appCheck(15), detail::appCheck(36), detail::appCheck(34), detail::appCheck(41),
    detail::appCheck(43), detail::appCheck(9),
    detail::fixedAppCheck(kOptionBoxCaption, catalogue::kOptionBox),
    detail::appCheck(5),  detail::appCheck(21), detail::appCheck(12), detail::appCheck(22),
    detail::appCheck(45), detail::appCheck(35), detail::appCheck(40), detail::appCheck(48),
    detail::appCheck(23), detail::appCheck(32), detail::appCheck(33), detail::appCheck(14),
    detail::appCheck(11), detail::appCheck(17), detail::appCheck(37), detail::appCheck(4),
    detail::appCheck(44), detail::appCheck(46), detail::appCheck(24), detail::appCheck(27),
    detail::appCheck(28), detail::appCheck(10), detail::appCheck(50), detail::appCheck(30),
    detail::fixedAppCheck(kSelectAllCaption, catalogue::kSelectAllBox),

    {"Btn",  "Calculate",                 "Calculate",              Receiver::ButtonCaption,   2},
    {"Btn",  "Return",                    "Return",                 Receiver::ButtonCaption,   1},
    {"Btn",  "Backup",                    "Backup",                 Receiver::ButtonCaption,   4},
    {"Lbl",  "How many free places?",     "How many free places?",  Receiver::LabelCaption,    6},
    {"Lbl",  "Application Backup",        "Application Backup",     Receiver::LabelCaption,    7},
    {"Lbl",  "Files to delete",           "Files to delete:",       Receiver::LabelCaption,    3},
    {"Lbl",  "Path to the firmware",      "Path to the firmware:",  Receiver::LabelCaption,    1},
    {"Lbl",  "Themes",                    "Themes",                 Receiver::LabelCaption,    2},
    {"Lbl",  "Will be freed",             "Will be freed:",         Receiver::LabelCaption,    4},
    {"Lbl",  "Language",                  "Language",               Receiver::LabelCaption,    8},
    {"Hint", "Open",                      "Open",                   Receiver::SpeedButtonHint, 2},
    {"Hint", "Save",                      "Save",                   Receiver::SpeedButtonHint, 1},
    {"Hint", "Clear",                     "Clear",                  Receiver::SpeedButtonHint, 3},
    {"Hint", "Add",                       "Add",                    Receiver::SpeedButtonHint, 5},
    {"Hint", "Delete",                    "Delete",                 Receiver::SpeedButtonHint, 4},
    {"Msg",  "Msg_Do_not_enter_the_path", "Do not enter the path to the firmware!",
     Receiver::InterfaceText, MsgNoPath},
    {"Msg",  "Msg_Package_not_found",     "Package for the recovery can not be found!",
     Receiver::InterfaceText, MsgPackageNotFound},
    {"Msg",  "Msg_Done",                  "Done!",                  Receiver::InterfaceText, MsgDone},
    {"Msg",  "Msg_List_empty",            "List to remove empty!",  Receiver::InterfaceText, MsgListEmpty},
    {"Msg",  "Msg_delete_Set_wiz",
     "When you delete a \"Settings wizard\" will not tune e-mail. Still add to the list?",
     Receiver::InterfaceText, MsgDeleteSetWiz},
    {"Msg",  "Msg_delete_Nokia_Browser",
     "When you delete a \"Nokia Browser\" will not work \"OVI Maps\" and \"E-Mail\". Still add to the list?",
     Receiver::InterfaceText, MsgDeleteBrowser},
    // The same key as Label4's caption: the prefix of the estimate's result.
    {"Lbl",  "Will be freed",             "Will be freed:",         Receiver::InterfaceText, LblWillBeFreed},
    {"Msg",  "Msg_Firmware_missing",      "The firmware folder \"%1\" does not exist.",
     Receiver::InterfaceText, MsgFirmwareMissing},
    {"Msg",  "Msg_Firmware_not_folder",   "The firmware folder \"%1\" is not a folder.",
     Receiver::InterfaceText, MsgFirmwareNotFolder},
    {"Hint", "Item size",                 "%1 files, %2 MB",        Receiver::InterfaceText, HintItemFiles},
    {"Hint", "Item size one file",        "%1 file, %2 MB",         Receiver::InterfaceText, HintItemOneFile},
    {"Msg",  "Msg_Log_not_written",       "This command could not be recorded in the log:",
     Receiver::InterfaceText, MsgLogNotWritten},
    {"Msg",  "Msg_Protected_files",
     "Other programs need these listed files and do not start without them:",
     Receiver::InterfaceText, MsgProtectedFiles},
    {"Msg",  "Msg_Protected_needed_by",   "needed by %1",           Receiver::InterfaceText, MsgProtectedNeededBy},
    {"Msg",  "Msg_And_more",              "and %1 more",            Receiver::InterfaceText, MsgAndMore},
    {"Msg",  "Msg_Protected_question",    "Keep them and delete the rest of the list?",
     Receiver::InterfaceText, MsgProtectedQuestion},
    {"Msg",  "Msg_Protected_kept",        "%1 listed files that other programs need were kept.",
     Receiver::InterfaceText, MsgProtectedKept},
    {"Btn",  "Keep protected",            "Keep them, delete the rest", Receiver::InterfaceText, BtnKeepProtected},
    {"Btn",  "Delete protected",          "Delete them too",        Receiver::InterfaceText, BtnDeleteProtected},
    {"Btn",  "Cancel",                    "Cancel",                 Receiver::InterfaceText, BtnCancel},
    {"Hint", "Protected line",
     "Needed by %1: they do not start without this file. Delete keeps it unless you choose otherwise.",
     Receiver::InterfaceText, HintProtected},
}};

// The four catalogue boxes that show the item's full Russian name on hover, in every interface
// language; it stays the first line of their tooltip.
struct FixedHint {
    int checkBox;
    std::string_view text; // UTF-8
};
inline constexpr std::array<FixedHint, 4> kFixedCheckBoxHints{{
    {20, "Голосовые команды"},
    {19, "Чтение сообщений"},
    {18, "Активные заметки"},
    {37, "Электронная почта"},
}};

// The path dialog's texts, read once at start-up in this order.
inline constexpr std::array<TextRow, 3> kPathDialogTexts{{
    {"Lbl", "Enter the path to the firmware", "Enter the path to the firmware", Receiver::DialogLabelCaption, 1},
    {"Lbl", "Enter the path",                 "Enter the path",                 Receiver::DialogCaption,      0},
    {"Msg", "Specify_the_directory", "Specify the directory with the unpacked firmware",
     Receiver::InterfaceText, MsgSpecifyDirectory},
}};
// clang-format on

// The catalogue captions in catalogue order, for naming items outside the window.
inline constexpr std::array<TextRow, catalogue::kCatalogue.size()> kCatalogueCaptions = [] {
    std::array<TextRow, catalogue::kCatalogue.size()> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = detail::appCheck(catalogue::kCatalogue[i].checkBox);
    return rows;
}();

namespace detail {
// Every catalogue box, the option box and the select-all box receive exactly one caption.
constexpr bool everyBoxOnce() {
    std::array<int, 51> seen{};
    for (std::size_t i = 0; i < 48; ++i) {
        const TextRow& row = kMainWindowTexts[i];
        if (row.receiver != Receiver::CheckBoxCaption || row.number < 1 || row.number > 50)
            return false;
        ++seen[std::size_t(row.number)];
    }
    for (const catalogue::CatalogueItem& item : catalogue::kCatalogue)
        if (seen[std::size_t(item.checkBox)] != 1)
            return false;
    return seen[catalogue::kOptionBox] == 1 && seen[catalogue::kSelectAllBox] == 1;
}
static_assert(everyBoxOnce());
} // namespace detail

} // namespace texts
