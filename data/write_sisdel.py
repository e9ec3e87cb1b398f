#!/usr/bin/env python3
"""Writes the list files under data/SISDel from the tables below.

The tables are the source we edit; the files this script writes are the data the program
reads and they are committed as written. Run it from anywhere:

    python3 data/write_sisdel.py

Each application entry gives its fixed list (the files of the application, firmware-relative)
and its language list (localised resource files without the ".rNN" suffix that the program
appends per language code). The layouts follow the usual S60 3rd/5th edition firmware
conventions: executables and libraries in \\sys\\bin, resources in \\resource and
\\resource\\apps, application registration in \\private\\10003a3f\\import\\apps, help in
\\resource\\help, private data in \\private\\<uid>, shared data in \\data.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent / "SISDel"


def lines(text):
    return [line.strip() for line in text.strip().splitlines() if line.strip()]


# name of the fixed list (folder and extension included) -> (fixed lines, language list or None)
# The language list, when present, is written as lang/<base name of the fixed list>.txt.
APPS = {
    "settingwizard.txt": (r"""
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
\private\10003a3f\import\apps\SettingWizard_reg.rsc
\private\2000e516\operators.xml
\private\2000e516\mailboxes.xml
\private\2000e516\backup_registration.xml
\private\10202be9\2000e517.cre
\resource\help\setwizard.hlp
""", r"""
\resource\apps\SettingWizard
\resource\apps\SettingWizard_loc
\resource\SetWizEngine
\resource\SetWizOperatorPlugin
"""),

    "podcasting.txt": (r"""
\sys\bin\Podcast.exe
\sys\bin\PodcastEngine.dll
\sys\bin\PodcastFeedParser.dll
\sys\bin\PodcastPlayerPlugin.dll
\resource\apps\Podcast.mif
\resource\apps\Podcast_aif.mif
\resource\plugins\PodcastPlayerPlugin.rsc
\private\10003a3f\import\apps\Podcast_reg.rsc
\private\10207ec4\podcastdb.sqlite
\private\10207ec4\feeds.xml
\private\10207ec4\backup_registration.xml
\data\podcasts\readme.txt
\resource\help\podcast.hlp
""", r"""
\resource\apps\Podcast
\resource\apps\Podcast_loc
\resource\PodcastEngine
"""),

    "musicshop.txt": (r"""
\sys\bin\MusicShop.exe
\sys\bin\MusicShopEngine.dll
\sys\bin\MusicShopHttp.dll
\sys\bin\MusicShopDrmHelper.dll
\sys\bin\MusicShopWidgetPlugin.dll
\resource\apps\MusicShop.mif
\resource\apps\MusicShop_aif.mif
\resource\apps\MusicShop_icons.mbm
\resource\plugins\MusicShopWidgetPlugin.rsc
\private\10003a3f\import\apps\MusicShop_reg.rsc
\private\10207bf5\musicshop.cfg
\private\10207bf5\catalog.db
\private\10207bf5\backup_registration.xml
\private\10202be9\10207bf5.cre
\resource\help\musicshop.hlp
""", r"""
\resource\apps\MusicShop
\resource\apps\MusicShop_loc
\resource\MusicShopEngine
"""),

    "Drawing.txt": (r"""
\sys\bin\Drawing.exe
\sys\bin\DrawingEngine.dll
\sys\bin\DrawingBrushes.dll
\resource\apps\Drawing.mif
\resource\apps\Drawing_aif.mif
\resource\apps\Drawing_brushes.mbm
\resource\apps\Drawing_palette.mbm
\private\10003a3f\import\apps\Drawing_reg.rsc
\private\2001b2e4\settings.ini
\private\2001b2e4\backup_registration.xml
\data\images\drawing\canvas_bg.png
\resource\help\drawing.hlp
""", r"""
\resource\apps\Drawing
\resource\apps\Drawing_loc
"""),

    "adobereader.txt": (r"""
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
\private\10003a3f\import\apps\AdobeReader_reg.rsc
\private\20001f65\reader.cfg
\private\20001f65\cmap\Adobe-Japan1-UCS2.cmap
\private\20001f65\cmap\Adobe-GB1-UCS2.cmap
\private\20001f65\fonts\MinionPro-Regular.otf
\private\20001f65\fonts\MyriadPro-Regular.otf
\private\20001f65\backup_registration.xml
\resource\help\adobereader.hlp
""", r"""
\resource\apps\AdobeReader
\resource\apps\AdobeReader_loc
\resource\AdobeReaderPDFEngine
"""),

    "quickoffice.txt": (r"""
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
\private\10003a3f\import\apps\Quickoffice_reg.rsc
\private\10003a3f\import\apps\Quickword_reg.rsc
\private\10003a3f\import\apps\Quicksheet_reg.rsc
\private\10003a3f\import\apps\Quickpoint_reg.rsc
\data\others\Quickoffice\templates\blank.doc
\data\others\Quickoffice\templates\blank.xls
\resource\help\quickoffice.hlp
""", r"""
\resource\apps\Quickoffice
\resource\apps\Quickword
\resource\apps\Quicksheet
\resource\apps\Quickpoint
\resource\QuickofficeEngine
"""),

    "NokiaMaps.txt": (r"""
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
\private\10003a3f\import\apps\NokiaMaps_reg.rsc
\private\10003a3f\import\apps\mnrefprovider_reg.rsc
\private\20001f63\maps.cfg
\private\20001f63\diskcache.dat
\private\20001f63\backup_registration.xml
\private\10202be9\20001f63.cre
\data\cities\index.dat
\data\voices\voices.xml
\resource\help\nokiamaps.hlp
""", r"""
\resource\apps\NokiaMaps
\resource\apps\NokiaMaps_loc
\resource\MapsEngine
\resource\apps\mnrefprovider
"""),

    "filebrowser.txt": (r"""
\sys\bin\FileBrowser.exe
\sys\bin\FileBrowserEngine.dll
\sys\bin\FileBrowserPlugin.dll
\resource\apps\FileBrowser.rsc
\resource\apps\FileBrowser.mif
\resource\apps\FileBrowser_aif.mif
\resource\apps\FileBrowser_icons.mbm
\resource\plugins\FileBrowserPlugin.rsc
\private\10003a3f\import\apps\FileBrowser_reg.rsc
\private\102828d1\settings.ini
\private\102828d1\bookmarks.dat
\resource\help\filebrowser.hlp
""", None),

    "zip_manager.txt": (r"""
\sys\bin\ZipMan.exe
\sys\bin\ZipManEngine.dll
\sys\bin\ZipManRecognizer.dll
\resource\apps\ZipMan.mif
\resource\apps\ZipMan_aif.mif
\resource\plugins\ZipManRecognizer.rsc
\private\10003a3f\import\apps\ZipMan_reg.rsc
\private\101f85e9\settings.ini
\private\101f85e9\backup_registration.xml
\resource\help\zipman.hlp
""", r"""
\resource\apps\ZipMan
\resource\ZipManEngine
"""),

    "search.txt": (r"""
\sys\bin\SearchApp.exe
\sys\bin\SearchServer.exe
\sys\bin\SearchClient.dll
\sys\bin\SearchContactsPlugin.dll
\sys\bin\SearchMessagesPlugin.dll
\sys\bin\SearchFilesPlugin.dll
\sys\bin\SearchWebPlugin.dll
\resource\apps\SearchApp.mif
\resource\apps\SearchApp_aif.mif
\resource\plugins\SearchContactsPlugin.rsc
\resource\plugins\SearchMessagesPlugin.rsc
\resource\plugins\SearchFilesPlugin.rsc
\resource\plugins\SearchWebPlugin.rsc
\private\10003a3f\import\apps\SearchApp_reg.rsc
\private\10282411\searchindex.db
\private\10282411\backup_registration.xml
\private\10202be9\10282411.cre
\resource\help\search.hlp
""", r"""
\resource\apps\SearchApp
\resource\apps\SearchApp_loc
\resource\SearchClient
"""),

    "ovi_store.txt": (r"""
\sys\bin\OviStore.exe
\sys\bin\OviStoreLauncher.exe
\sys\bin\OviStoreClient.dll
\sys\bin\OviStoreWidget.dll
\resource\apps\OviStore.mif
\resource\apps\OviStore_aif.mif
\resource\apps\OviStoreLauncher.mif
\resource\plugins\OviStoreWidget.rsc
\private\10003a3f\import\apps\OviStore_reg.rsc
\private\10003a3f\import\apps\OviStoreLauncher_reg.rsc
\private\2002d07f\store.cfg
\private\2002d07f\cache\index.dat
\private\2002d07f\backup_registration.xml
\data\Download\OviStore\readme.txt
\resource\help\ovistore.hlp
""", r"""
\resource\apps\OviStore
\resource\apps\OviStoreLauncher
"""),

    "Calc.txt": (r"""
\sys\bin\calcsoft.exe
\resource\apps\calcsoft.mif
\resource\apps\calcsoft_aif.mif
\private\10003a3f\import\apps\calcsoft_reg.rsc
\private\10005902\calcsoft.ini
\private\10005902\backup_registration.xml
\resource\help\calc.hlp
""", r"""
\resource\apps\calcsoft
\resource\apps\calcsoft_loc
"""),

    "Radio.txt": (r"""
\sys\bin\FMRadio.exe
\sys\bin\fmradioengine.dll
\sys\bin\fmradioactiveidleengine.dll
\sys\bin\fmradiopresetutility.dll
\sys\bin\fmradiords.dll
\sys\bin\fmradioactionhandler.dll
\resource\apps\fmradio.mif
\resource\apps\fmradio_aif.mif
\resource\apps\fmradio_frequency.mbm
\resource\plugins\fmradioactionhandler.rsc
\private\10003a3f\import\apps\FMRadio_reg.rsc
\private\10207a89\presets.dat
\private\10207a89\backup_registration.xml
\private\10202be9\10207a89.cre
\resource\help\fmradio.hlp
""", r"""
\resource\apps\fmradio
\resource\apps\fmradio_loc
\resource\fmradioengine
"""),

    "dictionary.txt": (r"""
\sys\bin\Dictionary.exe
\sys\bin\DictionaryEngine.dll
\sys\bin\DictionaryTts.dll
\resource\apps\Dictionary.mif
\resource\apps\Dictionary_aif.mif
\private\10003a3f\import\apps\Dictionary_reg.rsc
\private\10281b73\dictionary.cfg
\private\10281b73\en_gb.dic
\private\10281b73\de_de.dic
\private\10281b73\fr_fr.dic
\private\10281b73\es_es.dic
\private\10281b73\backup_registration.xml
\resource\help\dictionary.hlp
""", r"""
\resource\apps\Dictionary
\resource\apps\Dictionary_loc
"""),

    "voicerecorder.txt": (r"""
\sys\bin\VoiceRecorder.exe
\sys\bin\VoiceRecorderUtils.dll
\sys\bin\VoiceRecorderRecView.dll
\sys\bin\VoiceRecorderAIWProvider.dll
\resource\apps\VoiceRecorder.mif
\resource\apps\VoiceRecorder_aif.mif
\resource\apps\VoiceRecorder_buttons.mbm
\resource\plugins\VoiceRecorderAIWProvider.rsc
\private\10003a3f\import\apps\VoiceRecorder_reg.rsc
\private\100058ca\settings.ini
\private\100058ca\backup_registration.xml
\private\10202be9\100058ca.cre
\resource\help\voicerecorder.hlp
""", r"""
\resource\apps\VoiceRecorder
\resource\apps\VoiceRecorder_loc
\resource\VoiceRecorderUtils
"""),

    "email.txt": (r"""
\sys\bin\EmailUi.exe
\sys\bin\EmailSetup.exe
\sys\bin\EmailEngine.dll
\sys\bin\EmailImapPlugin.dll
\sys\bin\EmailPopPlugin.dll
\sys\bin\EmailSmtpPlugin.dll
\sys\bin\EmailNotifier.dll
\sys\bin\EmailWidgetProvider.dll
\resource\apps\EmailUi.mif
\resource\apps\EmailUi_aif.mif
\resource\apps\EmailSetup.mif
\resource\apps\EmailUi_icons.mbm
\resource\plugins\EmailImapPlugin.rsc
\resource\plugins\EmailPopPlugin.rsc
\resource\plugins\EmailSmtpPlugin.rsc
\resource\plugins\EmailNotifier.rsc
\resource\plugins\EmailWidgetProvider.rsc
\private\10003a3f\import\apps\EmailUi_reg.rsc
\private\10003a3f\import\apps\EmailSetup_reg.rsc
\private\2001f408\providers.xml
\private\2001f408\backup_registration.xml
\private\10202be9\2001f408.cre
\resource\help\email.hlp
""", r"""
\resource\apps\EmailUi
\resource\apps\EmailUi_loc
\resource\apps\EmailSetup
\resource\EmailEngine
"""),

    "browser.txt": (r"""
\sys\bin\BrowserNG.exe
\sys\bin\BrowserLauncher.dll
\sys\bin\BrowserEngine.dll
\sys\bin\BrowserControl.dll
\sys\bin\BrowserDialogsProvider.dll
\sys\bin\BrowserRecognizer.dll
\sys\bin\FeedsEngine.dll
\sys\bin\FeedsServer.exe
\sys\bin\WidgetUi.exe
\sys\bin\WidgetRegistry.exe
\resource\apps\BrowserNG.mif
\resource\apps\BrowserNG_aif.mif
\resource\apps\WidgetUi.mif
\resource\apps\Browser_toolbar.mbm
\resource\plugins\BrowserRecognizer.rsc
\resource\BrowserDialogsProvider.mif
\private\10003a3f\import\apps\BrowserNG_reg.rsc
\private\10003a3f\import\apps\WidgetUi_reg.rsc
\private\10008d39\bookmarks.db
\private\10008d39\searchengines.xml
\private\10008d39\backup_registration.xml
\private\10202be9\10008d39.cre
\private\10202be9\101f8731.cre
\data\Widgets\readme.txt
\resource\help\browser.hlp
""", r"""
\resource\apps\BrowserNG
\resource\apps\BrowserNG_loc
\resource\apps\WidgetUi
\resource\BrowserDialogsProvider
\resource\BrowserLauncher
"""),

    "OviContact.txt": (r"""
\sys\bin\OviContacts.exe
\sys\bin\OviContactsEngine.dll
\sys\bin\OviContactsPresence.dll
\sys\bin\OviContactsBarPlugin.dll
\resource\apps\OviContacts.mif
\resource\apps\OviContacts_aif.mif
\resource\apps\OviContacts_presence.mbm
\resource\plugins\OviContactsPresence.rsc
\resource\plugins\OviContactsBarPlugin.rsc
\private\10003a3f\import\apps\OviContacts_reg.rsc
\private\20021290\accounts.dat
\private\20021290\backup_registration.xml
\private\10202be9\20021290.cre
\resource\help\ovicontacts.hlp
""", r"""
\resource\apps\OviContacts
\resource\apps\OviContacts_loc
\resource\OviContactsPresence
"""),

    "SlideUnlock.txt": (r"""
\sys\bin\SlideUnlock.exe
\sys\bin\SlideUnlockPlugin.dll
\resource\apps\SlideUnlock.mif
\resource\apps\SlideUnlock_slider.mbm
\resource\plugins\SlideUnlockPlugin.rsc
\private\10003a3f\import\apps\SlideUnlock_reg.rsc
\private\2001fe2c\settings.ini
\private\10202be9\2001fe2c.cre
""", r"""
\resource\apps\SlideUnlock
\resource\SlideUnlockPlugin
"""),

    "Accessery.txt": (r"""
\sys\bin\AccessorySetup.exe
\sys\bin\AccessorySettings.dll
\sys\bin\AccessoryModeSelector.dll
\sys\bin\AccessoryGsPlugin.dll
\resource\apps\AccessorySetup.mif
\resource\apps\AccessorySetup_aif.mif
\resource\plugins\AccessoryGsPlugin.rsc
\resource\plugins\AccessoryModeSelector.rsc
\private\10003a3f\import\apps\AccessorySetup_reg.rsc
\private\10202be9\1020727b.cre
\private\10207249\accessorymodes.xml
\resource\help\accessory.hlp
""", r"""
\resource\apps\AccessorySetup
\resource\AccessorySettings
\resource\AccessoryGsPlugin
"""),

    "Switch.txt": (r"""
\sys\bin\Switch.exe
\sys\bin\SwitchEngine.dll
\sys\bin\SwitchBtTransport.dll
\sys\bin\SwitchSyncAdapter.dll
\resource\apps\Switch.mif
\resource\apps\Switch_aif.mif
\private\10003a3f\import\apps\Switch_reg.rsc
\private\10200f7d\devices.dat
\private\10200f7d\supported_phones.xml
\private\10200f7d\backup_registration.xml
\resource\help\switch.hlp
""", r"""
\resource\apps\Switch
\resource\apps\Switch_loc
\resource\SwitchEngine
"""),

    "OnlineSupport.txt": (r"""
\sys\bin\OnlineSupport.exe
\sys\bin\OnlineSupportEngine.dll
\resource\apps\OnlineSupport.mif
\resource\apps\OnlineSupport_aif.mif
\private\10003a3f\import\apps\OnlineSupport_reg.rsc
\private\2000a0b4\support.cfg
\private\2000a0b4\backup_registration.xml
\private\10202be9\2000a0b4.cre
\resource\help\onlinesupport.hlp
""", r"""
\resource\apps\OnlineSupport
\resource\apps\OnlineSupport_loc
"""),

    "ImagePrint.txt": (r"""
\sys\bin\ImagePrint.exe
\sys\bin\ImagePrintEngine.dll
\sys\bin\ImagePrintUi.dll
\sys\bin\ImagePrintBtProtocol.dll
\sys\bin\ImagePrintUsbProtocol.dll
\sys\bin\ImagePrintPictBridge.dll
\sys\bin\ImagePrintAiwProvider.dll
\resource\apps\ImagePrint.mif
\resource\apps\ImagePrint_aif.mif
\resource\apps\ImagePrint_layouts.mbm
\resource\plugins\ImagePrintBtProtocol.rsc
\resource\plugins\ImagePrintUsbProtocol.rsc
\resource\plugins\ImagePrintAiwProvider.rsc
\private\10003a3f\import\apps\ImagePrint_reg.rsc
\private\101ffa84\printers.dat
\private\101ffa84\backup_registration.xml
\private\10202be9\101ffa84.cre
\resource\help\imageprint.hlp
""", r"""
\resource\apps\ImagePrint
\resource\apps\ImagePrint_loc
\resource\ImagePrintUi
\resource\ImagePrintEngine
"""),

    "ImageEditor.txt": (r"""
\sys\bin\ImageEditor.exe
\sys\bin\ImageEditorUtils.dll
\sys\bin\ImageEditorUi.dll
\sys\bin\ImageEditorFilters.dll
\sys\bin\ImageEditorCropPlugin.dll
\sys\bin\ImageEditorTextPlugin.dll
\sys\bin\ImageEditorFramePlugin.dll
\sys\bin\ImageEditorClipartPlugin.dll
\sys\bin\ImageEditorAiwProvider.dll
\resource\apps\ImageEditor.mif
\resource\apps\ImageEditor_aif.mif
\resource\apps\ImageEditor_frames.mbm
\resource\apps\ImageEditor_cliparts.mbm
\resource\plugins\ImageEditorAiwProvider.rsc
\private\10003a3f\import\apps\ImageEditor_reg.rsc
\private\101ffa91\settings.ini
\private\101ffa91\backup_registration.xml
\resource\help\imageeditor.hlp
""", r"""
\resource\apps\ImageEditor
\resource\apps\ImageEditor_loc
\resource\ImageEditorUi
\resource\ImageEditorTextPlugin
"""),

    "VideoCall.txt": (r"""
\sys\bin\VideoTelUi.exe
\sys\bin\VideoTelEng.dll
\sys\bin\VideoTelProto.dll
\sys\bin\VideoSource.dll
\sys\bin\VideoTelPlugin.dll
\resource\apps\VideoTelUi.mif
\resource\apps\VideoTelUi_aif.mif
\resource\apps\VideoTelUi_still.mbm
\resource\plugins\VideoTelPlugin.rsc
\private\10003a3f\import\apps\VideoTelUi_reg.rsc
\private\101f8681\stillimage.jpg
\private\101f8681\backup_registration.xml
\private\10202be9\101f8681.cre
\resource\help\videotelephony.hlp
""", r"""
\resource\apps\VideoTelUi
\resource\VideoTelEng
"""),

    "Conversation.txt": (r"""
\sys\bin\Conversations.exe
\sys\bin\ConversationsEngine.dll
\sys\bin\ConversationsView.dll
\sys\bin\ConversationsMsgPlugin.dll
\resource\apps\Conversations.mif
\resource\apps\Conversations_aif.mif
\resource\apps\Conversations_bubbles.mbm
\resource\plugins\ConversationsMsgPlugin.rsc
\private\10003a3f\import\apps\Conversations_reg.rsc
\private\2002a542\conversations.db
\private\2002a542\backup_registration.xml
\private\10202be9\2002a542.cre
\resource\help\conversations.hlp
""", r"""
\resource\apps\Conversations
\resource\apps\Conversations_loc
\resource\ConversationsView
"""),

    "Speeddial.txt": (r"""
\sys\bin\SpeedDial.exe
\sys\bin\SpdCtrl.dll
\sys\bin\SpdGsPlugin.dll
\resource\apps\SpeedDial.mif
\resource\apps\SpeedDial_aif.mif
\resource\apps\spdctrl.mbm
\resource\plugins\SpdGsPlugin.rsc
\private\10003a3f\import\apps\SpeedDial_reg.rsc
\private\1000590a\backup_registration.xml
\resource\help\speeddial.hlp
""", r"""
\resource\apps\SpeedDial
\resource\spdctrl
"""),

    "about.app": (r"""
\sys\bin\About.exe
\resource\apps\About.mif
\resource\apps\About_aif.mif
\resource\apps\About_logo.mbm
\private\10003a3f\import\apps\About_reg.rsc
\private\10005a22\licenses.txt
\private\10005a22\notices.txt
""", r"""
\resource\apps\About
\resource\apps\About_loc
"""),

    "activenotes.app": (r"""
\sys\bin\ActiveNotes.exe
\sys\bin\ActiveNotesEngine.dll
\sys\bin\ActiveNotesIdlePlugin.dll
\resource\apps\ActiveNotes.mif
\resource\apps\ActiveNotes_aif.mif
\resource\plugins\ActiveNotesIdlePlugin.rsc
\private\10003a3f\import\apps\ActiveNotes_reg.rsc
\private\2000b14f\notes.db
\private\2000b14f\backup_registration.xml
\private\10202be9\2000b14f.cre
\resource\help\activenotes.hlp
""", r"""
\resource\apps\ActiveNotes
\resource\apps\ActiveNotes_loc
\resource\ActiveNotesIdlePlugin
"""),

    "Chat.app": (r"""
\sys\bin\Chat.exe
\sys\bin\ChatEngine.dll
\sys\bin\ChatPresenceAdapter.dll
\sys\bin\ChatXmppProtocol.dll
\sys\bin\ChatNotifier.dll
\resource\apps\Chat.mif
\resource\apps\Chat_aif.mif
\resource\apps\Chat_smileys.mbm
\resource\plugins\ChatPresenceAdapter.rsc
\resource\plugins\ChatNotifier.rsc
\private\10003a3f\import\apps\Chat_reg.rsc
\private\101f4673\servers.xml
\private\101f4673\backup_registration.xml
\private\10202be9\101f4673.cre
\resource\help\chat.hlp
""", r"""
\resource\apps\Chat
\resource\apps\Chat_loc
\resource\ChatEngine
"""),

    "help.app": (r"""
\sys\bin\cshelp.exe
\sys\bin\hlpmodel.dll
\sys\bin\HelpBrowserPlugin.dll
\sys\bin\HelpContentIndexer.exe
\resource\apps\cshelp.mif
\resource\apps\cshelp_aif.mif
\resource\plugins\HelpBrowserPlugin.rsc
\private\10003a3f\import\apps\cshelp_reg.rsc
\private\10005234\helpindex.dat
\private\10005234\backup_registration.xml
\resource\help\cshelp.hlp
\resource\help\phone.hlp
\resource\help\general.hlp
""", r"""
\resource\apps\cshelp
\resource\apps\cshelp_loc
\resource\hlpmodel
"""),

    "My Nokia.app": (r"""
\sys\bin\MyNokia.exe
\sys\bin\MyNokiaEngine.dll
\sys\bin\MyNokiaSmsHandler.dll
\resource\apps\MyNokia.mif
\resource\apps\MyNokia_aif.mif
\resource\plugins\MyNokiaSmsHandler.rsc
\private\10003a3f\import\apps\MyNokia_reg.rsc
\private\2000be2d\subscription.dat
\private\2000be2d\backup_registration.xml
\private\10202be9\2000be2d.cre
\resource\help\mynokia.hlp
""", r"""
\resource\apps\MyNokia
\resource\apps\MyNokia_loc
"""),

    "Notes.app": (r"""
\sys\bin\Notepad.exe
\sys\bin\npdlib.dll
\sys\bin\NpdViewer.exe
\resource\apps\Notepad.mif
\resource\apps\Notepad_aif.mif
\resource\apps\NpdViewer.mif
\private\10003a3f\import\apps\Notepad_reg.rsc
\private\10003a3f\import\apps\NpdViewer_reg.rsc
\private\10005907\notepad.dat
\private\10005907\backup_registration.xml
\resource\help\notepad.hlp
""", r"""
\resource\apps\Notepad
\resource\apps\NpdViewer
\resource\npdlib
"""),

    "OVI Sync.app": (r"""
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
\private\10003a3f\import\apps\OviSync_reg.rsc
\private\20029bf7\profiles.dat
\private\20029bf7\backup_registration.xml
\private\10202be9\20029bf7.cre
\resource\help\ovisync.hlp
""", r"""
\resource\apps\OviSync
\resource\apps\OviSync_loc
\resource\OviSyncEngine
"""),

    "TTS + Message Reader.app": (r"""
\sys\bin\MsgReader.exe
\sys\bin\MsgReaderEngine.dll
\sys\bin\TtsPlugin.dll
\sys\bin\TtsServer.exe
\sys\bin\TtsUtility.dll
\sys\bin\MsgReaderAiwProvider.dll
\resource\apps\MsgReader.mif
\resource\apps\MsgReader_aif.mif
\resource\plugins\TtsPlugin.rsc
\resource\plugins\MsgReaderAiwProvider.rsc
\private\10003a3f\import\apps\MsgReader_reg.rsc
\private\10281b2d\settings.ini
\private\10281b2d\backup_registration.xml
\private\10202be9\10281b2d.cre
\data\tts\voices\en_us_female.voc
\data\tts\voices\en_us_male.voc
\data\tts\lexicon\en_us.lex
\resource\help\msgreader.hlp
""", r"""
\resource\apps\MsgReader
\resource\apps\MsgReader_loc
\resource\TtsUtility
"""),

    "VOICECOMMANDS.app": (r"""
\sys\bin\vcommand.exe
\sys\bin\vcommandhandler.dll
\sys\bin\vcommandmanager.exe
\sys\bin\vcexecutorapp.exe
\sys\bin\nssvasapi.dll
\sys\bin\nssvcommandplugin.dll
\resource\apps\vcommand.mif
\resource\apps\vcommand_aif.mif
\resource\plugins\nssvcommandplugin.rsc
\private\10003a3f\import\apps\vcommand_reg.rsc
\private\101f8555\vcommands.dat
\private\101f8555\backup_registration.xml
\private\10202be9\101f8555.cre
\resource\help\vcommand.hlp
""", r"""
\resource\apps\vcommand
\resource\apps\vcommand_loc
\resource\vcommandmanager
\resource\vcexecutorapp
"""),

    "share online_sbaeo.app": (r"""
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
\private\10003a3f\import\apps\ShareOnline_reg.rsc
\private\10281f87\services.xml
\private\10281f87\backup_registration.xml
\private\10202be9\10281f87.cre
\resource\help\shareonline.hlp
""", r"""
\resource\apps\ShareOnline
\resource\apps\ShareOnline_loc
\resource\ShareOnlineEngine
"""),

    "Converter.app": (r"""
\sys\bin\Converter.exe
\resource\apps\Converter.mif
\resource\apps\Converter_aif.mif
\private\10003a3f\import\apps\Converter_reg.rsc
\private\101f4668\currencies.dat
\private\101f4668\backup_registration.xml
\resource\help\converter.hlp
""", r"""
\resource\apps\Converter
\resource\apps\Converter_loc
"""),

    "Operator Menu.app": (r"""
\sys\bin\OperatorMenu.exe
\sys\bin\OperatorMenuPlugin.dll
\resource\apps\OperatorMenu.mif
\resource\apps\OperatorMenu_aif.mif
\resource\plugins\OperatorMenuPlugin.rsc
\private\10003a3f\import\apps\OperatorMenu_reg.rsc
\private\10282e9a\menu.cfg
\private\10202be9\10282e9a.cre
\resource\help\operatormenu.hlp
""", r"""
\resource\apps\OperatorMenu
\resource\apps\OperatorMenu_loc
"""),

    "Welcome2.app": (r"""
\sys\bin\Welcome2.exe
\sys\bin\WelcomeEngine.dll
\sys\bin\WelcomeStartupPlugin.dll
\resource\apps\Welcome2.mif
\resource\apps\Welcome2_aif.mif
\resource\apps\Welcome2_intro.mbm
\resource\plugins\WelcomeStartupPlugin.rsc
\private\10003a3f\import\apps\Welcome2_reg.rsc
\private\2000e523\welcome.cfg
\private\2000e523\intro.3gp
\private\10202be9\2000e523.cre
""", r"""
\resource\apps\Welcome2
\resource\apps\Welcome2_loc
\resource\WelcomeEngine
"""),

    "ApplicationUpdate.txt": (r"""
\sys\bin\iaupdate.exe
\sys\bin\iaupdater.exe
\sys\bin\iaupdatebg.exe
\sys\bin\iaupdateengine.dll
\sys\bin\iaupdateapi.dll
\sys\bin\iaupdatefwupdatehandler.dll
\resource\apps\iaupdate.mif
\resource\apps\iaupdate_aif.mif
\private\10003a3f\import\apps\iaupdate_reg.rsc
\private\2000f85a\iaupdate.cfg
\private\2000f85a\nodes.db
\private\2000f85a\backup_registration.xml
\private\10202be9\2000f85a.cre
\resource\help\iaupdate.hlp
""", r"""
\resource\apps\iaupdate
\resource\apps\iaupdate_loc
\resource\iaupdatebg
"""),
}

# Themes: one skin package each, under its own skin UID.
THEMES = {
    "Dark": "2001f4a1",
    "Light": "2001f4a2",
    "White": "2000b13e",
    "Pink": "2000b13f",
    "Blue": "2000b140",
}

THEME_EXTRAS = {
    "Dark": [r"\resource\skins\{u}\wallpaper_night.jpg"],
    "Light": [r"\resource\skins\{u}\wallpaper_day.jpg", r"\resource\skins\{u}\{u}_idle.mbm"],
    "White": [r"\resource\skins\{u}\wallpaper_snow.jpg"],
    "Pink": [r"\resource\skins\{u}\wallpaper_blossom.jpg", r"\resource\skins\{u}\tones\pink.aac"],
    "Blue": [r"\resource\skins\{u}\wallpaper_sea.jpg"],
}


def theme_lines(name):
    uid = THEMES[name]
    result = [
        rf"\resource\skins\{uid}\{uid}.skn",
        rf"\resource\skins\{uid}\{uid}.mbm",
        rf"\resource\skins\{uid}\{uid}.mif",
        rf"\resource\skins\{uid}\{uid}_preview.mbm",
    ]
    result += [line.format(u=uid) for line in THEME_EXTRAS[name]]
    result += [
        rf"\private\10207114\import\{uid}\{uid}.skn",
        rf"\private\10207114\import\{uid}\{uid}.mbm",
        rf"\private\10207114\import\{uid}\{uid}.mif",
        rf"\private\10207114\import\{uid}\skin.ini",
    ]
    return result


def check(path, content):
    for number, line in enumerate(content, 1):
        if not line.startswith("\\") or not line.isascii() or ".." in line.split("\\"):
            sys.exit(f"{path}: line {number} is no firmware-relative ASCII path: {line!r}")


def write(path, content):
    check(path, content)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes("".join(line + "\r\n" for line in content).encode("ascii"))


def main():
    for name, (fixed, lang) in APPS.items():
        write(ROOT / name, lines(fixed))
        if lang is not None:
            base = name.rsplit(".", 1)[0]
            lang_lines = lines(lang)
            for line in lang_lines:
                if re.search(r"\.(r\d+|rsc|mif|mbm|dll|exe)$", line, re.I):
                    sys.exit(f"lang/{base}.txt: {line!r} carries a suffix")
            write(ROOT / "lang" / f"{base}.txt", lang_lines)
    for name in THEMES:
        write(ROOT / "Themes" / f"{name}.txt", theme_lines(name))


if __name__ == "__main__":
    main()
