#!/usr/bin/env python3
"""Checks the list files against the platform facts: no line may name a file that a package
other than the item's own ships or builds, a file in a private folder that only another
package fills, or a library that a program outside the item links.

    python3 data/check_sisdel.py [--lists DIR] [--facts DIR]

DIR defaults to data/SISDel and data/platform-facts. Every list file under DIR must belong to
a catalogue item. Prints each offending line with the fact and its package, and exits 1; exits
0 with a one-line summary when every line is clean.
"""
import argparse
import pathlib
import sys

import sisdel_facts
import write_sisdel


def read_lines(path):
    return [line.strip() for line in path.read_bytes().decode("ascii").splitlines() if line.strip()]


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lists", type=pathlib.Path, default=write_sisdel.ROOT)
    parser.add_argument("--facts", type=pathlib.Path, default=sisdel_facts.FACTS)
    args = parser.parse_args(argv)
    if not args.lists.is_dir():
        print(f"{args.lists}: no lists folder", file=sys.stderr)
        return 1

    facts = sisdel_facts.load(args.facts)
    places = write_sisdel.item_places(write_sisdel.read_facts())
    names = write_sisdel.list_names()
    problems = []
    checked = 0
    for path in sorted(args.lists.rglob("*")):
        name = path.relative_to(args.lists).as_posix()
        if path.is_dir() or name == "README.md":
            continue
        item = names.get(name)
        if item is None:
            problems.append(f"{name}: a list file of no catalogue item")
            continue
        try:
            content = read_lines(path)
        except (OSError, UnicodeDecodeError) as error:
            problems.append(f"{name}: cannot be read: {error}")
            continue
        checked += len(content)
        problems += sisdel_facts.refusals(facts, places.get(item, []), name, content,
                                          name.startswith("lang/"))
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        return 1
    print(f"{checked} lines of {args.lists}: none names a file of another package")
    return 0


if __name__ == "__main__":
    sys.exit(main())
