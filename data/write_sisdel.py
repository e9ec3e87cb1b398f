#!/usr/bin/env python3
"""Writes the list files under data/SISDel, their README, and data/shared-files.tsv.

The tables below and the ROM facts in data/rom-facts/rom-files.tsv are the source we edit;
the files this script writes are the data the program reads and they are committed as
written. Run it from anywhere:

    python3 data/write_sisdel.py

Two kinds of list:

- Items whose ROM build files were published (FROM_FACTS): the lists are the rows of
  rom-files.tsv for the item, `fixed` rows into the fixed list and `lang` rows into the
  language list, in the table's order, less the files that other applications or the
  platform share (OMITTED, each with its reason), plus ADDED (each with its reason).
- The other items (GENERAL, THEMES): written from general knowledge, following the patterns
  the published files show (see the README this script writes).

Folder names are written in lower case and file names as published: the phone's file system
ignores letter case, and one spelling per folder keeps a firmware unpacked from the lists
free of twin folders.

shared-files.tsv names the files the lists leave out because others use them; the
demo-firmware generator writes them so a test can show that Delete leaves them in place.
"""
import csv
import pathlib
import re
import sys

DATA = pathlib.Path(__file__).resolve().parent
ROOT = DATA / "SISDel"
FACTS = DATA / "rom-facts" / "rom-files.tsv"
SHARED = DATA / "shared-files.tsv"


def lines(text):
    return [line.strip() for line in text.strip().splitlines() if line.strip()]


# English name in the catalogue -> fixed list (folder and extension included).
FROM_FACTS = {
    "Search": "search.txt",
    "Calculator": "Calc.txt",
    "Radio": "Radio.txt",
    "Voice recorder": "voicerecorder.txt",
    "E-Mail": "email.txt",
    "Nokia Browser": "browser.txt",
    "Image print": "ImagePrint.txt",
    "Image Editor": "ImageEditor.txt",
    "Video Call": "VideoCall.txt",
    "Speed dial": "Speeddial.txt",
    "About": "about.app",
    "Chat": "Chat.app",
    "Help": "help.app",
    "Notes": "Notes.app",
    "Voice commands": "VOICECOMMANDS.app",
    "Operator menu": "Operator Menu.app",
    "SW update": "ApplicationUpdate.txt",
    "FileBrowser": "filebrowser.txt",
}

SEARCH_FW = ("the search framework that the Search application is only one client of; other "
             "applications search through it")
VOICE_UI = ("the voice recognition UI that the voice key starts for name dialling too, which "
            "works without Voice commands")
PBK_INFO = "Contacts' voice tag details view, which Contacts loads whether Voice commands is there or not"
NOTEPAD_API = ("the notepad library and its database policy, which Messaging uses for text "
               "templates; Messaging does not start without the library")
SPEED_DIAL = ("the speed dial control that the Phone application and Contacts link to; they do "
              "not start without it")
BROWSER_LAUNCHER = ("the library other applications link to open a web address in the browser; "
                    "they do not start without it")
TEL_SERVICE = ("the texts of the browser's telephony service library browsertelservice.dll, which "
               "is no part of the browser's package and stays")
IAD_API = ("the update client library applications link to ask for their own updates; they do "
           "not start without it")
ICAL = ("the iCalendar conversion plug-in and its library that Calendar and Messaging load to "
        "read and write calendar entries")

# English name -> {firmware path as published: why the list leaves it out}
OMITTED = {
    "Search": {
        r"\sys\bin\searchutilities.dll": SEARCH_FW,
        r"\sys\bin\searchclient.dll": SEARCH_FW,
        r"\sys\bin\searchserver.exe": SEARCH_FW,
    },
    "Voice commands": {
        r"\resource\apps\voiceui.mif": VOICE_UI,
        r"\sys\bin\voiceUiRecognition.dll": VOICE_UI,
        r"\sys\bin\vuivoicerecognition.exe": VOICE_UI,
        r"\resource\apps\vuivoicerecognition_aif.mif": VOICE_UI,
        r"\private\10003a3f\apps\vuivoicerecognition_reg.rsc": VOICE_UI,
        r"\System\sounds\digital\NameDiallerStartTone.wav": VOICE_UI,
        r"\System\sounds\digital\namediallerconfirmtone.wav": VOICE_UI,
        r"\System\sounds\digital\btnamediallerstarttone.wav": VOICE_UI,
        r"\resource\apps\vuivoicerecognition": VOICE_UI,
        r"\sys\bin\aiwpbkinfoviewprovider.dll": PBK_INFO,
        r"\resource\plugins\aiwpbkinfoviewprovider.rsc": PBK_INFO,
        r"\sys\bin\pbkinfoview.dll": PBK_INFO,
        r"\resource\aiwpbkinfoviewprovider": PBK_INFO,
        r"\resource\pbkinfoview": PBK_INFO,
    },
    "Notes": {
        r"\sys\bin\NpdLib.dll": NOTEPAD_API,
        r"\resource\apps\NpdLib.mif": NOTEPAD_API,
        r"\resource\NpdLib": NOTEPAD_API,
        r"\private\100012a5\policy\101F8878.spd": NOTEPAD_API,
    },
    "Speed dial": {
        r"\sys\bin\SpdCtrl.dll": SPEED_DIAL,
        r"\resource\apps\SpdCtrl.mif": SPEED_DIAL,
        r"\resource\SpdCtrl": SPEED_DIAL,
    },
    "Nokia Browser": {
        r"\sys\bin\browserlauncher.dll": BROWSER_LAUNCHER,
        r"\resource\BrowserTelService": TEL_SERVICE,
    },
    "SW update": {
        r"\sys\bin\iaupdateapi.dll": IAD_API,
    },
    "E-Mail": {
        r"\sys\bin\esmragnversit2.dll": ICAL,
        r"\resource\plugins\esmragnversit2.rsc": ICAL,
        r"\resource\esmragnversit2strings.rsc": ICAL,
        r"\sys\bin\esmrversit2.dll": ICAL,
    },
}

# English name -> [(kind, path, why the list names it though no published row does)]
ADDED = {}

# Shared files that no published row names but that our earlier lists named: the demo
# firmware holds them too, so the Delete test covers them.
OTHER_SHARED = [
    ("Help", "fixed", r"\sys\bin\hlpmodel.dll",
     "the help model library that every application's context help goes through"),
    ("Voice commands", "fixed", r"\sys\bin\nssvasapi.dll",
     "the speech recognition framework's client library, used by name dialling too"),
    ("Message reader", "fixed", r"\sys\bin\TtsUtility.dll",
     "the text-to-speech library that name dialling and the talking ringing tone use"),
    ("Message reader", "fixed", r"\sys\bin\TtsServer.exe",
     "the text-to-speech server behind that library"),
]

# The items without a published source: fixed list -> (English name, where it registers,
# stub installer or None, fixed lines, language lines or None, what it leaves out).
# Registration: "apps" for a built-in application, "import" for an upgradable one, "both"
# where we cannot know which (a missing file costs nothing; one left behind leaves a broken
# entry in the menu).
GENERAL = {
    "settingwizard.txt": ("Settings wizard", {"SettingWizard": "both"}, ["SettingWizard"], r"""
\sys\bin\SettingWizard.exe
\sys\bin\SetWizEngine.dll
\sys\bin\SetWizOperatorPlugin.dll
\sys\bin\SetWizEmailPlugin.dll
\sys\bin\SetWizMmsPlugin.dll
\sys\bin\SetWizStartupObserver.dll
\resource\apps\SettingWizard.mif
\resource\apps\SettingWizard_aif.mif
\resource\plugins\SetWizOperatorPlugin.rsc
\resource\plugins\SetWizEmailPlugin.rsc
\resource\plugins\SetWizMmsPlugin.rsc
\resource\plugins\SetWizStartupObserver.rsc
\private\2000e516\operators.xml
\private\2000e516\mailboxes.xml
\private\2000e516\backup_registration.xml
""", r"""
\resource\apps\SettingWizard
\resource\SetWizEngine
\resource\SetWizOperatorPlugin
""", ""),

    "podcasting.txt": ("Podcasting", {"Podcast": "import"}, ["Podcast"], r"""
\sys\bin\Podcast.exe
\sys\bin\PodcastEngine.dll
\sys\bin\PodcastFeedParser.dll
\sys\bin\PodcastPlayerPlugin.dll
\resource\apps\Podcast.mif
\resource\apps\Podcast_aif.mif
\resource\plugins\PodcastPlayerPlugin.rsc
\private\10207ec4\feeds.xml
\private\10207ec4\backup_registration.xml
""", r"""
\resource\apps\Podcast
\resource\PodcastEngine
""", "the podcast database, written on the phone"),

    "musicshop.txt": ("Ovi Music", {"MusicShop": "import"}, ["MusicShop"], r"""
\sys\bin\MusicShop.exe
\sys\bin\MusicShopEngine.dll
\sys\bin\MusicShopHttp.dll
\sys\bin\MusicShopDrmHelper.dll
\sys\bin\MusicShopWidgetPlugin.dll
\resource\apps\MusicShop.mif
\resource\apps\MusicShop_aif.mif
\resource\apps\MusicShop_icons.mbm
\resource\plugins\MusicShopWidgetPlugin.rsc
\private\10207bf5\musicshop.cfg
\private\10207bf5\backup_registration.xml
""", r"""
\resource\apps\MusicShop
\resource\MusicShopEngine
""", "the catalogue cache, written on the phone"),

    "Drawing.txt": ("Drawing", {"Drawing": "both"}, ["Drawing"], r"""
\sys\bin\Drawing.exe
\sys\bin\DrawingEngine.dll
\sys\bin\DrawingBrushes.dll
\resource\apps\Drawing.mif
\resource\apps\Drawing_aif.mif
\resource\apps\Drawing_brushes.mbm
\resource\apps\Drawing_palette.mbm
\private\2001b2e4\backup_registration.xml
\data\images\drawing\canvas_bg.png
""", r"""
\resource\apps\Drawing
""", "its settings file, written on the phone"),

    "adobereader.txt": ("Adobe Reader", {"AdobeReader": "import"}, ["AdobeReader"], r"""
\sys\bin\AdobeReader.exe
\sys\bin\AdobeReaderPDFEngine.dll
\sys\bin\AdobeReaderFontServer.dll
\sys\bin\AdobeReaderRecognizer.dll
\sys\bin\AdobeReaderThumbnailer.dll
\resource\apps\AdobeReader.mif
\resource\apps\AdobeReader_aif.mif
\resource\apps\AdobeReader_toolbar.mbm
\resource\plugins\AdobeReaderRecognizer.rsc
\resource\plugins\AdobeReaderThumbnailer.rsc
\private\20001f65\reader.cfg
\private\20001f65\cmap\Adobe-Japan1-UCS2.cmap
\private\20001f65\cmap\Adobe-GB1-UCS2.cmap
\private\20001f65\fonts\MinionPro-Regular.otf
\private\20001f65\fonts\MyriadPro-Regular.otf
\private\20001f65\backup_registration.xml
""", r"""
\resource\apps\AdobeReader
\resource\AdobeReaderPDFEngine
""", "its licence folders, which Delete removes itself"),

    "quickoffice.txt": ("Quick Office", {"Quickoffice": "import", "Quickword": "import",
                                          "Quicksheet": "import", "Quickpoint": "import"},
                        ["Quickoffice"], r"""
\sys\bin\Quickoffice.exe
\sys\bin\Quickword.exe
\sys\bin\Quicksheet.exe
\sys\bin\Quickpoint.exe
\sys\bin\QuickofficeEngine.dll
\sys\bin\QuickwordEngine.dll
\sys\bin\QuicksheetEngine.dll
\sys\bin\QuickpointEngine.dll
\sys\bin\QuickofficeRecognizer.dll
\sys\bin\QuickofficeFileFilters.dll
\resource\apps\Quickoffice.mif
\resource\apps\Quickword.mif
\resource\apps\Quicksheet.mif
\resource\apps\Quickpoint.mif
\resource\apps\Quickoffice_toolbar.mbm
\resource\plugins\QuickofficeRecognizer.rsc
\data\others\quickoffice\templates\blank.doc
\data\others\quickoffice\templates\blank.xls
""", r"""
\resource\apps\Quickoffice
\resource\apps\Quickword
\resource\apps\Quicksheet
\resource\apps\Quickpoint
\resource\QuickofficeEngine
""", "its licence and settings folders, which Delete removes itself"),

    "NokiaMaps.txt": ("OVI Maps", {"NokiaMaps": "import", "mnrefprovider": "both"}, ["NokiaMaps"], r"""
\sys\bin\NokiaMaps.exe
\sys\bin\MapsEngine.dll
\sys\bin\MapsRouting.dll
\sys\bin\MapsSearch.dll
\sys\bin\MapsVoiceGuidance.dll
\sys\bin\MapsLandmarksSync.dll
\sys\bin\mnrefprovider.exe
\sys\bin\MapsLocationProvider.dll
\resource\apps\NokiaMaps.mif
\resource\apps\NokiaMaps_aif.mif
\resource\apps\NokiaMaps_poi.mbm
\resource\plugins\MapsLocationProvider.rsc
\private\20001f63\maps.cfg
\private\20001f63\backup_registration.xml
\data\cities\index.dat
\data\voices\voices.xml
""", r"""
\resource\apps\NokiaMaps
\resource\MapsEngine
\resource\apps\mnrefprovider
""", "the map cache, written on the phone"),

    "zip_manager.txt": ("ZIP Manager", {"ZipMan": "both"}, ["ZipMan"], r"""
\sys\bin\ZipMan.exe
\sys\bin\ZipManEngine.dll
\sys\bin\ZipManRecognizer.dll
\resource\apps\ZipMan.mif
\resource\apps\ZipMan_aif.mif
\resource\plugins\ZipManRecognizer.rsc
\private\101f85e9\backup_registration.xml
""", r"""
\resource\apps\ZipMan
\resource\ZipManEngine
""", "its settings file, written on the phone"),

    "ovi_store.txt": ("Ovi store", {"OviStore": "import", "OviStoreLauncher": "import"}, ["OviStore"], r"""
\sys\bin\OviStore.exe
\sys\bin\OviStoreLauncher.exe
\sys\bin\OviStoreClient.dll
\sys\bin\OviStoreWidget.dll
\resource\apps\OviStore.mif
\resource\apps\OviStore_aif.mif
\resource\apps\OviStoreLauncher.mif
\resource\plugins\OviStoreWidget.rsc
\private\2002d07f\store.cfg
\private\2002d07f\backup_registration.xml
""", r"""
\resource\apps\OviStore
\resource\apps\OviStoreLauncher
""", "the store cache and downloads, written on the phone"),

    "dictionary.txt": ("Dictionary", {"Dictionary": "both"}, ["Dictionary"], r"""
\sys\bin\Dictionary.exe
\sys\bin\DictionaryEngine.dll
\sys\bin\DictionaryTts.dll
\resource\apps\Dictionary.mif
\resource\apps\Dictionary_aif.mif
\private\10281b73\dictionary.cfg
\private\10281b73\en_gb.dic
\private\10281b73\de_de.dic
\private\10281b73\fr_fr.dic
\private\10281b73\es_es.dic
\private\10281b73\backup_registration.xml
""", r"""
\resource\apps\Dictionary
""", ""),

    "OviContact.txt": ("Ovi Contacts", {"OviContacts": "import"}, ["OviContacts"], r"""
\sys\bin\OviContacts.exe
\sys\bin\OviContactsEngine.dll
\sys\bin\OviContactsPresence.dll
\sys\bin\OviContactsBarPlugin.dll
\resource\apps\OviContacts.mif
\resource\apps\OviContacts_aif.mif
\resource\apps\OviContacts_presence.mbm
\resource\plugins\OviContactsPresence.rsc
\resource\plugins\OviContactsBarPlugin.rsc
\private\20021290\backup_registration.xml
""", r"""
\resource\apps\OviContacts
\resource\OviContactsPresence
""", "the account data, written on the phone"),

    "SlideUnlock.txt": ("Slide to Unlock", {"SlideUnlock": "both"}, None, r"""
\sys\bin\SlideUnlock.exe
\sys\bin\SlideUnlockPlugin.dll
\resource\apps\SlideUnlock.mif
\resource\apps\SlideUnlock_slider.mbm
\resource\plugins\SlideUnlockPlugin.rsc
""", r"""
\resource\apps\SlideUnlock
\resource\SlideUnlockPlugin
""", "its settings file, written on the phone"),

    "Accessery.txt": ("Accessory setup", {"AccessorySetup": "apps"}, None, r"""
\sys\bin\AccessorySetup.exe
\sys\bin\AccessoryGsPlugin.dll
\resource\apps\AccessorySetup.mif
\resource\apps\AccessorySetup_aif.mif
\resource\plugins\AccessoryGsPlugin.rsc
""", r"""
\resource\apps\AccessorySetup
\resource\AccessoryGsPlugin
""", "the accessory settings and mode libraries and the accessory modes file, which the "
       "platform's accessory server uses"),

    "Switch.txt": ("Phone switch", {"Switch": "both"}, ["Switch"], r"""
\sys\bin\Switch.exe
\sys\bin\SwitchEngine.dll
\sys\bin\SwitchBtTransport.dll
\sys\bin\SwitchSyncAdapter.dll
\resource\apps\Switch.mif
\resource\apps\Switch_aif.mif
\private\10200f7d\supported_phones.xml
\private\10200f7d\backup_registration.xml
""", r"""
\resource\apps\Switch
\resource\SwitchEngine
""", "the list of paired devices, written on the phone"),

    "OnlineSupport.txt": ("Online Support", {"OnlineSupport": "import"}, ["OnlineSupport"], r"""
\sys\bin\OnlineSupport.exe
\sys\bin\OnlineSupportEngine.dll
\resource\apps\OnlineSupport.mif
\resource\apps\OnlineSupport_aif.mif
\private\2000a0b4\support.cfg
\private\2000a0b4\backup_registration.xml
""", r"""
\resource\apps\OnlineSupport
""", ""),

    "Conversation.txt": ("Conversation", {"Conversations": "both"}, ["Conversations"], r"""
\sys\bin\Conversations.exe
\sys\bin\ConversationsEngine.dll
\sys\bin\ConversationsView.dll
\sys\bin\ConversationsMsgPlugin.dll
\resource\apps\Conversations.mif
\resource\apps\Conversations_aif.mif
\resource\apps\Conversations_bubbles.mbm
\resource\plugins\ConversationsMsgPlugin.rsc
\private\2002a542\backup_registration.xml
""", r"""
\resource\apps\Conversations
\resource\ConversationsView
""", "the conversation database, written on the phone"),

    "activenotes.app": ("Active notes", {"ActiveNotes": "both"}, ["ActiveNotes"], r"""
\sys\bin\ActiveNotes.exe
\sys\bin\ActiveNotesEngine.dll
\sys\bin\ActiveNotesIdlePlugin.dll
\resource\apps\ActiveNotes.mif
\resource\apps\ActiveNotes_aif.mif
\resource\plugins\ActiveNotesIdlePlugin.rsc
\private\2000b14f\backup_registration.xml
""", r"""
\resource\apps\ActiveNotes
\resource\ActiveNotesIdlePlugin
""", "the notes database, written on the phone"),

    "My Nokia.app": ("My Nokia", {"MyNokia": "import"}, ["MyNokia"], r"""
\sys\bin\MyNokia.exe
\sys\bin\MyNokiaEngine.dll
\sys\bin\MyNokiaSmsHandler.dll
\resource\apps\MyNokia.mif
\resource\apps\MyNokia_aif.mif
\resource\plugins\MyNokiaSmsHandler.rsc
\private\2000be2d\backup_registration.xml
""", r"""
\resource\apps\MyNokia
""", "the subscription data, written on the phone"),

    "OVI Sync.app": ("Ovi Sync", {"OviSync": "import"}, ["OviSync"], r"""
\sys\bin\OviSync.exe
\sys\bin\OviSyncEngine.dll
\sys\bin\OviSyncScheduler.exe
\sys\bin\OviSyncContactsAdapter.dll
\sys\bin\OviSyncCalendarAdapter.dll
\sys\bin\OviSyncNotesAdapter.dll
\resource\apps\OviSync.mif
\resource\apps\OviSync_aif.mif
\resource\plugins\OviSyncContactsAdapter.rsc
\resource\plugins\OviSyncCalendarAdapter.rsc
\resource\plugins\OviSyncNotesAdapter.rsc
\private\20029bf7\backup_registration.xml
""", r"""
\resource\apps\OviSync
\resource\OviSyncEngine
""", "the sync profiles, written on the phone"),

    "TTS + Message Reader.app": ("Message reader", {"MsgReader": "both"}, ["MsgReader"], r"""
\sys\bin\MsgReader.exe
\sys\bin\MsgReaderEngine.dll
\sys\bin\MsgReaderAiwProvider.dll
\resource\apps\MsgReader.mif
\resource\apps\MsgReader_aif.mif
\resource\plugins\MsgReaderAiwProvider.rsc
\private\10281b2d\backup_registration.xml
\data\tts\voices\en_us_female.voc
\data\tts\voices\en_us_male.voc
\data\tts\lexicon\en_us.lex
""", r"""
\resource\apps\MsgReader
""", "the text-to-speech server, library and plug-in, which name dialling uses too (the "
       "voices stay listed: without them the speech falls silent, nothing breaks)"),

    "share online_sbaeo.app": ("Share Online", {"ShareOnline": "import"}, ["ShareOnline"], r"""
\sys\bin\ShareOnline.exe
\sys\bin\ShareOnlineEngine.dll
\sys\bin\ShareOnlineUploader.exe
\sys\bin\SbaeoFlickrPlugin.dll
\sys\bin\SbaeoOviSharePlugin.dll
\sys\bin\SbaeoVoxPlugin.dll
\sys\bin\ShareOnlineAiwProvider.dll
\resource\apps\ShareOnline.mif
\resource\apps\ShareOnline_aif.mif
\resource\plugins\SbaeoFlickrPlugin.rsc
\resource\plugins\SbaeoOviSharePlugin.rsc
\resource\plugins\SbaeoVoxPlugin.rsc
\resource\plugins\ShareOnlineAiwProvider.rsc
\private\10281f87\services.xml
\private\10281f87\backup_registration.xml
""", r"""
\resource\apps\ShareOnline
\resource\ShareOnlineEngine
""", ""),

    "Converter.app": ("Converter", {"Converter": "apps"}, None, r"""
\sys\bin\Converter.exe
\resource\apps\Converter.mif
\resource\apps\Converter_aif.mif
\private\101f4668\currencies.dat
\private\101f4668\backup_registration.xml
""", r"""
\resource\apps\Converter
""", ""),

    "Welcome2.app": ("Welcome", {"Welcome2": "both"}, ["Welcome2"], r"""
\sys\bin\Welcome2.exe
\sys\bin\WelcomeEngine.dll
\sys\bin\WelcomeStartupPlugin.dll
\resource\apps\Welcome2.mif
\resource\apps\Welcome2_aif.mif
\resource\apps\Welcome2_intro.mbm
\resource\plugins\WelcomeStartupPlugin.rsc
\private\2000e523\welcome.cfg
\private\2000e523\intro.3gp
""", r"""
\resource\apps\Welcome2
\resource\WelcomeEngine
""", ""),
}

# Themes: one skin package each under its own package UID: the skin files in
# \resource\skins\<uid>\ and the copy the skin server imports from \private\10207114\import\.
THEMES = {  # list name -> (English name of the box that uses it, package UID)
    "Dark": ("Light", "2001f4a1"),
    "Light": ("Dark", "2001f4a2"),
    "White": ("White", "2000b13e"),
    "Pink": ("Pink", "2000b13f"),
    "Blue": ("Blue", "2000b140"),
}

GENERAL_LEAVES_OUT = ("central repository `.cre` files, `_loc` resources and help files (kinds "
                      "no published build file ships)")


def fold_folders(path):
    """The path with its folder names in lower case and its file name as written."""
    head, _, name = path.rpartition("\\")
    return head.lower() + "\\" + name


def read_facts():
    with FACTS.open(newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    for row in rows:
        if row["kind"] not in ("fixed", "lang"):
            sys.exit(f"{FACTS}: unknown kind {row['kind']!r}")
        if row["item"] not in FROM_FACTS:
            sys.exit(f"{FACTS}: {row['item']!r} has no list in FROM_FACTS")
    return rows


def registrations(where):
    result = []
    for name, place in where.items():
        if place in ("apps", "both"):
            result.append(rf"\private\10003a3f\apps\{name}_reg.rsc")
        if place in ("import", "both"):
            result.append(rf"\private\10003a3f\import\apps\{name}_reg.rsc")
    return result


def theme_lines(uid):
    files = [f"{uid}.skn", f"{uid}.mbm", f"{uid}.mif", f"{uid}.ini"]
    return ([rf"\resource\skins\{uid}\{name}" for name in files] +
            [rf"\private\10207114\import\{uid}\{name}" for name in files])


def check(path, content):
    seen = set()
    for number, line in enumerate(content, 1):
        if not line.startswith("\\") or not line.isascii() or ".." in line.split("\\"):
            sys.exit(f"{path}: line {number} is no firmware-relative ASCII path: {line!r}")
        if "|" in line or "`" in line:
            sys.exit(f"{path}: line {number} holds a character the README tables cannot: {line!r}")
        if line.lower() in seen:
            sys.exit(f"{path}: line {number} names a file twice: {line!r}")
        seen.add(line.lower())


def write(path, content):
    check(path, content)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes("".join(line + "\r\n" for line in content).encode("ascii"))


def write_lang(base, content):
    for line in content:
        if re.search(r"\.(r\d+|rsc|mif|mbm|dll|exe)$", line, re.I):
            sys.exit(f"lang/{base}.txt: {line!r} carries a suffix")
    write(ROOT / "lang" / f"{base}.txt", content)


def cell(text):
    if "|" in text:
        sys.exit(f"a README cell cannot hold '|': {text!r}")
    return text


def main():
    facts = read_facts()
    written = {}  # fixed list -> (fixed lines, lang lines or None)
    omitted_rows = []
    shared_rows = []

    for item, fixed_list in FROM_FACTS.items():
        omit = {path.lower(): reason for path, reason in OMITTED.get(item, {}).items()}
        found = set()
        fixed, lang = [], []
        for row in facts:
            if row["item"] != item:
                continue
            key = row["path"].lower()
            if key in omit:
                found.add(key)
                omitted_rows.append((item, row["kind"], fold_folders(row["path"]), omit[key]))
                continue
            (fixed if row["kind"] == "fixed" else lang).append(fold_folders(row["path"]))
        for kind, path, _ in ADDED.get(item, []):
            (fixed if kind == "fixed" else lang).append(fold_folders(path))
        missing = set(omit) - found
        if missing:
            sys.exit(f"OMITTED[{item!r}] names no published file: {sorted(missing)}")
        written[fixed_list] = (fixed, lang or None)

    for fixed_list, (_, where, stubs, fixed, lang, _) in GENERAL.items():
        fixed_lines = lines(fixed)
        # The registration goes after the resources, the stubs last, as the build files have them.
        at = next((i for i, line in enumerate(fixed_lines) if line.lower().startswith("\\private\\")),
                  len(fixed_lines))
        fixed_lines[at:at] = registrations(where)
        fixed_lines += [rf"\system\install\{stub}_stub.sis" for stub in stubs or []]
        written[fixed_list] = ([fold_folders(line) for line in fixed_lines],
                               [fold_folders(line) for line in lines(lang)])

    for fixed_list, (fixed, lang) in written.items():
        write(ROOT / fixed_list, fixed)
        if lang is not None:
            write_lang(fixed_list.rsplit(".", 1)[0], lang)
    for name, (_, uid) in THEMES.items():
        write(ROOT / "Themes" / f"{name}.txt", theme_lines(uid))

    # Every file of one list file is named by no other: a file belongs to one item.
    owner = {}
    for fixed_list, (fixed, lang) in written.items():
        for line in fixed + [line + ".rNN" for line in lang or []]:
            other = owner.setdefault(line.lower(), fixed_list)
            if other != fixed_list:
                sys.exit(f"{line!r} is named by {other} and {fixed_list}")

    for item, kind, path, reason in omitted_rows:
        shared_rows.append((kind, path))
    for _, kind, path, _ in OTHER_SHARED:
        shared_rows.append((kind, fold_folders(path)))
    for kind, path in shared_rows:
        if path.lower() in owner or (kind == "lang" and path.lower() + ".rnn" in owner):
            sys.exit(f"{path!r} is shared and yet listed by {owner.get(path.lower())}")
    SHARED.write_bytes(("# kind\tpath: files others share, which no list names; the demo firmware "
                        "holds them\n" + "".join(f"{k}\t{p}\n" for k, p in shared_rows)).encode("ascii"))

    write_readme(facts, written, omitted_rows)


def source_of(facts, item):
    repos = sorted({row["source_repo"].split("/")[-1] for row in facts if row["item"] == item})
    files = []
    for row in facts:
        if row["item"] == item and row["source_file"] not in files:
            files.append(row["source_file"])
    return ", ".join(f"`{r}`" for r in repos) + ": " + ", ".join(f"`{f}`" for f in files)


README_HEAD = r"""# SISDel list files

Romsweep reads these lists to know which firmware files make up each catalogue item. Every file
here is written by `data/write_sisdel.py` (`python3 data/write_sisdel.py`), together with this
README and `data/shared-files.tsv`; the written files are the data and are committed as such.
No list of another tool was used.

Every file: plain ASCII, no byte-order mark, one firmware-relative path per line starting with
`\`, CR LF after every line (the last one too), no blank lines, no `..`. Folder names are in
lower case and file names as published: the phone's file system ignores letter case.

| files | what a line names |
|---|---|
| `<name>.txt`, `<name>.app` (41 fixed lists, names exactly as the catalogue gives them, blanks and `+` kept) | one file of the application, firmware-relative |
| `lang/<name>.txt` (40 language lists) | a localised resource file without its language suffix, e.g. `\resource\apps\Calcsoft` for `Calcsoft.r01`, `Calcsoft.r02` ...; Romsweep appends `.r<code>` for every language the firmware carries |
| `Themes/<theme>.txt` (Dark, Light, White, Pink, Blue) | one skin package: `\resource\skins\<uid>\` and the copy the skin server imports, `\private\10207114\import\<uid>\` |

The "Light" box uses `Themes/Dark.txt` and the "Dark" box `Themes/Light.txt`; the two lists
name different skins. "FileBrowser" and the themes have no language list. The fixed folders
that Delete removes for Adobe Reader, Quick Office and Help are not named here: Delete knows
them itself.

## Where the lists come from

Published build files: for 18 items the platform's public ROM build files (`*.iby`, published
under the EPL) say which files the item puts on the phone. `data/rom-facts/rom-files.tsv` holds
those facts, one row per file (item, path, `fixed` or `lang`, the package and the build file);
`fixed` rows make the item's fixed list and `lang` rows its language list, in the table's order.
Files that other applications or the platform use as well are left out (table below): deleting
them with one item would break others, and a file left behind costs only its space.

General knowledge: the other 23 applications and the 5 themes have no published source. Their
lists follow the patterns the published files show:

- executables and libraries in `\sys\bin\`, icons in `\resource\apps\*.mif` (the menu icon in
  `<name>_aif.mif`), plug-in registrations in `\resource\plugins\*.rsc`, localised resources
  in the language list, `backup_registration.xml` and data the phone is shipped with in
  `\private\<uid>\`;
- built-in applications register in `\private\10003a3f\apps\`, upgradable ones in
  `\private\10003a3f\import\apps\`; where we cannot know which, the list names both (a missing
  file costs nothing, a file left behind leaves a broken entry in the menu);
- upgradable applications have a ROM stub installer `\system\install\<name>_stub.sis`;
- no central repository files `\private\10202be9\<uid>.cre` (the build files ship initial
  settings as `<uid>.txt`, and which repository an item owns we cannot know), no `_loc`
  resources (captions live in the main resource), no `\resource\help\*.hlp` (no build file
  ships one);
- nothing the phone writes itself (databases, caches, lists of paired devices): a firmware
  image does not hold them;
- no library that other applications use.

## Items

| item | fixed list | language list | source | fixed lines | language lines | deliberately leaves out |
|---|---|---|---|---|---|---|
"""


def write_readme(facts, written, omitted_rows):
    out = [README_HEAD]
    catalogue_order = [
        "settingwizard.txt", "podcasting.txt", "musicshop.txt", "Drawing.txt", "adobereader.txt",
        "quickoffice.txt", "NokiaMaps.txt", "filebrowser.txt", "zip_manager.txt", "search.txt",
        "ovi_store.txt", "Calc.txt", "Radio.txt", "dictionary.txt", "voicerecorder.txt",
        "email.txt", "browser.txt", "OviContact.txt", "SlideUnlock.txt", "Accessery.txt",
        "Switch.txt", "OnlineSupport.txt", "ImagePrint.txt", "ImageEditor.txt", "VideoCall.txt",
        "Conversation.txt", "Speeddial.txt", "about.app", "activenotes.app", "Chat.app",
        "help.app", "My Nokia.app", "Notes.app", "OVI Sync.app", "TTS + Message Reader.app",
        "VOICECOMMANDS.app", "share online_sbaeo.app", "Converter.app", "Operator Menu.app",
        "Welcome2.app", "ApplicationUpdate.txt",
    ]
    if sorted(catalogue_order) != sorted(written):
        sys.exit("the README's item order does not cover every list")
    by_list = {v: k for k, v in FROM_FACTS.items()}
    for fixed_list in catalogue_order:
        fixed, lang = written[fixed_list]
        base = fixed_list.rsplit(".", 1)[0]
        lang_name = f"`lang/{base}.txt`" if lang is not None else "none"
        if fixed_list in by_list:
            item = by_list[fixed_list]
            source = "published build files, " + source_of(facts, item)
            count = sum(1 for row in omitted_rows if row[0] == item)
            leaves = (f"{count} shared file{'s' if count > 1 else ''} (see below)" if count else "nothing")
        else:
            item, _, _, _, _, note = GENERAL[fixed_list]
            source = "general knowledge"
            leaves = GENERAL_LEAVES_OUT + (f"; {note}" if note else "")
        out.append(f"| {cell(item)} | `{fixed_list}` | {lang_name} | {cell(source)} | {len(fixed)} | "
                   f"{len(lang or [])} | {cell(leaves)} |\n")
    for name, (box, uid) in THEMES.items():
        out.append(f"| {box} | `Themes/{name}.txt` | none | general knowledge (skin package `{uid}`) | "
                   f"{len(theme_lines(uid))} | 0 | separate wallpaper and tone files (a skin package "
                   f"carries its images in its own `.mbm` and `.mif`) |\n")

    out.append("\n## Deliberate omissions\n\nPublished files the lists do not name, because "
               "other applications or the platform use them too. The demo firmware holds them "
               "(`data/shared-files.tsv`), and a test shows that Delete of every item leaves "
               "them in place.\n\n| item | kind | path | why it stays |\n|---|---|---|---|\n")
    for item, kind, path, reason in omitted_rows:
        out.append(f"| {item} | {kind} | `{path}` | {cell(reason)} |\n")

    out.append("\n## Deliberate additions\n\nLines of the 18 published items' lists that no "
               "published file names.\n\n| item | kind | path | why it is listed |\n|---|---|---|---|\n")
    for item, additions in ADDED.items():
        for kind, path, reason in additions:
            out.append(f"| {item} | {kind} | `{fold_folders(path)}` | {cell(reason)} |\n")
    if not any(ADDED.values()):
        out.append("| (none) | | | |\n")

    out.append("\n## Shared files no published row names\n\nOur earlier lists named these; "
               "they belong to the platform and stay. The demo firmware holds them too.\n\n"
               "| named with | kind | path | why it stays |\n|---|---|---|---|\n")
    for item, kind, path, reason in OTHER_SHARED:
        out.append(f"| {item} | {kind} | `{fold_folders(path)}` | {cell(reason)} |\n")
    (ROOT / "README.md").write_text("".join(out), encoding="ascii")


if __name__ == "__main__":
    main()
