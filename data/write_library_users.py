#!/usr/bin/env python3
"""Writes data/guard/: the tables Romsweep reads to tell which listed libraries other programs need.

    python3 data/write_library_users.py [--facts PLATFORM_FACTS_FOLDER] [--check]

- guard/library-users.tsv: per library (file name in lower case) and per package that links
  it, the programs of that package in plain words. A program that links a library statically
  does not start without it, so removing the library breaks the program.
- guard/item-packages.tsv: the package each catalogue item's files come from, for the items
  whose ROM build files were published (data/rom-facts). The other items have no public
  package, so any public user of a library is outside them.

The source is the platform's link facts, `library-users.tsv` (columns library, user_repo,
user_component, user_targets), in the folder given by --facts (default: data/platform-facts).
--check writes nothing and fails when the committed tables differ from what the facts give. NAMES below says, per package and component folder,
what a user calls the program there; a component without a name stops the script, so every
row of the output reads as words.
"""
import argparse
import csv
import pathlib
import sys

DATA = pathlib.Path(__file__).resolve().parent
OUT = DATA / "guard"
ROM_FACTS = DATA / "rom-facts" / "rom-files.tsv"
DEFAULT_FACTS = DATA / "platform-facts"
REPO_PREFIXES = ("SymbianSource/", "oss.FCL.sf.")

# (package, component folder prefix or "" for the whole package) -> plain name. The longest
# matching prefix wins; folder prefixes are compared ignoring letter case.
NAMES = {
    ("app.IM", ""): "Chat",
    ("app.JRT", ""): "Java applications",
    ("app.camera", ""): "Camera",
    ("app.commonemail", ""): "E-mail",
    ("app.contacts", ""): "Contacts",
    ("app.contacts", "logsui"): "Log",
    ("app.contacts", "phonebookui/Speeddial"): "Speed dial",
    ("app.contentcontrol", ""): "synchronisation",
    ("app.conversations", ""): "instant messaging",
    ("app.conversations", "uiservicetab"): "IM service tab",
    ("app.devicecontrol", ""): "device management",
    ("app.dictionary", ""): "Dictionary",
    ("app.files", ""): "File manager",
    ("app.graphicsuis", ""): "SVG viewer",
    ("app.helps", ""): "Help",
    ("app.homescreen", ""): "Home screen",
    ("app.imgeditor", ""): "Photo editor",
    ("app.iptelephony", ""): "internet calls",
    ("app.location", ""): "Location",
    ("app.location", "eventsui"): "location events editor",
    ("app.location", "landmarksui"): "Landmarks",
    ("app.messaging", ""): "Messaging",
    ("app.messaging", "messagingappbase/msgeditor"): "message editors",
    ("app.messaging", "mobilemessaging/unieditor"): "message editors",
    ("app.messaging", "mobilemessaging/audiomsg"): "message editors",
    ("app.messaging", "mobilemessaging/postcard"): "message editors",
    ("app.mmsharinguis", ""): "video sharing",
    ("app.musicplayer", ""): "Music player",
    ("app.organizer", ""): "Calendar",
    ("app.organizer", "alarmui"): "Clock",
    ("app.organizer", "alarmengines"): "Clock",
    ("app.organizer", "clock"): "Clock",
    ("app.organizer", "notepad"): "Notes",
    ("app.organizer", "searchfw"): "Search",
    ("app.organizer", "searchui"): "Search",
    ("app.phone", ""): "Phone",
    ("app.photos", ""): "Photos",
    ("app.podcatcher", ""): "Podcasting",
    ("app.profile", ""): "Profiles",
    ("app.radio", ""): "Radio",
    ("app.rndtools", ""): "developer tools",
    ("app.rndtools", "filebrowser"): "FileBrowser",
    ("app.rndtools", "utilityapps/filebrowser"): "FileBrowser",
    ("app.screensaver", ""): "screen saver",
    ("app.search", ""): "Search",
    ("app.settingsuis", ""): "Settings",
    ("app.speechsrv", ""): "voice dialling",
    ("app.speechsrv", "voiceui"): "Voice commands",
    ("app.techview", ""): "test tools",
    ("app.utils", ""): "Calculator",
    ("app.utils", "extras/about"): "About",
    ("app.utils", "extras/converter"): "Converter",
    ("app.videoeditor", ""): "Video editor",
    ("app.videoplayer", ""): "Videos",
    ("app.videotelephony", ""): "Video call",
    ("app.voicerec", ""): "Voice recorder",
    ("app.webuis", ""): "Web browser",
    ("app.webuis", "browserui/operatormenu"): "Operator menu",
    ("app.webuis", "pushmtm"): "service messages",
    ("mw.accesssec", ""): "WLAN security",
    ("mw.appinstall", ""): "application installer",
    ("mw.appinstall", "iaupdate"): "SW update",
    ("mw.appsupport", ""): "the phone's application framework",
    ("mw.browser", ""): "Web browser",
    ("mw.btservices", ""): "Bluetooth",
    ("mw.camerasrv", ""): "Camera",
    ("mw.classicui", ""): "the phone's user interface",
    ("mw.dlnasrv", ""): "home network sharing",
    ("mw.drm", ""): "protected content (DRM)",
    ("mw.gsprofilesrv", ""): "Settings",
    ("mw.hapticsservices", ""): "touch feedback",
    ("mw.helix", ""): "media playback",
    ("mw.homescreensrv", ""): "Home screen",
    ("mw.imghandling", ""): "image handling",
    ("mw.imsrv", ""): "instant messaging",
    ("mw.inputmethods", ""): "text input",
    ("mw.ipappprotocols", ""): "internet calls",
    ("mw.ipappsrv", ""): "internet calls",
    ("mw.ipconnmgmt", ""): "connection manager",
    ("mw.legacypresence", ""): "presence",
    ("mw.locationsrv", ""): "Location",
    ("mw.mds", ""): "media library",
    ("mw.messagingmw", ""): "Messaging",
    ("mw.mmappfw", ""): "media framework",
    ("mw.mmmw", ""): "multimedia",
    ("mw.mmuifw", ""): "media widgets",
    ("mw.netprotocols", ""): "internet protocols",
    ("mw.opensrv", ""): "instant messaging",
    ("mw.phonesrv", ""): "telephony",
    ("mw.remoteconn", ""): "PC connection",
    ("mw.remotemgmt", ""): "device management",
    ("mw.remotestorage", ""): "remote drives",
    ("mw.searchsrv", ""): "Search",
    ("mw.securitysrv", ""): "security",
    ("mw.serviceapi", ""): "widget services",
    ("mw.serviceapifw", ""): "widget services",
    ("mw.shortlinkconn", ""): "Bluetooth and USB",
    ("mw.socialmobilefw", ""): "social networks",
    ("mw.svgt", ""): "SVG graphics",
    ("mw.uiaccelerator", ""): "the phone's user interface",
    ("mw.uiresources", ""): "themes and fonts",
    ("mw.uitools", ""): "resource tools",
    ("mw.usbservices", ""): "USB",
    ("mw.videoutils", ""): "video services",
    ("mw.vpnclient", ""): "VPN",
    ("mw.web", ""): "Web browser",
    ("mw.web", "widgets"): "widgets",
    ("mw.websrv", ""): "web services",
    ("mw.wirelessacc", ""): "WLAN",
    ("os.bt", ""): "Bluetooth",
    ("os.buildtools", ""): "build tools",
    ("os.cellularsrv", ""): "telephony",
    ("os.commsfw", ""): "communications",
    ("os.devicesrv", ""): "device services",
    ("os.graphics", ""): "graphics",
    ("os.kernelhwsrv", ""): "the phone's core system",
    ("os.lbs", ""): "Location",
    ("os.mm", ""): "multimedia",
    ("os.mmaudio", ""): "audio",
    ("os.mmimaging", ""): "imaging",
    ("os.mmvideo", ""): "video",
    ("os.networkingsrv", ""): "networking",
    ("os.osrndtools", ""): "developer tools",
    ("os.ossrv", ""): "system libraries",
    ("os.persistentdata", ""): "system storage",
    ("os.security", ""): "security",
    ("os.textandloc", ""): "text and fonts",
    ("os.usb", ""): "USB",
    ("os.wlan", ""): "WLAN",
}

# Applications first: the names a user knows lead the list, the platform's layers follow.
LAYER_RANK = {"app": 0, "mw": 1, "os": 2}

HEADER_USERS = ("# Libraries and the programs that link them: without the library they do not start.\n"
                "# Written by data/write_library_users.py from the platform's link facts; do not edit.\n"
                "# library (lower case)\tpackage\tneeded by (plain names, comma-separated)\n")
HEADER_PACKAGES = ("# The package each catalogue item's files come from (published ROM build files).\n"
                   "# Written by data/write_library_users.py from data/rom-facts; do not edit.\n"
                   "# item (English catalogue name)\tpackage\n")


def short_repo(repo):
    for prefix in REPO_PREFIXES:
        if repo.startswith(prefix):
            repo = repo[len(prefix):]
    return repo


def plain_name(repo, component):
    """The name of the longest folder prefix NAMES gives for `component` in `repo`."""
    folder = component.strip("/").lower()
    best = None
    for (package, prefix), name in NAMES.items():
        if package == repo and folder.startswith(prefix.lower()):
            if best is None or len(prefix) > len(best[0]):
                best = (prefix, name)
    return best[1] if best else None


def read_tsv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def write(path, header, rows, check):
    text = header + "".join("\t".join(row) + "\n" for row in rows)
    if check:
        if not path.is_file() or path.read_text(encoding="utf-8") != text:
            sys.exit(f"{path}: differs from what the facts give; run data/write_library_users.py")
        return
    path.parent.mkdir(exist_ok=True)
    path.write_text(text, encoding="utf-8", newline="\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--facts", type=pathlib.Path, default=DEFAULT_FACTS,
                        help="the platform facts folder holding library-users.tsv")
    parser.add_argument("--check", action="store_true",
                        help="write nothing; fail when the committed tables are not current")
    args = parser.parse_args()
    source = args.facts / "library-users.tsv"
    if not source.is_file():
        sys.exit(f"{source}: no such file; name the platform facts folder with --facts")

    unnamed = set()
    users = {}  # (library, package) -> [names in order]
    for row in read_tsv(source):
        library = row["library"].strip().lower()
        repo = short_repo(row["user_repo"].strip())
        name = plain_name(repo, row["user_component"])
        if not library or "\t" in library or "/" in library or "\\" in library:
            sys.exit(f"{source}: a library name that is no file name: {row['library']!r}")
        if name is None:
            unnamed.add((repo, row["user_component"]))
            continue
        names = users.setdefault((library, repo), [])
        if name not in names:
            names.append(name)
    if unnamed:
        sys.exit("no plain name for: " + ", ".join(f"{r} {c}" for r, c in sorted(unnamed)))

    def rank(key):
        library, repo = key
        names = sorted(users[key], key=str.lower)
        return (library, LAYER_RANK.get(repo.split(".")[0], 3), names[0].lower(), repo)

    rows = [(library, repo, ", ".join(sorted(users[(library, repo)], key=str.lower)))
            for library, repo in sorted(users, key=rank)]
    write(OUT / "library-users.tsv", HEADER_USERS, rows, args.check)

    packages = {}
    for row in read_tsv(ROM_FACTS):
        package = short_repo(row["source_repo"].strip())
        if packages.setdefault(row["item"], package) != package:
            sys.exit(f"{ROM_FACTS}: {row['item']} comes from two packages")
    write(OUT / "item-packages.tsv", HEADER_PACKAGES, sorted(packages.items()), args.check)
    print("checked:" if args.check else "written:", end=" ")
    print(f"{len(rows)} library rows, {len({r[0] for r in rows})} libraries, "
          f"{len(packages)} item packages in {OUT}")


if __name__ == "__main__":
    main()
