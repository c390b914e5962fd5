#!/usr/bin/env python3
"""Writes the winget manifests of a release from its built files, so that their checksums and
product code are always the release's own:

    python3 packaging/winget.py RELEASE_FOLDER VERSION URL

RELEASE_FOLDER holds vantrelo-<version>-x64.msi and vantrelo-<version>-win64.zip; URL is where they
will be downloadable (the file names are appended). Two packages, each in the multi-file layout
winget's repository takes (RELEASE_FOLDER/winget/<identifier>/<version>/):
  Corvanti.Vantrelo           the MSI, installed for the current user
  Corvanti.Vantrelo.Portable  the zip, unpacked by winget as a portable program
"""
import hashlib
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TEMPLATES = os.path.join(HERE, "winget")
PACKAGES = (
    # identifier, name, moniker, installer template, file name pattern
    ("Corvanti.Vantrelo", "Vantrelo", "vantrelo", "installer-msi.yaml.in", "vantrelo-{v}-x64.msi"),
    ("Corvanti.Vantrelo.Portable", "Vantrelo (portable)", "vantrelo-portable", "installer-zip.yaml.in",
     "vantrelo-{v}-win64.zip"),
)


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for piece in iter(lambda: f.read(1 << 20), b""):
            h.update(piece)
    return h.hexdigest().upper()


def msi_property(msi, name):
    """A value of the package's Property table, read from the built file."""
    out = subprocess.run(["msiinfo", "export", msi, "Property"], capture_output=True, text=True, timeout=60,
                         check=True).stdout
    for line in out.splitlines():
        key, _, value = line.partition("\t")
        if key == name:
            return value
    raise SystemExit("winget: no %s in the Property table of %s" % (name, msi))


def fill(template, values):
    with open(os.path.join(TEMPLATES, template), encoding="utf-8") as f:
        text = f.read()
    for key, value in values.items():
        text = text.replace("@%s@" % key, value)
    left = re.findall(r"@[A-Z_]+@", text)
    if left:
        raise SystemExit("winget: %s has no value for %s" % (template, ", ".join(sorted(set(left)))))
    return text


def main(argv):
    if len(argv) != 3:
        print("usage: winget.py RELEASE_FOLDER VERSION URL", file=sys.stderr)
        return 2
    folder, version, url = argv
    msi = os.path.join(folder, "vantrelo-%s-x64.msi" % version)
    codes = {"PRODUCT_CODE": msi_property(msi, "ProductCode"), "UPGRADE_CODE": msi_property(msi, "UpgradeCode")}
    for ident, name, moniker, installer, pattern in PACKAGES:
        file = pattern.format(v=version)
        values = dict(codes, ID=ident, NAME=name, MONIKER=moniker, VERSION=version, URL=url.rstrip("/"), FILE=file,
                      SHA256=sha256(os.path.join(folder, file)))
        out = os.path.join(folder, "winget", ident, version)
        os.makedirs(out, exist_ok=True)
        for template, suffix in (("version.yaml.in", ""), ("locale.yaml.in", ".locale.en-US"),
                                 (installer, ".installer")):
            with open(os.path.join(out, ident + suffix + ".yaml"), "w", encoding="utf-8", newline="\n") as f:
                f.write(fill(template, values))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
