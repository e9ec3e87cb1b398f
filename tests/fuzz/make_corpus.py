#!/usr/bin/env python3
"""Writes the small seed corpus of each fuzz target into corpus/<target>/.

Run again after changing a seed; the files are committed, the replay tests read them.
"""
import io
import os
import shutil
import tarfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))


def utf16le(text):
    return b"\xff\xfe" + text.encode("utf-16-le")


def utf16be(text):
    return b"\xfe\xff" + text.encode("utf-16-be")


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


LIST = "\\sys\\bin\\radio.exe\r\n\\resource\\apps\\radio.mif\r\n\\private\\10207a86\\radio.ini\r\n"
write("list_file", {
    "crlf.txt": LIST.encode(),
    "lf.txt": LIST.replace("\r\n", "\n").encode(),
    "cr.txt": LIST.replace("\r\n", "\r").encode(),
    "utf8-mark.txt": b"\xef\xbb\xbf" + LIST.encode(),
    "utf16le.txt": utf16le(LIST),
    "utf16be.txt": utf16be(LIST),
    "no-final-break.txt": b"\\sys\\bin\\a.dll\r\n\\sys\\bin\\b.dll",
    "blank-lines.txt": b"\r\n   \r\n\\a\r\n\t\r\n",
    "no-leading-separator.txt": b"sys\\bin\\a.dll\r\nresource/apps/b.mif\r\n",
    "dot-dot.txt": b"\\sys\\..\\..\\etc\\passwd\r\n",
    "dot-dot-slash.txt": b"/sys/bin/../../x\r\n",
    "dots-as-name.txt": b"\\sys\\...\\a\r\n\\sys\\.\\b\r\n\\.. \\c\r\n",
    "beyond-ascii.txt": "\\resource\\Справка\\帮助.htm\r\n".encode(),
    "not-utf8.txt": b"\\resource\\\xcf\xf0\xe8\r\n\\x\xff\xfe\r\n",
    "empty.txt": b"",
    "lang-stem.txt": b"\\resource\\apps\\radio\r\n\\resource\\messaging\\mce\r\n",
})

CONFIG = "[RSW-config]\r\nFW_Path=/home/me/fw\r\nMinimizeWindowPatch=1\r\nLang=en\r\n"
write("ini_file", {
    "config.ini": CONFIG.encode(),
    "config-lf.ini": CONFIG.replace("\r\n", "\n").encode(),
    "config-utf16.ini": utf16le(CONFIG),
    "other-section-cp1251.ini": b"[Other]\r\nName=\xcf\xf0\xe8\xe2\xe5\xf2\r\n" + CONFIG.encode(),
    "quoted.ini": b"[RSW-config]\r\nFW_Path = \" /spaced/ \" \r\n; comment\r\nLang='en'\r\n",
    "duplicate-sections.ini": b"[S]\r\na=1\r\n[T]\r\nb=2\r\n[s]\r\nc=3\r\n",
    "no-final-break.ini": b"[S]\nK=v",
    "empty.ini": b"",
    "with-writes.ini": CONFIG.encode() + b"\x01S\x02K\x02value\x01RSW-config\x02Lang\x02ru\x01 sp \x02 key \x02  two  ",
    "bad-writes.ini": b"[a]\r\n\x01a]\x02k\x02v\x01a\x02k=\x02v\x01a\x02k\x02line\nbreak\x01\x02\x02",
    "utf16-odd.ini": utf16le("[S]\r\nK=1\r\n") + b"\x41",
    "utf16-writes.ini": utf16le("[S]\r\nK=1\r\n") + b"\x01S\x02New\x02\xe6\x96\xb0",
    "junk.ini": bytes(range(256)),
})

LNG = """[AppCheck]
Radio=Radio
Chat="Chat"
[Btn]
Add=Add
[Lbl]
Themes= Themes
[Hint]
Open=Open a list
[Msg]
Done=Done!
NoPath=Name the firmware folder first
"""
write("language_file", {
    "en.lng": LNG.replace("\n", "\r\n").encode(),
    "en-lf.lng": LNG.encode(),
    "ch.lng": utf16le("[AppCheck]\r\nRadio=收音机\r\n[Msg]\r\nDone=完成!\r\n"),
    "ch-be.lng": utf16be("[Btn]\r\nAdd=添加\r\n"),
    "long-value.lng": b"[Msg]\r\nDone=" + b"x" * 3000 + b"\r\n",
    "quotes.lng": b"[Msg]\r\nDone='  spaced  '\r\nNoPath=\"\r\n",
    "empty.lng": b"",
    "junk.lng": bytes(range(255, -1, -1)),
    "no-sections.lng": b"Done=Done!\r\n=x\r\n[\r\n]\r\n",
})


def tar_bytes(members, compression=""):
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w" + (":" + compression if compression else "")) as tar:
        for info, data in members:
            tar.addfile(info, io.BytesIO(data) if data is not None else None)
    if compression:
        return out.getvalue()
    # The record padding is only zeros: keep the two end blocks, drop the rest.
    data = out.getvalue().rstrip(b"\0")
    return data + bytes(-len(data) % 512 + 1024)


def tfile(name, data=b"x"):
    info = tarfile.TarInfo(name)
    info.size = len(data)
    return info, data


def tdir(name):
    info = tarfile.TarInfo(name)
    info.type = tarfile.DIRTYPE
    return info, None


def tlink(name, target, hard=False):
    info = tarfile.TarInfo(name)
    info.type = tarfile.LNKTYPE if hard else tarfile.SYMTYPE
    info.linkname = target
    return info, None


def tspecial(name, kind):
    info = tarfile.TarInfo(name)
    info.type = kind
    return info, None


def zip_bytes(entries):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            z.writestr(name, data)
    return out.getvalue()


write("extract", {
    "plain.zip": zip_bytes([("sys/bin/radio.exe", b"MZ" * 20), ("resource/apps/radio.mif", b"mif")]),
    "recased.zip": zip_bytes([("SYS/BIN/old.DLL", b"new"), ("sys/bin/New.dll", b"n")]),
    "folders.zip": zip_bytes([("private/", b""), ("private/10207a86/", b""), ("private/10207a86/x.ini", b"a=1")]),
    "dot-dot.zip": zip_bytes([("../evil.txt", b"evil"), ("sys/../../evil2.txt", b"evil")]),
    "absolute.zip": zip_bytes([("/tmp/romsweep-evil.txt", b"evil")]),
    "backslashes.zip": zip_bytes([("sys\\bin\\a.dll", b"a"), ("..\\evil.txt", b"evil")]),
    "own-link.zip": zip_bytes([("ext/evil.txt", b"evil"), ("EXT/canary.txt", b"evil")]),
    "plain.tar": tar_bytes([tdir("sys"), tfile("sys/a.txt", b"a"), tfile("./sys/b.txt", b"b")]),
    "symlink-inside.tar": tar_bytes([tfile("data/a.txt"), tlink("data/l", "a.txt"), tlink("up", "data/../data/a.txt")]),
    "symlink-outside.tar": tar_bytes([tlink("l1", "../outside/canary.txt"), tlink("l2", "/etc/passwd"),
                                      tlink("l3", "ext/canary.txt")]),
    "symlink-then-write.tar": tar_bytes([tlink("d", ".."), tfile("d/evil.txt", b"evil"),
                                         tlink("f", "../../outside/canary.txt"), tfile("f", b"evil")]),
    "hardlink.tar": tar_bytes([tfile("a.txt", b"a"), tlink("b.txt", "a.txt", hard=True),
                               tlink("c.txt", "../outside/canary.txt", hard=True),
                               tlink("Sys/Bin/h.dll", "sys/bin/old.dll", hard=True)]),
    "file-over-folder.tar": tar_bytes([tfile("sys", b"not a folder"), tfile("Sys/Bin", b"x")]),
    "deep.tar": tar_bytes([tfile("/".join(["d"] * 40) + "/f.txt", b"deep")]),
    "compressed.tar.gz": tar_bytes([tfile("sys/bin/z.dll", b"z" * 100)], "gz"),
    "fifo-and-device.tar": tar_bytes([tspecial("fifo", tarfile.FIFOTYPE), tspecial("dev", tarfile.CHRTYPE)]),
    "empty-name.tar": tar_bytes([tdir("./"), tfile("./", b"")]),
    "zeros.bin": bytes(1000),
    "rar-signature.bin": b"Rar!\x1a\x07\x01\x00",
    "7z-junk.bin": b"7z\xbc\xaf\x27\x1c" + b"junk" * 10,
    "truncated.zip": zip_bytes([("a.txt", b"a" * 500)])[:120],
    "empty.bin": b"",
})
