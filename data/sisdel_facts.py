"""The platform facts a list line is held against, and the test itself.

A list line names a file of its item only. It may not name a file that a platform package
outside the item ships or builds, nor a library that a program outside the item links (the
program would not start without it). write_sisdel.py refuses such a line while it writes the
lists; check_sisdel.py looks at the written lists. Both go through `Facts.conflicts`.

The facts (data/platform-facts/, copied unchanged from the shared platform facts):
- platform-files.tsv: path, kind (`fixed`; `lang` for a localised resource written without
  `.rNN`; `localised-dir` for a path with `NN` in place of the language folder), repo,
  build_file;
- library-users.tsv: library, user_repo, user_component (folder of the linking project),
  user_targets (what that project builds, comma-separated);
- uid-facts.tsv: item, fact, value, source_repo, source_file.
File names are compared ignoring letter case, as on the phone.
"""
import collections
import csv
import functools
import pathlib
import re

DATA = pathlib.Path(__file__).resolve().parent
FACTS = DATA / "platform-facts"
ROM_FILES = DATA / "rom-facts" / "rom-files.tsv"

# A localised resource: `.rsc` in the build, `.r01`, `.r02` ... on the phone.
LANGUAGE_SUFFIX = re.compile(r"\.(rsc|r\d+)$", re.I)


def read_tsv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def short_repo(repo):
    """`SymbianSource/oss.FCL.sf.app.utils` -> `oss.FCL.sf.app.utils`."""
    return repo.rsplit("/", 1)[-1]


class Place:
    """Where an item's own files come from: a package and a folder in it ("" for all of it)."""

    def __init__(self, repo, folder=""):
        self.repo = short_repo(repo).lower()
        self.folder = folder.strip("/").lower()

    def holds(self, repo, folder):
        folder = folder.strip("/").lower()
        return short_repo(repo).lower() == self.repo and (
            not self.folder or folder == self.folder or folder.startswith(self.folder + "/"))

    def __repr__(self):
        return f"Place({self.repo!r}, {self.folder!r})"


def component_of(build_file):
    """The component folder of a ROM build file: `voicerecorder/rom/x.iby` -> `voicerecorder`."""
    parts = build_file.split("/")
    lowered = [p.lower() for p in parts]
    if "rom" in lowered[:-1]:
        return "/".join(parts[:lowered.index("rom")])
    return "/".join(parts[:-1])


def sourced_places(rom_rows=None):
    """English item name -> [Place] of its package, for the items whose ROM build files were
    published: an item's package is the repository its build files come from."""
    places = {}
    for row in rom_rows if rom_rows is not None else read_tsv(ROM_FILES):
        place = places.setdefault(row["item"], Place(row["source_repo"]))
        if place.repo != short_repo(row["source_repo"]).lower():
            raise ValueError(f"{ROM_FILES}: {row['item']} comes from two packages")
    return {item: [place] for item, place in places.items()}


# Servers' private folders into which many packages put files by design: a file there is
# judged by its own name only.
SHARED_PRIVATE = {
    "10003a3f": "application registrations",
    "10202be9": "central repository",
    "10207114": "skin server",
    "200159c0": "home screen widgets",
    "100012a5": "database policies",
}


def private_uid(path):
    """`\\private\\101ffa91\\x.mbm` -> `101ffa91`; None for other paths."""
    match = re.match(r"\\private\\([0-9a-f]{8})\\", path, re.I)
    return match.group(1).lower() if match else None


class Conflict:
    """One fact that puts a list line's file outside its item."""

    def __init__(self, how, repo, where):
        self.how = how      # "ships", "owns" (its private folder), "builds" or "links"
        self.repo = repo    # the package
        self.where = where  # the build file, or the component and what it builds

    def __str__(self):
        if self.how == "ships":
            return f"package {self.repo} ships it ({self.where})"
        if self.how == "owns":
            return f"the private folder is package {self.repo}'s ({self.where})"
        if self.how == "builds":
            return f"package {self.repo} builds it ({self.where})"
        return f"{self.where} of package {self.repo} links it"


class Facts:
    def __init__(self, folder=FACTS):
        folder = pathlib.Path(folder)
        self.fixed = collections.defaultdict(set)     # path -> {(repo, build file)}
        # `lang` paths, and `fixed` paths less their `.rsc` or `.rNN` -> {(repo, build file)}
        self.by_stem = collections.defaultdict(set)
        self.localised = []                           # (pattern, repo, build file)
        self.private = collections.defaultdict(set)   # private folder UID -> {(repo, build file)}
        for row in read_tsv(folder / "platform-files.tsv"):
            path, kind, origin = row["path"].lower(), row["kind"], (row["repo"], row["build_file"])
            uid = private_uid(path)
            if uid:
                self.private[uid].add(origin)
            if kind == "fixed":
                self.fixed[path].add(origin)
                stem = LANGUAGE_SUFFIX.sub("", path)
                if stem != path:
                    self.by_stem[stem].add(origin)
            elif kind == "lang":
                self.by_stem[path].add(origin)
            elif kind == "localised-dir":
                pattern = re.escape(path).replace(r"\\nn\\", r"\\\d+\\")
                self.localised.append((re.compile(pattern + "$"), *origin))
            else:
                raise ValueError(f"{folder / 'platform-files.tsv'}: unknown kind {kind!r}")
        self.users = collections.defaultdict(set)     # library -> {(repo, component, targets)}
        self.built = collections.defaultdict(set)     # target -> {(repo, component)}
        for row in read_tsv(folder / "library-users.tsv"):
            repo, component, targets = row["user_repo"], row["user_component"], row["user_targets"]
            self.users[row["library"].lower()].add((repo, component, targets))
            for target in targets.split(","):
                if target.strip():
                    self.built[target.strip().lower()].add((repo, component))
        self.uids = read_tsv(folder / "uid-facts.tsv")

    def shipped(self, line, lang):
        """(repo, build file) of every platform file the line names. A language list line
        stands for `<line>.rNN`; a fixed line ending in `.rsc` or `.rNN` for every language."""
        path = line.lower()
        if lang:
            return set(self.by_stem.get(path, set()))
        found = set(self.fixed.get(path, set()))
        stem = LANGUAGE_SUFFIX.sub("", path)
        if stem != path:
            found |= self.by_stem.get(stem, set())
        for pattern, repo, build_file in self.localised:
            if pattern.match(path):
                found.add((repo, build_file))
        return found

    def conflicts(self, places, line, lang):
        """The facts that put the file `line` names outside the item whose own files come
        from `places` (a list of Place; empty for an item with no public package)."""
        def outside(repo, folder):
            return not any(place.holds(repo, folder) for place in places)

        found = []
        for repo, build_file in sorted(self.shipped(line, lang)):
            if outside(repo, component_of(build_file)):
                found.append(Conflict("ships", repo, build_file))
        uid = private_uid(line)
        if uid and uid not in SHARED_PRIVATE:
            # A private folder whose every file some other package ships is that package's.
            owners = sorted(self.private.get(uid, set()))
            if owners and all(outside(repo, component_of(build_file)) for repo, build_file in owners):
                repo, build_file = owners[0]
                found.append(Conflict("owns", repo, build_file))
        name = line.rsplit("\\", 1)[-1].lower()
        names = {name + ".rsc"} if lang else {name}
        if not lang and LANGUAGE_SUFFIX.search(name):
            names.add(LANGUAGE_SUFFIX.sub(".rsc", name))
        in_bin = line.lower().startswith("\\sys\\bin\\")
        for target in sorted(names):
            if in_bin or target.endswith(".rsc"):
                for repo, component in sorted(self.built.get(target, set())):
                    if outside(repo, component):
                        found.append(Conflict("builds", repo, f"{component}: {target}"))
        if in_bin:
            for repo, component, targets in sorted(self.users.get(name, set())):
                if outside(repo, component):
                    found.append(Conflict("links", repo, f"{targets} ({component})"))
        return found


@functools.lru_cache(maxsize=None)
def load(folder=FACTS):
    """The facts in `folder`, read once per process."""
    return Facts(folder)


def refusals(facts, places, name, lines, lang):
    """One message per line of the list `name` that names a file outside its item: the line
    number, the line, and each fact with its package."""
    found = []
    for number, line in enumerate(lines, 1):
        conflicts = facts.conflicts(places, line, lang)
        if conflicts:
            found.append(f"{name}: line {number} {line}: names a file of another package: " +
                         "; ".join(str(conflict) for conflict in conflicts))
    return found
