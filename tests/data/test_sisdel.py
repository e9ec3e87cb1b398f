#!/usr/bin/env python3
"""The list files against the platform facts: the test behind them (sisdel_facts), the
generator that refuses a line of another package (write_sisdel.py), and the check over the
written lists (check_sisdel.py).

    python3 tests/data/test_sisdel.py
"""
import contextlib
import io
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

DATA = pathlib.Path(__file__).resolve().parents[2] / "data"
sys.path.insert(0, str(DATA))

import check_sisdel  # noqa: E402
import sisdel_facts  # noqa: E402
import write_sisdel  # noqa: E402


def run_writer(argv):
    """write_sisdel.main(argv): (exit message or None, what it printed)."""
    out = io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
        try:
            write_sisdel.main(argv)
        except SystemExit as stop:
            return str(stop.code), out.getvalue()
    return None, out.getvalue()


class Patched(contextlib.ExitStack):
    """Replaces write_sisdel's tables for one test and puts them back after."""

    def set(self, name, value):
        old = getattr(write_sisdel, name)
        self.callback(setattr, write_sisdel, name, old)
        setattr(write_sisdel, name, value)


class Conflicts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.facts = sisdel_facts.load()
        cls.places = write_sisdel.item_places(write_sisdel.read_facts())

    def conflicts(self, item, line, lang=False):
        return self.facts.conflicts(self.places.get(item, []), line, lang)

    def test_lines_of_another_package_are_found(self):
        # (item, line, language list?, how, package)
        rows = [
            ("Voice recorder", r"\sys\bin\newservice.dll", False, "links", "oss.FCL.sf.app.camera"),
            ("Voice recorder", r"\sys\bin\NewService.DLL", False, "links", "oss.FCL.sf.app.messaging"),
            ("E-Mail", r"\resource\apps\FSCCONFERENCEPLUGIN.MIF", False, "ships", "oss.FCL.sf.app.contacts"),
            ("OVI Maps", r"\sys\bin\mnrefprovider.exe", False, "builds", "oss.FCL.sf.app.location"),
            ("Conversation", r"\private\2002a542\backup_registration.xml", False, "ships",
             "oss.FCL.sf.app.messaging"),
            ("Conversation", r"\private\2002A542\history.dat", False, "owns", "oss.FCL.sf.app.messaging"),
            ("Drawing", r"\sys\bin\euser.dll", False, "links", "oss.FCL.sf.os.kernelhwsrv"),
            # A language list line stands for every .rNN: against a lang fact and a .rsc fact.
            ("Podcasting", r"\resource\apps\Podcast", True, "ships", "oss.FCL.sf.app.podcatcher"),
            ("Welcome", r"\resource\apps\ftuapplication", True, "ships", "oss.FCL.sf.app.firsttimeuse"),
            # A fixed line with a language suffix against a lang fact.
            ("Podcasting", r"\resource\apps\podcast.r01", False, "ships", "oss.FCL.sf.app.podcatcher"),
            # A path of a localised help folder, NN standing for the language.
            ("Drawing", r"\resource\xhtml\01\0x100058CA\index.xml", False, "ships", "oss.FCL.sf.app.voicerec"),
            # A file the item's own package ships is refused still when another ships it too.
            ("Radio", r"\private\10202be9\2001B25E.txt", False, "ships", "oss.FCL.sf.os.deviceplatformrelease"),
        ]
        for item, line, lang, how, package in rows:
            with self.subTest(item=item, line=line):
                found = self.conflicts(item, line, lang)
                self.assertIn((how, package), [(c.how, c.repo) for c in found], [str(c) for c in found])

    def test_own_files_and_private_libraries_are_not(self):
        rows = [
            # Only Voice recorder's own components link its utilities.
            ("Voice recorder", r"\sys\bin\VoicerecorderUtils.DLL", False),
            ("Voice recorder", r"\resource\apps\Voicerecorder", True),
            # The package builds Converter's own program.
            ("Converter", r"\sys\bin\Converter.exe", False),
            ("Converter", r"\sys\bin\converterengine.dll", False),
            # Central repository and registration folders hold files of many packages.
            ("Drawing", r"\private\10003a3f\apps\Drawing_reg.rsc", False),
            ("Light", r"\private\10207114\import\2001f4a1\Dark.skn", False),
            ("Drawing", r"\sys\bin\Drawing.exe", False),
        ]
        for item, line, lang in rows:
            with self.subTest(item=item, line=line):
                self.assertEqual([str(c) for c in self.conflicts(item, line, lang)], [])

    def test_the_same_name_elsewhere_is_no_conflict(self):
        # Converter's own component is one folder of the package, not all of it.
        found = self.conflicts("Converter", r"\sys\bin\Calcsoft.exe")
        self.assertIn(("ships", "oss.FCL.sf.app.utils"), [(c.how, c.repo) for c in found])


class Writer(unittest.TestCase):
    def setUp(self):
        self.scratch = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.scratch)

    def assert_refused(self, message, *parts):
        self.assertIsNotNone(message, "written, not refused")
        for part in parts:
            self.assertIn(part, message)
        self.assertEqual(list(self.scratch.iterdir()), [], "something was written")

    def test_the_committed_lists_are_what_the_script_writes(self):
        message, _ = run_writer(["--out", str(self.scratch)])
        self.assertIsNone(message)
        written = sorted(p.relative_to(self.scratch / "SISDel") for p in (self.scratch / "SISDel").rglob("*"))
        committed = sorted(p.relative_to(DATA / "SISDel") for p in (DATA / "SISDel").rglob("*"))
        self.assertEqual(written, committed)
        for relative in written:
            if (DATA / "SISDel" / relative).is_file():
                self.assertEqual((self.scratch / "SISDel" / relative).read_bytes(),
                                 (DATA / "SISDel" / relative).read_bytes(), str(relative))
        self.assertEqual((self.scratch / "shared-files.tsv").read_bytes(),
                         (DATA / "shared-files.tsv").read_bytes())

    def test_an_omission_taken_back_is_refused(self):
        with Patched() as patch:
            patch.set("OMITTED", {k: v for k, v in write_sisdel.OMITTED.items() if k != "Voice recorder"})
            message, _ = run_writer(["--out", str(self.scratch)])
        self.assert_refused(message, "voicerecorder.txt: line 9", r"\sys\bin\NewService.DLL",
                            "oss.FCL.sf.app.camera", "cameraapp.exe")

    def test_a_shared_line_of_an_item_without_build_files_is_refused(self):
        general = dict(write_sisdel.GENERAL)
        name, where, stubs, fixed, lang, note = general["Conversation.txt"]
        general["Conversation.txt"] = (name, where, stubs, fixed + "\\sys\\bin\\NewService.dll\n",
                                       lang + "\\resource\\apps\\imcvuiapp\n", note)
        with Patched() as patch:
            patch.set("GENERAL", general)
            message, _ = run_writer(["--out", str(self.scratch)])
        self.assert_refused(message, r"Conversation.txt: line 8 \sys\bin\NewService.dll",
                            "oss.FCL.sf.app.location",
                            r"lang/Conversation.txt: line 3 \resource\apps\imcvuiapp",
                            "package oss.FCL.sf.app.conversations ships it")

    def test_a_line_off_the_patterns_is_refused(self):
        rows = [
            (r"\data\drawing\canvas.png", "follows none of the patterns"),
            (r"\resource\apps\Drawing_brushes.mbm", "follows none of the patterns"),
            (r"\resource\plugins\DrawingFilters.rsc", r"\sys\bin\DrawingFilters.dll"),
            (r"\private\10003a3f\import\apps\Sketch_reg.rsc", r"\sys\bin\Sketch.exe"),
        ]
        for line, reason in rows:
            with self.subTest(line=line):
                general = dict(write_sisdel.GENERAL)
                entry = list(general["Drawing.txt"])
                entry[3] += line + "\n"
                general["Drawing.txt"] = tuple(entry)
                with Patched() as patch:
                    patch.set("GENERAL", general)
                    message, _ = run_writer(["--out", str(self.scratch)])
                self.assert_refused(message, "Drawing.txt", line, reason)

    def test_a_private_folder_off_the_fact_uid_is_refused(self):
        general = dict(write_sisdel.GENERAL)
        entry = list(general["activenotes.app"])
        entry[3] = entry[3].replace("10281a31", "2000b14f")
        general["activenotes.app"] = tuple(entry)
        with Patched() as patch:
            patch.set("GENERAL", general)
            message, _ = run_writer(["--out", str(self.scratch)])
        self.assert_refused(message, "activenotes.app", "2000b14f", "10281a31")


class Check(unittest.TestCase):
    def setUp(self):
        self.lists = pathlib.Path(tempfile.mkdtemp()) / "SISDel"
        self.addCleanup(shutil.rmtree, self.lists.parent)
        shutil.copytree(DATA / "SISDel", self.lists)

    def check(self):
        err = io.StringIO()
        with contextlib.redirect_stdout(io.StringIO()), contextlib.redirect_stderr(err):
            status = check_sisdel.main(["--lists", str(self.lists)])
        return status, err.getvalue()

    def add(self, name, line):
        with open(self.lists / name, "ab") as f:
            f.write(line.encode("ascii") + b"\r\n")

    def test_the_lists_pass(self):
        self.assertEqual(self.check(), (0, ""))

    def test_a_line_of_another_package_fails(self):
        rows = [
            ("voicerecorder.txt", r"\sys\bin\NEWSERVICE.dll", "oss.FCL.sf.app.camera"),
            ("email.txt", r"\sys\bin\fscconferenceplugin.dll", "oss.FCL.sf.app.contacts"),
            ("lang/NokiaMaps.txt", r"\resource\apps\imcvuiapp", "oss.FCL.sf.app.conversations"),
            ("Themes/Blue.txt", r"\resource\skins\2000B12D\Haze.mif", "oss.FCL.sf.mw.uiresources"),
        ]
        for name, line, package in rows:
            with self.subTest(name=name):
                before = (self.lists / name).read_bytes()
                self.add(name, line)
                try:
                    status, err = self.check()
                finally:
                    (self.lists / name).write_bytes(before)
                self.assertEqual(status, 1)
                self.assertIn(f"{name}: line {len(before.splitlines()) + 1} {line}: ", err)
                self.assertIn(package, err)
                self.assertEqual(err.count("\n"), 1, err)

    def test_a_stray_list_file_fails(self):
        (self.lists / "Solitaire.txt").write_bytes(b"\\sys\\bin\\solitaire.exe\r\n")
        status, err = self.check()
        self.assertEqual(status, 1)
        self.assertIn("Solitaire.txt: a list file of no catalogue item", err)

    def test_the_command_line(self):
        self.add("voicerecorder.txt", r"\sys\bin\NewService.dll")
        bad = subprocess.run([sys.executable, str(DATA / "check_sisdel.py"), "--lists", str(self.lists)],
                             capture_output=True, text=True)
        self.assertEqual(bad.returncode, 1, bad.stderr)
        self.assertIn("oss.FCL.sf.app.camera", bad.stderr)
        good = subprocess.run([sys.executable, str(DATA / "check_sisdel.py")], capture_output=True, text=True)
        self.assertEqual(good.returncode, 0, good.stderr)
        self.assertIn("none names a file of another package", good.stdout)


if __name__ == "__main__":
    unittest.main()
