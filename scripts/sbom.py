#!/usr/bin/env python3
"""Writes the CycloneDX 1.6 SBOM of one release package (scripts/release.sh).

    sbom.py <package file> <unpacked package> <output> <name> <version> [source]

Every regular file of the unpacked package is a component of type "file"
with its SHA-256 and SHA-512. What comes from others is read from the
package's own THIRD-PARTY-NOTICES, the fields at the top of each numbered
section: a library component per section, holding the files it names (or,
for what is compiled into the plug-in and the checker, nested in each of
their files), and
the copies embedded in a DLL nested in that DLL's file. A Files entry with a
"/" names a path in the package, one that ends in "/" every file below it.
The rest is the plug-in's own, under its MIT licence: for the source archive
("source"), which holds nothing of others, all of it.

Reproducible: the timestamp is SOURCE_DATE_EPOCH, the serial number a UUID
made from the SHA-256 of the rest of the document.
"""
import datetime
import hashlib
import json
import os
import re
import sys
import urllib.parse
import uuid

OWN_LICENCE = "MIT"
FIELD = re.compile(r"^  (Name|Version|Licence|Debian|Files|Packages|Texts) +(.*)$")
EMBEDDED_IN = re.compile(r"^  Embedded +in (\S+?),")
EMBEDDED_ENTRY = re.compile(r"^    (\S.*?)  +((?:LicenseRef-)?[A-Za-z0-9.+-]+(?: (?:AND|OR|WITH) [A-Za-z0-9.+-]+)*)$")
VERSION = re.compile(r"^\d+(\.\d+)+$")
# The binaries built from our own code: the plug-in, the maker's checker,
# and their debug files.
OWN_BINARY = re.compile(r"(^|/)((lib)?quellvantorLic\.(so|dll)|quellvantor-lic-check(\.exe)?)(\.debug)?$"
                        r"|(^|/)\.build-id/.*\.debug$")


def notices_sections(text):
    """The numbered sections: their fields and embedded copies."""
    sections = []
    current = None
    embedded_in = None
    for line in text.split("\n"):
        # The licence texts hold numbered paragraphs of their own.
        if line == "LICENCE TEXTS":
            break
        if re.match(r"^\d+\. ", line):
            current = {"embedded": [], "embedded_in": None}
            sections.append(current)
            embedded_in = None
            continue
        if current is None:
            continue
        field = FIELD.match(line)
        if field and field.group(1) not in current:
            current[field.group(1)] = field.group(2).strip()
            continue
        start = EMBEDDED_IN.match(line)
        if start:
            embedded_in = current["embedded_in"] = start.group(1)
            continue
        if embedded_in and line.strip() == "":
            embedded_in = None
            continue
        entry = EMBEDDED_ENTRY.match(line) if embedded_in else None
        if entry:
            words = entry.group(1).split(" ")
            version = words.pop() if len(words) > 1 and VERSION.match(words[-1]) else None
            current["embedded"].append({"name": " ".join(words), "version": version,
                                        "licence": entry.group(2)})
    for section in sections:
        missing = {"Name", "Licence", "Files"} - section.keys()
        if missing:
            sys.exit("sbom.py: a section of the notices lacks " + ", ".join(sorted(missing)))
    return sections


def purl(debian):
    source, version = debian.split(" ", 1)
    return "pkg:deb/debian/%s@%s" % (source, urllib.parse.quote(version, safe=".-_~"))


def file_component(root, path):
    hashes = []
    for algorithm, name in (("SHA-256", "sha256"), ("SHA-512", "sha512")):
        digest = hashlib.new(name)
        with open(os.path.join(root, path), "rb") as stream:
            for block in iter(lambda: stream.read(1 << 20), b""):
                digest.update(block)
        hashes.append({"alg": algorithm, "content": digest.hexdigest()})
    return {"type": "file", "bom-ref": "file:" + path, "name": path, "hashes": hashes}


def main():
    package, root, output, name, version = sys.argv[1:6]
    source = sys.argv[6:7] == ["source"]
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    paths = sorted(os.path.relpath(os.path.join(folder, file), root)
                   for folder, _, files in os.walk(root) for file in files
                   if os.path.isfile(os.path.join(folder, file)) and not os.path.islink(os.path.join(folder, file)))
    # The .tar.gz holds the plug-in's and the debug package's copies, which
    # are the same.
    notices = [p for p in paths if os.path.basename(p) == "THIRD-PARTY-NOTICES"]
    if not notices:
        sys.exit("sbom.py: %s holds no THIRD-PARTY-NOTICES" % package)
    with open(os.path.join(root, notices[0]), encoding="utf-8") as stream:
        sections = [] if source else notices_sections(stream.read())

    files = {p: file_component(root, p) for p in paths}
    by_name = {}
    for p in paths:
        by_name.setdefault(os.path.basename(p), []).append(p)
    # What is compiled into the plug-in and the checker belongs to each of
    # their files, or to their debug files in a debug package.
    binaries = [p for p in paths if OWN_BINARY.search(p)]
    if any(not p.endswith(".debug") for p in binaries):
        binaries = [p for p in binaries if not p.endswith(".debug")]
    # The plug-in's copies keep the references they had before the checker.
    binaries.sort(key=lambda p: "quellvantorLic" not in p)

    libraries = []
    taken = set()
    for index, section in enumerate(sections, 1):
        library = {"type": "library", "bom-ref": "component:%d" % index, "name": section["Name"],
                   "licenses": [{"expression": section["Licence"]}]}
        if section.get("Version"):
            library["version"] = section["Version"]
        if section.get("Debian"):
            library["purl"] = purl(section["Debian"])
        named = [n for n in section["Files"].split() if n.endswith(".dll") or "/" in n]
        nested = []
        for file_name in named:
            if "/" in file_name:
                matches = [p for p in paths if p == file_name or (file_name.endswith("/") and p.startswith(file_name))]
            else:
                matches = by_name.get(file_name, []) + by_name.get(file_name + ".debug", [])
            for p in matches:
                if p in taken:
                    continue
                component = files[p]
                component["licenses"] = [{"expression": section["Licence"]}]
                nested.append(component)
                taken.add(p)
        for number, copy in enumerate(section["embedded"], 1):
            component = {"type": "library", "bom-ref": "component:%d.%d" % (index, number),
                         "name": copy["name"], "licenses": [{"expression": copy["licence"]}],
                         "description": "embedded in " + section["embedded_in"]}
            if copy["version"]:
                component["version"] = copy["version"]
            for p in by_name.get(section["embedded_in"], []):
                files[p].setdefault("components", []).append(component)
        if nested:
            library["components"] = nested
            libraries.append(library)
        elif not named and binaries:
            # One copy in each binary, each with a reference of its own.
            for number, p in enumerate(binaries):
                copy = dict(library)
                if number > 0:
                    copy["bom-ref"] = "%s.in.%d" % (library["bom-ref"], number)
                files[p].setdefault("components", []).append(copy)
        elif not named:
            sys.exit("sbom.py: %s holds no plug-in for %s" % (package, section["Name"]))

    own = []
    for p in paths:
        if p not in taken:
            files[p].setdefault("licenses", [{"expression": OWN_LICENCE}])
            own.append(files[p])

    # A package of our own code is under our licence; one that carries only
    # what others made (the Qt kit) is under theirs.
    if binaries or source or not libraries:
        package_licence = OWN_LICENCE
    else:
        terms = []
        for library in libraries:
            for term in library["licenses"][0]["expression"].split(" AND "):
                if term not in terms:
                    terms.append(term)
        package_licence = " AND ".join(terms)

    package_hashes = file_component(os.path.dirname(os.path.abspath(package)), os.path.basename(package))["hashes"]
    document = {
        "bomFormat": "CycloneDX",
        "specVersion": "1.6",
        "version": 1,
        "metadata": {
            "timestamp": datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
            "component": {"type": "library", "bom-ref": "package", "name": name, "version": version,
                          "description": os.path.basename(package), "hashes": package_hashes,
                          "licenses": [{"expression": package_licence}]},
        },
        "components": own + libraries,
        "dependencies": [{"ref": "package", "dependsOn": [c["bom-ref"] for c in own + libraries]}],
    }
    body = json.dumps(document, sort_keys=True, separators=(",", ":")).encode()
    serial = uuid.UUID(bytes=hashlib.sha256(body).digest()[:16], version=5)
    document = {"bomFormat": document.pop("bomFormat"), "specVersion": document.pop("specVersion"),
                "serialNumber": "urn:uuid:%s" % serial, **document}
    with open(output, "w", encoding="utf-8") as stream:
        json.dump(document, stream, indent=2)
        stream.write("\n")


if __name__ == "__main__":
    main()
