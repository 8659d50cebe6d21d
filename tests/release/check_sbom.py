#!/usr/bin/env python3
"""Checks the SBOM of one release package (scripts/check-release.sh).

    check_sbom.py <sbom> <package file> <unpacked package>

Well-formed JSON, CycloneDX 1.6 with a urn:uuid serial number and the
SOURCE_DATE_EPOCH timestamp; the package's own hashes; every regular file of
the unpacked package exactly once, with its SHA-256 and SHA-512 as computed
here; every licence a valid SPDX expression over the identifiers and
exceptions of Debian's SPDX lists (or a LicenseRef-); every purl of the form
pkg:deb/debian/<source>@<version>. Prints what is wrong, exits 1 then.
"""
import datetime
import hashlib
import json
import os
import re
import sys

SPDX_IDS = "/usr/share/nodejs/spdx-license-ids/index.json"
SPDX_DEPRECATED = "/usr/share/nodejs/spdx-license-ids/deprecated.json"
SPDX_EXCEPTIONS = "/usr/share/nodejs/spdx-exceptions/index.json"
PURL = re.compile(r"^pkg:deb/debian/[a-z0-9][a-z0-9.+-]*@[A-Za-z0-9.%~_-]+$")

problems = []


def load(path):
    with open(path, encoding="utf-8") as stream:
        return json.load(stream)


def digest(path, name):
    hasher = hashlib.new(name)
    with open(path, "rb") as stream:
        for block in iter(lambda: stream.read(1 << 20), b""):
            hasher.update(block)
    return hasher.hexdigest()


def valid_expression(expression, ids, exceptions):
    """SPDX expression grammar: terms joined by AND/OR, parentheses, one
    WITH <exception> after a licence; a licence may end in "+"."""
    tokens = re.findall(r"\(|\)|[^\s()]+", expression)
    position = 0

    def licence():
        nonlocal position
        if position >= len(tokens):
            return False
        token = tokens[position]
        if token == "(":
            position += 1
            if not compound() or position >= len(tokens) or tokens[position] != ")":
                return False
            position += 1
            return True
        identifier = token[:-1] if token.endswith("+") else token
        if identifier not in ids and not re.match(r"^LicenseRef-[A-Za-z0-9.-]+$", token):
            problems.append("%r: %r is not an SPDX licence identifier" % (expression, token))
            return False
        position += 1
        if position < len(tokens) and tokens[position] == "WITH":
            position += 1
            if position >= len(tokens) or tokens[position] not in exceptions:
                problems.append("%r: no SPDX exception after WITH" % expression)
                return False
            position += 1
        return True

    def compound():
        nonlocal position
        if not licence():
            return False
        while position < len(tokens) and tokens[position] in ("AND", "OR"):
            position += 1
            if not licence():
                return False
        return True

    return bool(tokens) and compound() and position == len(tokens)


def main():
    sbom_path, package, root = sys.argv[1:4]
    try:
        sbom = load(sbom_path)
    except ValueError as error:
        print("%s is not well-formed JSON: %s" % (sbom_path, error))
        return 1
    ids = set(load(SPDX_IDS)) | set(load(SPDX_DEPRECATED))
    exceptions = set(load(SPDX_EXCEPTIONS))

    if sbom.get("bomFormat") != "CycloneDX" or sbom.get("specVersion") != "1.6":
        problems.append("not CycloneDX 1.6")
    if not re.match(r"^urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$",
                    sbom.get("serialNumber", "")):
        problems.append("serial number %r is no urn:uuid" % sbom.get("serialNumber"))
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    stamp = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")
    metadata = sbom.get("metadata", {})
    if metadata.get("timestamp") != stamp:
        problems.append("timestamp %r, not SOURCE_DATE_EPOCH's %s" % (metadata.get("timestamp"), stamp))
    own = {h.get("alg"): h.get("content") for h in metadata.get("component", {}).get("hashes", [])}
    if own != {"SHA-256": digest(package, "sha256"), "SHA-512": digest(package, "sha512")}:
        problems.append("the package's own hashes do not match %s" % os.path.basename(package))

    components = []
    pending = list(sbom.get("components", [])) + [metadata.get("component", {})]
    while pending:
        component = pending.pop()
        components.append(component)
        pending.extend(component.get("components", []))

    listed = {}
    for component in components:
        for licence in component.get("licenses", []):
            expression = licence.get("expression")
            if expression is None or not valid_expression(expression, ids, exceptions):
                problems.append("%s: licence %r is no valid SPDX expression" % (component.get("name"), licence))
        if "purl" in component and not PURL.match(component["purl"]):
            problems.append("%s: purl %r is not pkg:deb/debian/<source>@<version>" % (component.get("name"), component["purl"]))
        if component.get("type") == "library" and component is not metadata.get("component") and not component.get("licenses"):
            problems.append("%s: no licence" % component.get("name"))
        if component.get("type") != "file":
            continue
        name = component.get("name")
        if name in listed:
            problems.append("%s is listed twice" % name)
        listed[name] = component

    files = sorted(os.path.relpath(os.path.join(folder, file), root)
                   for folder, _, names in os.walk(root) for file in names
                   if os.path.isfile(os.path.join(folder, file)))
    for missing in sorted(set(files) - set(listed)):
        problems.append("%s is in the package but not in the SBOM" % missing)
    for extra in sorted(set(listed) - set(files)):
        problems.append("%s is in the SBOM but not in the package" % extra)
    for name in sorted(set(files) & set(listed)):
        hashes = {h.get("alg"): h.get("content") for h in listed[name].get("hashes", [])}
        path = os.path.join(root, name)
        if hashes != {"SHA-256": digest(path, "sha256"), "SHA-512": digest(path, "sha512")}:
            problems.append("%s: its SHA-256 and SHA-512 do not match the file" % name)
        if not listed[name].get("licenses"):
            problems.append("%s: no licence" % name)

    for problem in problems:
        print(problem)
    print("%s: %d files, %d components, %d problems" % (os.path.basename(sbom_path), len(files), len(components), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
