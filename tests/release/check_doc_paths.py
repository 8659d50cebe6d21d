#!/usr/bin/env python3
"""Checks that every path a shipped document names is in the package that
ships it (scripts/check-release.sh).

    check_doc_paths.py <package root> <document>...

A path is a relative one, in a code span or among the words of a code block,
whose first folder is one a package of the release or the source tree has
at its top (include/, lib/, share/, cmake/, examples/, bin/, doc/, plugin/,
build/, ...): it must name a file or folder below the package root or below
the document's own folder. Words with a placeholder or a variable ($, %, <,
*), options, URLs, absolute paths (the system's, or what the debug
information names) and bare file names are not paths of the package.
Prints each path that is not there; exits 1 then.
"""
import os
import re
import sys

# The top folders of the packages (.deb below /usr, .tar.gz, .zip, the Qt
# kit) and of the source tree, whose paths mean nothing in a package.
ROOTS = {"bin", "build", "cmake", "demo", "doc", "examples", "fuzz", "identity", "include", "lib",
         "mkspecs", "plugin", "plugins", "scripts", "share", "support", "tests", "update"}
SKIP = re.compile(r"[$%<>*\\()=]|://|^-")
FENCE = re.compile(r"^(```|~~~)")


def candidates(text):
    """The code spans and the words of the code blocks."""
    words = []
    in_fence = False
    for line in text.split("\n"):
        if FENCE.match(line.strip()):
            in_fence = not in_fence
            continue
        if in_fence or line.startswith("    "):
            words.extend(line.split())
            continue
        words.extend(re.findall(r"`([^`]+)`", line))
    return words


def package_path(word):
    word = word.strip("\"'").rstrip(".,;:")
    if not word or " " in word or SKIP.search(word) or word.startswith("/"):
        return None
    word = re.sub(r"^(\./)+", "", word)
    first = word.split("/", 1)[0]
    if "/" not in word or first not in ROOTS:
        return None
    return word


def main():
    root = sys.argv[1]
    missing = []
    for document in sys.argv[2:]:
        with open(document, encoding="utf-8") as stream:
            text = stream.read()
        here = os.path.dirname(document)
        for word in candidates(text):
            path = package_path(word)
            if path and not (os.path.exists(os.path.join(root, path)) or os.path.exists(os.path.join(here, path))):
                missing.append("%s names %s, which the package does not hold"
                               % (os.path.relpath(document, root), path))
    for line in sorted(set(missing)):
        print(line)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
