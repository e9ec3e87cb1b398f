#!/usr/bin/env python3
"""Writes the list files under data/SISDel, their README, and data/shared-files.tsv.

The tables below, the ROM facts in data/rom-facts/rom-files.tsv and the platform facts in
data/platform-facts/ are the source we edit; the files this script writes are the data the
program reads and they are committed as written. Run it from anywhere:

    python3 data/write_sisdel.py [--out DIR]

Two kinds of list:

- Items whose ROM build files were published (FROM_FACTS): the lists are the rows of
  rom-files.tsv for the item, `fixed` rows into the fixed list and `lang` rows into the
  language list, in the table's order, less the files that other applications or the
  platform share (OMITTED, each with its reason), plus ADDED (each with its reason).
- The other items (GENERAL, THEMES): every line backed by a platform fact or following a
  pattern the published build files show (PATTERNS, enforced here); lines the facts put in
  another package are recorded in NOT_OURS.

Nothing is written unless every list passes: a line that names a file another package ships
or builds, or a library a program outside the item links, stops the script with the list,
the line, the file and the package (sisdel_facts.py holds that test; check_sisdel.py runs it
over the written lists).

Folder names are written in lower case and file names as published: the phone's file system
ignores letter case, and one spelling per folder keeps a firmware unpacked from the lists
free of twin folders.

shared-files.tsv names the files the lists leave out because others use them; the
demo-firmware generator writes them so a test can show that Delete leaves them in place.
"""
import argparse
import csv
import pathlib
import re
import sys

import sisdel_facts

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
NEW_SERVICE = ("the New File Service client, which Camera, the message editors, Chat, the IM service "
               "tab and the location events editor link; they do not start without it")
CONFERENCE = "the contact action service's conference call plug-in, which Contacts ships too"
RADIO_SETTINGS = ("the radio's initial settings in the central repository, which the platform's "
                  "own settings build ships too")
BROWSER_BACKUP = "the browser's backup registration, which the later browser package ships too"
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
        r"\private\10008d39\backup_registration.xml": BROWSER_BACKUP,
    },
    "SW update": {
        r"\sys\bin\iaupdateapi.dll": IAD_API,
    },
    "Voice recorder": {
        r"\sys\bin\NewService.DLL": NEW_SERVICE,
    },
    "Radio": {
        r"\private\10202be9\2001B25E.txt": RADIO_SETTINGS,
    },
    "E-Mail": {
        r"\sys\bin\fscconferenceplugin.dll": CONFERENCE,
        r"\resource\plugins\fscconferenceplugin.rsc": CONFERENCE,
        r"\resource\apps\fscconferenceplugin.mif": CONFERENCE,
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
\private\10281c96\operators.xml
\private\10281c96\mailboxes.xml
\private\10281c96\backup_registration.xml
""", r"""
\resource\apps\SettingWizard
\resource\SetWizEngine
\resource\SetWizOperatorPlugin
""", ""),

    # The facts give the name Podcast to another package's program (see NOT_OURS), so the
    # item's own files are named after the item.
    "podcasting.txt": ("Podcasting", {"Podcasting": "import"}, ["Podcasting"], r"""
\sys\bin\Podcasting.exe
\sys\bin\PodcastingEngine.dll
\sys\bin\PodcastingFeedParser.dll
\sys\bin\PodcastingPlayerPlugin.dll
\resource\apps\Podcasting.mif
\resource\apps\Podcasting_aif.mif
\resource\plugins\PodcastingPlayerPlugin.rsc
\private\1028190b\feeds.xml
\private\1028190b\backup_registration.xml
""", r"""
\resource\apps\Podcasting
\resource\PodcastingEngine
""", "the podcast database, written on the phone"),

    "musicshop.txt": ("Ovi Music", {"MusicShop": "import"}, ["MusicShop"], r"""
\sys\bin\MusicShop.exe
\sys\bin\MusicShopEngine.dll
\sys\bin\MusicShopHttp.dll
\sys\bin\MusicShopDrmHelper.dll
\sys\bin\MusicShopWidgetPlugin.dll
\resource\apps\MusicShop.mif
\resource\apps\MusicShop_aif.mif
\resource\plugins\MusicShopWidgetPlugin.rsc
\private\101ffb51\musicshop.cfg
\private\101ffb51\backup_registration.xml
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
\private\2001b2e4\backup_registration.xml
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
\resource\plugins\QuickofficeRecognizer.rsc
""", r"""
\resource\apps\Quickoffice
\resource\apps\Quickword
\resource\apps\Quicksheet
\resource\apps\Quickpoint
\resource\QuickofficeEngine
""", "its licence and settings folders, which Delete removes itself"),

    "NokiaMaps.txt": ("OVI Maps", {"NokiaMaps": "import"}, ["NokiaMaps"], r"""
\sys\bin\NokiaMaps.exe
\sys\bin\MapsEngine.dll
\sys\bin\MapsRouting.dll
\sys\bin\MapsSearch.dll
\sys\bin\MapsVoiceGuidance.dll
\sys\bin\MapsLandmarksSync.dll
\sys\bin\MapsLocationProvider.dll
\resource\apps\NokiaMaps.mif
\resource\apps\NokiaMaps_aif.mif
\resource\plugins\MapsLocationProvider.rsc
\private\20001f63\maps.cfg
\private\20001f63\backup_registration.xml
""", r"""
\resource\apps\NokiaMaps
\resource\MapsEngine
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
\resource\plugins\ConversationsMsgPlugin.rsc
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
\private\10281a31\backup_registration.xml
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

    # The two libraries the facts say the application ships: the messaging AIW launcher (a
    # plug-in, so with its registration) and the e-mail message scanner.
    "TTS + Message Reader.app": ("Message reader", {"MsgReader": "both"}, ["MsgReader"], r"""
\sys\bin\MsgReader.exe
\sys\bin\MsgReaderEngine.dll
\sys\bin\NssMessageReaderAiwLauncher.dll
\sys\bin\freestylemessagescanner.dll
\resource\apps\MsgReader.mif
\resource\apps\MsgReader_aif.mif
\resource\plugins\NssMessageReaderAiwLauncher.rsc
\private\10201b00\backup_registration.xml
""", r"""
\resource\apps\MsgReader
""", "the text-to-speech server, library and plug-in, which name dialling uses too, and the "
       "voices under `\\data\\`, a folder no published build file fills"),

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
\private\2002cc1f\services.xml
\private\2002cc1f\backup_registration.xml
""", r"""
\resource\apps\ShareOnline
\resource\ShareOnlineEngine
""", ""),

    "Converter.app": ("Converter", {"Converter": "apps"}, None, r"""
\sys\bin\Converter.exe
\sys\bin\converterengine.dll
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
\resource\plugins\WelcomeStartupPlugin.rsc
\private\2000e523\welcome.cfg
\private\2000e523\intro.3gp
""", r"""
\resource\apps\Welcome2
\resource\WelcomeEngine
""", ""),
}

# Items without a ROM build file whose own program the link facts show, built by a public
# package: item -> (package, component folder, the fact).
OWN_COMPONENTS = {
    "Converter": ("oss.FCL.sf.app.utils", "extras/converter",
                  "the component builds `converter.exe` and `converterengine.dll`, and its help "
                  "lives under the application UID `101F4668`"),
    "Online Support": ("oss.FCL.sf.app.devicecontrol", "pnpmobileservices/pnpms",
                       "the component builds `onlinesupport.exe`"),
}

# Application UIDs that facts give for items without a ROM build file, beyond uid-facts.tsv:
# item -> (UID, the fact).
OTHER_UIDS = {
    "Converter": ("101f4668", "help folder `\\resource\\xhtml\\NN\\0x101F4668` of "
                              "`oss.FCL.sf.app.utils` `extras/converter` (platform-files)"),
}

# Lines our earlier lists of items without a ROM build file named and that the facts put in
# another package; the demo firmware holds them, and Delete leaves them.
# (item, kind, path, why it is not ours)
MNREF = ("the platform's map and navigation reference provider, an example application that "
         "package oss.FCL.sf.app.location builds (mapnavproviderrefapp) and no ROM build file ships")
PODCATCHER = ("the podcast application of package oss.FCL.sf.app.podcatcher (application UID "
              "A0009D00, not the catalogue item's 1028190B)")
NOT_OURS = [
    ("OVI Maps", "fixed", r"\sys\bin\mnrefprovider.exe", MNREF),
    ("OVI Maps", "fixed", r"\private\10003a3f\apps\mnrefprovider_reg.rsc", MNREF),
    ("OVI Maps", "fixed", r"\private\10003a3f\import\apps\mnrefprovider_reg.rsc", MNREF),
    ("OVI Maps", "lang", r"\resource\apps\mnrefprovider", MNREF),
    ("Conversation", "fixed", r"\private\2002a542\backup_registration.xml",
     "the backup registration of Messaging's conversation server, which package "
     "oss.FCL.sf.app.messaging ships (csserver.iby); 2002A542 is that server's UID"),
    ("Podcasting", "fixed", r"\sys\bin\Podcast.exe", PODCATCHER),
    ("Podcasting", "fixed", r"\sys\bin\PodcastEngine.dll", PODCATCHER),
    ("Podcasting", "fixed", r"\resource\apps\Podcast.mif", PODCATCHER),
    ("Podcasting", "lang", r"\resource\apps\Podcast", PODCATCHER),
]

# Themes: one skin each, laid out as the platform's own skins are (uiresources' aknskins.iby
# ships `\resource\skins\2000B12D\Haze.mif` and `.mbm` and the copy the skin server imports,
# `\private\10207114\import\2000B12D\Haze.skn`; no `.ini`). No fact names these five skins, so
# each skin is named after its theme and keeps the package UID of our earlier lists, which no
# platform package uses.
THEMES = {  # list name -> (English name of the box that uses it, package UID, skin name)
    "Dark": ("Light", "2001f4a1", "Dark"),
    "Light": ("Dark", "2001f4a2", "Light"),
    "White": ("White", "2000b13e", "White"),
    "Pink": ("Pink", "2000b13f", "Pink"),
    "Blue": ("Blue", "2000b140", "Blue"),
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


def theme_lines(uid, skin):
    return [rf"\resource\skins\{uid}\{skin}.mif", rf"\resource\skins\{uid}\{skin}.mbm",
            rf"\private\10207114\import\{uid}\{skin}.skn"]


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


def check_lang(name, content):
    for line in content:
        if re.search(r"\.(r\d+|rsc|mif|mbm|dll|exe)$", line, re.I):
            sys.exit(f"{name}: {line!r} carries a suffix")


def write(path, content):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes("".join(line + "\r\n" for line in content).encode("ascii"))


def cell(text):
    if "|" in text:
        sys.exit(f"a README cell cannot hold '|': {text!r}")
    return text


def item_places(facts):
    """English item name -> the Places its own files come from (none: no public package)."""
    places = sisdel_facts.sourced_places(facts)
    for item, (repo, folder, _) in OWN_COMPONENTS.items():
        places.setdefault(item, []).append(sisdel_facts.Place(repo, folder))
    return places


# uid-facts rows that give the UID of an item's private folder.
UID_FACTS = ("application UID (private folder)", "repository UID, called app UID")


def item_uids(platform):
    """English item name -> (UID in lower case, where the fact comes from)."""
    uids = {}
    for row in platform.uids:
        if row["fact"] in UID_FACTS:
            if row["item"] in uids:
                sys.exit(f"uid-facts.tsv: two private folder UIDs for {row['item']}")
            uids[row["item"]] = (row["value"].lower(),
                                 f"`{row['source_repo']}` `{row['source_file']}` (uid-facts)")
    for item, fact in OTHER_UIDS.items():
        uids.setdefault(item, fact)
    return uids


def shipped_libraries(platform):
    """English item name -> libraries the facts say the application ships (lower case)."""
    result = {}
    for row in platform.uids:
        if row["fact"] == "library the application ships":
            result.setdefault(row["item"], set()).add(row["value"].lower())
    return result


# The patterns of the published build files that every line of an item without one follows:
# (name, regular expression on the line, what the README says).
PATTERNS = [
    ("program", r"\\sys\\bin\\[^\\]+\.(exe|dll)",
     "programs and libraries in `\\sys\\bin\\`"),
    ("icon", r"\\resource\\apps\\[^\\]+\.mif",
     "icons in `\\resource\\apps\\*.mif`, the menu icon in `<application>_aif.mif`"),
    ("plug-in", r"\\resource\\plugins\\(?P<dll>[^\\]+)\.rsc",
     "a plug-in's registration `\\resource\\plugins\\<plug-in>.rsc`, named after its library, "
     "which the list names too"),
    ("registration", r"\\private\\10003a3f\\(import\\)?apps\\(?P<exe>[^\\]+)_reg\.rsc",
     "an application's registration in `\\private\\10003a3f\\apps\\` (built in) or "
     "`\\private\\10003a3f\\import\\apps\\` (upgradable), named after its program; where we "
     "cannot know which, the list names both (a missing file costs nothing, one left behind "
     "leaves a broken entry in the menu)"),
    ("stub", r"\\system\\install\\(?P<exe>[^\\]+)_stub\.sis",
     "an upgradable application's ROM stub installer `\\system\\install\\<program>_stub.sis`"),
    ("private", r"\\private\\(?P<uid>[0-9a-f]{8})\\[^\\].*",
     "`backup_registration.xml` and data the phone is shipped with in the application's "
     "`\\private\\<uid>\\`, one UID per item: the fact's where there is one"),
]
LANG_PATTERNS = [
    ("resource", r"\\resource\\(apps\\)?[^\\.]+",
     "localised resources in the language list: `\\resource\\apps\\<application>` and "
     "`\\resource\\<library or plug-in>`"),
]
THEME_PATTERNS = [
    ("skin", r"\\resource\\skins\\(?P<uid>[0-9a-f]{8})\\(?P<skin>[^\\]+)\.(mif|mbm)", ""),
    ("skin import", r"\\private\\10207114\\import\\(?P<uid>[0-9a-f]{8})\\(?P<skin>[^\\]+)\.skn", ""),
]


def pattern_problem(line, patterns, fixed, uid):
    """Why `line` follows none of `patterns` (None when it follows one). `fixed` holds the
    item's fixed lines in lower case, `uid` the item's private folder UID or None."""
    for name, expression, _ in patterns:
        match = re.fullmatch(expression, line, re.I)
        if not match:
            continue
        named = match.groupdict()
        if name == "private" and named["uid"].lower() in sisdel_facts.SHARED_PRIVATE:
            continue  # a server's folder, not the application's
        if named.get("dll") and rf"\sys\bin\{named['dll']}.dll".lower() not in fixed:
            return f"names the registration of a plug-in whose library \\sys\\bin\\{named['dll']}.dll it does not name"
        if named.get("exe") and rf"\sys\bin\{named['exe']}.exe".lower() not in fixed:
            return f"belongs to a program \\sys\\bin\\{named['exe']}.exe it does not name"
        if named.get("uid") and uid and named["uid"].lower() != uid:
            return f"names the private folder {named['uid']}, while the item's UID is {uid}"
        return None
    return "follows none of the patterns the published build files show"


def check_general(item, fixed_list, fixed, lang, uid, libraries):
    lowered = {line.lower() for line in fixed}
    folders = {sisdel_facts.private_uid(line) for line in fixed} - {None} - set(sisdel_facts.SHARED_PRIVATE)
    if len(folders) > 1:
        sys.exit(f"{fixed_list}: {item} names the private folders {sorted(folders)}; an item has one UID")
    for name, content, patterns in ((fixed_list, fixed, PATTERNS),
                                    (f"lang/{fixed_list.rsplit('.', 1)[0]}.txt", lang, LANG_PATTERNS)):
        for number, line in enumerate(content, 1):
            problem = pattern_problem(line, patterns, lowered, uid)
            if problem:
                sys.exit(f"{name}: line {number} {line}: {problem}")
    for library in sorted(libraries):
        if rf"\sys\bin\{library}" not in lowered:
            sys.exit(f"{fixed_list}: {item} ships {library}, which the list does not name")


def refuse_conflicts(platform, places, lists):
    """Stops with every line that names a file of another package, or a library that a
    program outside the item links. `lists`: (list name, item, lines, language list?)."""
    problems = []
    for name, item, content, lang in lists:
        problems += sisdel_facts.refusals(platform, places.get(item, []), name, content, lang)
    if problems:
        sys.exit("\n".join(problems))


def list_names():
    """List file (relative to SISDel, with `/`) -> English item name, every list included."""
    names = {}
    for item, fixed_list in FROM_FACTS.items():
        names[fixed_list] = item
    for fixed_list, entry in GENERAL.items():
        names[fixed_list] = entry[0]
    for fixed_list, item in list(names.items()):
        if fixed_list != FROM_FACTS.get("FileBrowser"):
            names[f"lang/{fixed_list.rsplit('.', 1)[0]}.txt"] = item
    for name, (box, _, _) in THEMES.items():
        names[f"Themes/{name}.txt"] = box
    return names


def main(argv=None):
    parser = argparse.ArgumentParser(description="Writes the SISDel lists, their README and "
                                                 "shared-files.tsv.")
    parser.add_argument("--out", type=pathlib.Path,
                        help="write DIR/SISDel and DIR/shared-files.tsv instead of data/'s own")
    args = parser.parse_args(argv)
    root = args.out / "SISDel" if args.out else ROOT
    shared = args.out / "shared-files.tsv" if args.out else SHARED

    facts = read_facts()
    platform = sisdel_facts.load()
    places = item_places(facts)
    uids = item_uids(platform)
    libraries = shipped_libraries(platform)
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

    for fixed_list, (item, where, stubs, fixed, lang, _) in GENERAL.items():
        fixed_lines = lines(fixed)
        # The registration goes after the resources, the stubs last, as the build files have them.
        at = next((i for i, line in enumerate(fixed_lines) if line.lower().startswith("\\private\\")),
                  len(fixed_lines))
        fixed_lines[at:at] = registrations(where)
        fixed_lines += [rf"\system\install\{stub}_stub.sis" for stub in stubs or []]
        fixed_lines = [fold_folders(line) for line in fixed_lines]
        lang_lines = [fold_folders(line) for line in lines(lang)]
        check_general(item, fixed_list, fixed_lines, lang_lines, uids.get(item, (None,))[0],
                      libraries.get(item, set()))
        written[fixed_list] = (fixed_lines, lang_lines)
    for item in set(uids) | set(libraries):
        if item not in {entry[0] for entry in GENERAL.values()}:
            sys.exit(f"uid-facts.tsv: {item!r} is no item without a ROM build file")

    themes = {}
    for name, (_, uid, skin) in THEMES.items():
        themes[f"Themes/{name}.txt"] = theme_lines(uid, skin)
        for number, line in enumerate(themes[f"Themes/{name}.txt"], 1):
            if pattern_problem(line, THEME_PATTERNS, set(), uid):
                sys.exit(f"Themes/{name}.txt: line {number} {line}: not the platform's skin layout")

    # Every list, checked before anything is written: nothing half-written.
    names = list_names()
    to_write = {}
    for fixed_list, (fixed, lang) in written.items():
        to_write[fixed_list] = fixed
        if lang is not None:
            lang_name = f"lang/{fixed_list.rsplit('.', 1)[0]}.txt"
            check_lang(lang_name, lang)
            to_write[lang_name] = lang
    to_write.update(themes)
    if set(to_write) != set(names):
        sys.exit(f"lists without an item: {sorted(set(to_write) ^ set(names))}")
    for name, content in to_write.items():
        check(name, content)
    refuse_conflicts(platform, places,
                     [(name, names[name], content, name.startswith("lang/"))
                      for name, content in to_write.items()])

    # Every file of one list file is named by no other: a file belongs to one item.
    owner = {}
    for fixed_list, (fixed, lang) in written.items():
        for line in fixed + [line + ".rNN" for line in lang or []]:
            other = owner.setdefault(line.lower(), fixed_list)
            if other != fixed_list:
                sys.exit(f"{line!r} is named by {other} and {fixed_list}")

    for item, kind, path, reason in omitted_rows:
        shared_rows.append((kind, path))
    for _, kind, path, _ in OTHER_SHARED + NOT_OURS:
        shared_rows.append((kind, fold_folders(path)))
    for kind, path in shared_rows:
        if path.lower() in owner or (kind == "lang" and path.lower() + ".rnn" in owner):
            sys.exit(f"{path!r} is shared and yet listed by {owner.get(path.lower())}")
    # Each reason for leaving lines out stands on a fact about at least one of its lines.
    for reason in {row[3] for row in NOT_OURS}:
        if not any(platform.conflicts(places.get(item, []), path, kind == "lang")
                   for item, kind, path, why in NOT_OURS if why == reason):
            sys.exit(f"NOT_OURS: no fact backs {reason!r}")

    for name, content in to_write.items():
        write(root / name, content)
    shared.write_bytes(("# kind\tpath: files others share, which no list names; the demo firmware "
                        "holds them\n" + "".join(f"{k}\t{p}\n" for k, p in shared_rows)).encode("ascii"))
    write_readme(root, facts, platform, places, uids, written, themes, omitted_rows)


def source_of(facts, item):
    repos = sorted({row["source_repo"].split("/")[-1] for row in facts if row["item"] == item})
    files = []
    for row in facts:
        if row["item"] == item and row["source_file"] not in files:
            files.append(row["source_file"])
    return ", ".join(f"`{r}`" for r in repos) + ": " + ", ".join(f"`{f}`" for f in files)


def facts_cell(platform, places, item, kind, path):
    found = platform.conflicts(places.get(item, []), fold_folders(path), kind == "lang")
    return cell("; ".join(str(conflict) for conflict in found) or "no fact names this file itself")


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
| `Themes/<theme>.txt` (Dark, Light, White, Pink, Blue) | one skin: `\resource\skins\<uid>\<skin>.mif` and `.mbm`, and the copy the skin server imports, `\private\10207114\import\<uid>\<skin>.skn` |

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

Platform facts: `data/platform-facts/` holds, unchanged, who ships each ROM file of 110 platform
packages (`platform-files.tsv`), which programs link each library (`library-users.tsv`, with
what each linking project builds) and UIDs that platform sources give for items without a
build file (`uid-facts.tsv`). No line names a file that a package other than the item's own
ships or builds, a file in a private folder that only another package fills, or a library
that a program outside the item links (it would not start without it). An item's package is
the repository its build files come from; the other items have none, except where the link
facts show the item's own program built by a public package (table of facts below).
`write_sisdel.py` refuses such a line, naming the list, the line, the file and the package;
`data/check_sisdel.py` checks the written lists the same way, and the test suite runs it.
File names are compared ignoring letter case; a language list line stands for every
`<line>.rNN`, as a `lang` fact does.

Items without a ROM build file (23 applications): every line is backed by a fact (table below)
or follows one of these patterns of the published build files, which `write_sisdel.py`
enforces:

"""


def write_readme(root, facts, platform, places, uids, written, themes, omitted_rows):
    out = [README_HEAD]
    for _, _, text in PATTERNS + LANG_PATTERNS:
        out.append(f"- {text};\n")
    out.append(
        "- a program or library the facts name is named so; where none does, the name is "
        "ours, never that of another package's program (the facts give `Podcast` to the "
        "podcast application of `oss.FCL.sf.app.podcatcher`, so Podcasting's files are "
        "named `Podcasting`);\n"
        "- nothing the published build files never ship: no `\\resource\\apps\\*.mbm`, nothing "
        "under `\\data\\`, no central repository `.cre` files, no `_loc` resources, no "
        "`\\resource\\help\\*.hlp`;\n"
        "- nothing the phone writes itself (databases, caches, lists of paired devices): a "
        "firmware image does not hold them.\n\n"
        "An item without a UID fact keeps the private folder UID of our earlier lists; no "
        "platform package uses it (the check above refuses a private folder that another "
        "package fills).\n\n"
        "Themes: laid out as the platform's own skins (`oss.FCL.sf.mw.uiresources` "
        "`skins/AknSkins/rom/aknskins.iby` ships `\\resource\\skins\\2000B12D\\Haze.mif` and "
        "`.mbm` and `\\private\\10207114\\import\\2000B12D\\Haze.skn`, no `.ini`). No fact names "
        "our five skins or their UIDs: each skin is named after its theme and keeps the package "
        "UID of our earlier lists, which no platform package uses.\n\n"
        "## Items\n\n"
        "| item | fixed list | language list | source | private folder UID | fixed lines | "
        "language lines | deliberately leaves out |\n|---|---|---|---|---|---|---|---|\n")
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
            uid = "from the build files"
        else:
            item, _, _, _, _, note = GENERAL[fixed_list]
            source = "no build file: patterns and facts"
            if item in OWN_COMPONENTS:
                repo, folder, _ = OWN_COMPONENTS[item]
                source += f"; own program built by `{repo}` `{folder}`"
            leaves = GENERAL_LEAVES_OUT + (f"; {note}" if note else "")
            count = sum(1 for row in NOT_OURS if row[0] == item)
            if count:
                leaves += f"; {count} line{'s' if count > 1 else ''} of another package (see below)"
            uid = f"`{uids[item][0]}`, fact" if item in uids else "no fact; kept"
        out.append(f"| {cell(item)} | `{fixed_list}` | {lang_name} | {cell(source)} | {uid} | "
                   f"{len(fixed)} | {len(lang or [])} | {cell(leaves)} |\n")
    for name, (box, uid, skin) in THEMES.items():
        out.append(f"| {box} | `Themes/{name}.txt` | none | skin layout of the platform's skins; "
                   f"skin `{skin}` | `{uid}`, no fact; kept | {len(themes[f'Themes/{name}.txt'])} | "
                   f"0 | separate wallpaper and tone files (a skin carries its images in its own "
                   f"`.mbm` and `.mif`) |\n")

    out.append("\n## Facts for items without a ROM build file\n\n"
               "| item | fact | value | source | what the list does with it |\n|---|---|---|---|---|\n")
    for row in platform.uids:
        if row["fact"] in UID_FACTS:
            use = f"its private folder `\\private\\{row['value'].lower()}\\`"
        elif row["fact"] == "library the application ships":
            use = f"names `\\sys\\bin\\{row['value']}`"
        else:
            use = "nothing: no file is named after it"
        out.append(f"| {row['item']} | {row['fact']} | `{row['value']}` | "
                   f"`{row['source_repo']}` `{row['source_file']}` | {use} |\n")
    for item, (uid, fact) in OTHER_UIDS.items():
        out.append(f"| {item} | application UID (private folder) | `{uid}` | {cell(fact)} | "
                   f"its private folder `\\private\\{uid}\\` |\n")
    for item, (repo, folder, fact) in OWN_COMPONENTS.items():
        out.append(f"| {item} | own program built by a public package | `{repo}` `{folder}` | "
                   f"{cell(fact)} (library-users) | takes what the component builds as the "
                   f"item's own |\n")

    out.append("\n## Deliberate omissions\n\nPublished files the lists do not name, because "
               "other applications or the platform use them too. The demo firmware holds them "
               "(`data/shared-files.tsv`), and a test shows that Delete of every item leaves "
               "them in place.\n\n| item | kind | path | why it stays | platform facts |\n"
               "|---|---|---|---|---|\n")
    for item, kind, path, reason in omitted_rows:
        out.append(f"| {item} | {kind} | `{path}` | {cell(reason)} | "
                   f"{facts_cell(platform, places, item, kind, path)} |\n")

    out.append("\n## Lines of another package\n\nLines our earlier lists of items without a "
               "ROM build file named, which the platform facts put in another package. The "
               "demo firmware holds them too.\n\n| item | kind | path | why it is not ours | "
               "platform facts |\n|---|---|---|---|---|\n")
    for item, kind, path, reason in NOT_OURS:
        out.append(f"| {item} | {kind} | `{fold_folders(path)}` | {cell(reason)} | "
                   f"{facts_cell(platform, places, item, kind, path)} |\n")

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
    (root / "README.md").write_text("".join(out), encoding="ascii")


if __name__ == "__main__":
    main()
