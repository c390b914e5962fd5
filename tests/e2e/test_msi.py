"""The release as scripts/package makes it, and its per-user MSI under Wine's msiexec: a silent
install for the current user and where each part lands, the installed program's -v and a print,
an upgrade from an older version that keeps vantrelo.ini, an uninstall after --register that leaves
no association and no file but vantrelo.ini; the package's tables (msiinfo); Authenticode signing
with a throw-away certificate made here; the winget manifests and SHA256SUMS.

The release is made once for the module from the build's programs, signed; an unsigned one and an
older version's MSI beside it. Every install test starts and ends with Vantrelo not installed, and
the module puts the user's Path, the association keys and the Start menu back as it found them."""
import hashlib
import http.server
import os
import re
import shutil
import subprocess
import tempfile
import threading
import unittest
import zipfile

import yaml

import harness
from harness import CLASS, CLASSES, FILE_CLASS, default_value, reg_delete, reg_query, tree, win_path

SCRIPT = os.path.join(harness.REPO, "scripts", "package")
MSI_SCRIPT = os.path.join(harness.REPO, "packaging", "msi.py")
with open(os.path.join(harness.REPO, "CMakeLists.txt")) as _f:
    VERSION = re.search(r"^project\(vantrelo VERSION ([0-9.]+)", _f.read(), re.M).group(1)
OLDER = "1.0.0.0"
MSI = "vantrelo-%s-x64.msi" % VERSION
ZIP = "vantrelo-%s-win64.zip" % VERSION
VERSION_LINE = b"Corvanti Vantrelo Utility " + VERSION.encode() + b"\r\n"
PASSWORD = "throw away, 2 words"

ENVIRONMENT = r"HKCU\Environment"
COMPANY = r"HKCU\Software\Corvanti"
USER_PRODUCTS = r"HKCU\Software\Microsoft\Installer\Products"
MACHINE_PRODUCTS = r"HKLM\Software\Classes\Installer\Products"
UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"
EXTENSIONS = ("zpl", "epl", "dpl", "ipl", "prn")
ASSOCIATION_KEYS = [CLASS] + [CLASSES + "\\." + e for e in EXTENSIONS]
# msiexec's "fatal error". Wine ends a program with its exit code as a Unix exit status, which keeps
# only the low byte.
FATAL_ERROR = 1603 % 256


# ---- the release, made once ----

class _Release:
    folder = None          # the module's scratch folder
    signed = None          # the signed release folder
    unsigned = None        # the same without a certificate
    older_msi = None       # an MSI of the same files as version OLDER
    cert = None            # the certificate (PEM) that signed it


def package(out, env=None):
    """Runs scripts/package on the build's programs into `out`; signing only as `env` says."""
    clean = {k: v for k, v in os.environ.items() if not k.startswith("VANTRELO_SIGN_")}
    return subprocess.run([SCRIPT, "--from", harness.BUILD_DIR, "--out", out], env=dict(clean, **(env or {})),
                          capture_output=True, text=True, timeout=300)


def unsigned_release():
    """The unsigned release, made on first use."""
    if _Release.unsigned is None:
        out = os.path.join(_Release.folder, "unsigned")
        r = package(out)
        if r.returncode != 0:
            raise AssertionError("scripts/package without a certificate failed: %s" % r.stderr)
        _Release.unsigned = out
    return _Release.unsigned


def make_certificate(folder, subject, usage):
    """A self-signed certificate and its key (PEM) with the given extended key usage."""
    key, cert = os.path.join(folder, subject + ".key"), os.path.join(folder, subject + ".pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=Vantrelo throw-away " + subject,
                    "-addext", "extendedKeyUsage=critical," + usage,
                    "-addext", "keyUsage=critical,digitalSignature"], check=True, capture_output=True, timeout=60)
    return key, cert


def make_pkcs12(folder, key, cert):
    pfx = os.path.join(folder, "signing.pfx")
    subprocess.run(["openssl", "pkcs12", "-export", "-inkey", key, "-in", cert, "-out", pfx,
                    "-passout", "pass:" + PASSWORD], check=True, capture_output=True, timeout=60)
    return pfx


def signing_env(pfx, **more):
    return dict({"VANTRELO_SIGN_CERT": pfx, "VANTRELO_SIGN_PASSWORD": PASSWORD}, **more)


def zip_members(release):
    with zipfile.ZipFile(os.path.join(release, ZIP)) as z:
        return {n: z.read(n) for n in z.namelist()}


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


# ---- the package's tables ----

def table(msi, name):
    """The rows of an MSI table as dictionaries (msiinfo export: names, types, keys, then rows)."""
    out = subprocess.run(["msiinfo", "export", msi, name], capture_output=True, text=True, check=True,
                         timeout=60).stdout
    lines = [line for line in out.splitlines() if line]
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:]]


def properties(msi):
    return {row["Property"]: row["Value"] for row in table(msi, "Property")}


def summary(msi):
    out = subprocess.run(["msiinfo", "suminfo", msi], capture_output=True, text=True, check=True, timeout=60).stdout
    return dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)


def packed(code):
    """A product code as Windows Installer's registry keys spell it."""
    g = code.strip("{}").replace("-", "")
    parts = [g[0:8], g[8:12], g[12:16]] + [g[i:i + 2] for i in range(16, 32, 2)]
    return "".join(p[::-1] for p in parts)


# ---- Wine's side ----

def msiexec(*args):
    """Runs msiexec with `args` and a verbose log; returns its exit code and the log's text."""
    log = os.path.join(_Release.folder, "msiexec.log")
    if os.path.exists(log):
        os.remove(log)
    r = harness.run("msiexec", list(args) + ["/l*v", win_path(log)], timeout=180)
    text = ""
    if os.path.exists(log):
        with open(log, "rb") as f:
            data = f.read()
        text = data.decode("utf-16" if data[:2] == b"\xff\xfe" else "latin-1", errors="replace")
    return r.returncode, text


def linux_path(windows):
    prefix = harness.state()["wineprefix"]
    drive, rest = windows[0].lower(), windows[2:].replace("\\", "/").lstrip("/")
    return os.path.join("/" if drive == "z" else os.path.join(prefix, "drive_" + drive), rest)


_folders = {}


def user_folder(variable):
    """A folder variable of the Wine user (LOCALAPPDATA, APPDATA) as a Windows path."""
    if variable not in _folders:
        r = harness.run("cmd", ["/c", "echo %" + variable + "%"], timeout=30)
        _folders[variable] = r.stdout.decode().strip()
    return _folders[variable]


def install_dir():
    return user_folder("LOCALAPPDATA") + r"\Programs\Vantrelo"


def shortcut():
    return linux_path(user_folder("APPDATA") + r"\Microsoft\Windows\Start Menu\Programs\Vantrelo.lnk")


def user_path():
    return reg_query(ENVIRONMENT, "Path")


def path_entries():
    """The folders of the user's own Path. Empty ones are left out: Wine's uninstall takes the
    folder out of the Path but leaves its separator (Windows removes both), and an empty entry
    finds nothing."""
    return [p for p in (user_path() or "").split(";") if p]


def values(key, types=False):
    """The values directly under `key` as {name: data} (text as reg query shows it; with `types`,
    {name: (type, data)}), or None when the key does not exist."""
    r = harness.reg("query", key)
    if r.returncode != 0:
        return None
    found = {}
    for line in r.stdout.decode(errors="replace").splitlines():
        parts = line.strip().split("    ")
        if line.startswith("    ") and len(parts) >= 2 and parts[1].startswith("REG_"):
            data = parts[2] if len(parts) > 2 else ""
            found[parts[0]] = (parts[1], data) if types else data
    return found


def uninstall_entry(code):
    """The Apps & Features entry of a product: {value: data}, or None. Windows keeps a per-user
    product's under HKCU; Wine writes every product's under HKLM, so both are looked at."""
    for root in ("HKCU", "HKLM"):
        entry = values(root + "\\" + UNINSTALL + "\\" + code)
        if entry is not None:
            return entry
    return None


def remove_vantrelo():
    """Uninstalls every version the module made, by product code (also one left by an earlier run,
    whose package is gone), and removes what an uninstall leaves (vantrelo.ini)."""
    for msi in (os.path.join(_Release.signed, MSI), _Release.older_msi):
        code = properties(msi)["ProductCode"] if msi and os.path.exists(msi) else None
        if code and values(USER_PRODUCTS + "\\" + packed(code)):
            harness.run("msiexec", ["/x", code, "/qn"], timeout=180)
    shutil.rmtree(linux_path(install_dir()), ignore_errors=True)
    if os.path.exists(shortcut()):
        os.remove(shortcut())
    reg_delete(COMPANY)


_saved = {}


def setUpModule():
    harness.state()
    for tool_name in ("wixl", "msiinfo", "msibuild", "osslsigncode", "openssl"):
        if shutil.which(tool_name) is None:
            raise AssertionError("%s is not installed (scripts/deps installs it)" % tool_name)
    _Release.folder = tempfile.mkdtemp(prefix="vantrelo-msi-test-")
    _saved["path"] = (values(ENVIRONMENT, types=True) or {}).get("Path")
    _saved["programs"] = os.path.isdir(os.path.dirname(linux_path(install_dir())))
    _saved["keys"] = harness.save_keys(ASSOCIATION_KEYS)
    try:
        key, _Release.cert = make_certificate(_Release.folder, "signer", "codeSigning")
        pfx = make_pkcs12(_Release.folder, key, _Release.cert)
        _Release.signed = os.path.join(_Release.folder, "signed")
        r = package(_Release.signed, signing_env(pfx))
        if r.returncode != 0:
            raise AssertionError("scripts/package with a certificate failed: %s" % r.stderr)
        # The older version: the same (signed) programs under a lower version, as msi.py builds it.
        files = os.path.join(_Release.folder, "files")
        os.mkdir(files)
        for name, data in zip_members(_Release.signed).items():
            with open(os.path.join(files, name), "wb") as f:
                f.write(data)
        _Release.older_msi = os.path.join(_Release.folder, "vantrelo-%s-x64.msi" % OLDER)
        subprocess.run(["python3", MSI_SCRIPT, files, OLDER, _Release.older_msi], check=True, timeout=300)
        remove_vantrelo()
    except BaseException:
        tearDownModule()
        raise


def tearDownModule():
    if _Release.signed:
        remove_vantrelo()
    programs = os.path.dirname(linux_path(install_dir()))
    if not _saved.pop("programs", True) and os.path.isdir(programs) and not os.listdir(programs):
        os.rmdir(programs)
    if "path" in _saved:
        saved = _saved.pop("path")
        if saved is None:
            reg_delete(ENVIRONMENT, "Path")
        else:
            harness.reg_add(ENVIRONMENT, "Path", saved[1], saved[0])
    if "keys" in _saved:
        harness.restore_keys(ASSOCIATION_KEYS, _saved.pop("keys"))
    if _Release.folder:
        shutil.rmtree(_Release.folder, ignore_errors=True)
        _Release.folder = None


# ---- tests ----

class Tables(unittest.TestCase):
    """The package as Windows Installer reads it."""

    def setUp(self):
        self.msi = os.path.join(_Release.signed, MSI)

    def test_a_per_user_package_that_asks_for_no_elevation(self):
        props = properties(self.msi)
        # Per user: ALLUSERS unset (not 1, nor 2 that an administrator's install turns into 1).
        self.assertNotIn("ALLUSERS", props)
        self.assertNotIn("MSIINSTALLPERUSER", props)
        info = summary(self.msi)
        self.assertEqual(info["Template"], "x64;1033")
        # The word count (msiinfo calls it Source): 2 compressed, 8 no elevation needed.
        self.assertEqual(int(info["Source"].split()[0]), 2 | 8)
        conditions = {row["Condition"] for row in table(self.msi, "LaunchCondition")}
        self.assertIn("Installed OR NOT ALLUSERS OR (ALLUSERS=2 AND MSIINSTALLPERUSER=1)", conditions)
        # Into the user's own programs folder, and every component keyed by a value under HKCU (the
        # rule for components in a user's profile).
        dirs = {row["Directory"]: (row["Directory_Parent"], row["DefaultDir"]) for row in table(self.msi, "Directory")}
        self.assertEqual(dirs["INSTALLDIR"], ("UserPrograms", "Vantrelo"))
        self.assertEqual(dirs["UserPrograms"], ("LocalAppDataFolder", "Programs"))
        registry = {row["Registry"]: row for row in table(self.msi, "Registry")}
        for component in table(self.msi, "Component"):
            with self.subTest(component=component["Component"]):
                self.assertEqual(int(component["Attributes"]) & 4, 4)
                self.assertEqual(registry[component["KeyPath"]]["Root"], "1")

    def test_the_version_and_the_upgrade_rule(self):
        props = properties(self.msi)
        self.assertEqual(props["ProductVersion"], VERSION)
        self.assertEqual(props["ProductName"], "Vantrelo")
        self.assertEqual(props["Manufacturer"], "Corvanti")
        older = properties(_Release.older_msi)
        unsigned = properties(os.path.join(unsigned_release(), MSI))
        # One upgrade code for all versions; a product code per version, the same for every build of it.
        self.assertEqual(older["UpgradeCode"], props["UpgradeCode"])
        self.assertNotEqual(older["ProductCode"], props["ProductCode"])
        self.assertEqual(unsigned["ProductCode"], props["ProductCode"])
        self.assertNotEqual(summary(os.path.join(unsigned_release(), MSI))["Revision number (UUID)"],
                            summary(self.msi)["Revision number (UUID)"])
        upgrade = sorted((row["VersionMin"], row["VersionMax"], int(row["Attributes"]), row["ActionProperty"])
                         for row in table(self.msi, "Upgrade") if row["UpgradeCode"] == props["UpgradeCode"])
        # Any older version is found and removed; a newer one only found, and refused below.
        self.assertEqual(upgrade, [("", VERSION, 1, "WIX_UPGRADE_DETECTED"), (VERSION, "", 2, "WIX_DOWNGRADE_DETECTED")])
        self.assertIn("WIX_UPGRADE_DETECTED", props["SecureCustomProperties"].split(";"))
        sequence = {row["Action"]: int(row["Sequence"]) for row in table(self.msi, "InstallExecuteSequence")}
        self.assertLess(sequence["FindRelatedProducts"], sequence["LaunchConditions"])
        self.assertLess(sequence["InstallValidate"], sequence["RemoveExistingProducts"])
        self.assertLess(sequence["RemoveExistingProducts"], sequence["InstallFiles"])
        # Where the package's own actions run (wixl's Before= and After= were seen to misplace them).
        self.assertLess(sequence["InstallInitialize"], sequence["UnregisterAssociations"])
        self.assertLess(sequence["UnregisterAssociations"], sequence["RemoveFiles"])
        self.assertLess(sequence["SetInstallLocation"], sequence["RegisterProduct"])
        self.assertIn("NOT WIX_DOWNGRADE_DETECTED", {row["Condition"] for row in table(self.msi, "LaunchCondition")})


class Installed(unittest.TestCase):
    """The MSI under Wine's msiexec, silent, for the current user."""

    def setUp(self):
        harness.clear_jobs()
        remove_vantrelo()
        harness.delete_keys(ASSOCIATION_KEYS)
        reg_delete(ENVIRONMENT, "Path")
        self.addCleanup(remove_vantrelo)
        self.msi = os.path.join(_Release.signed, MSI)
        self.code = properties(self.msi)["ProductCode"]
        self.dir = linux_path(install_dir())
        self.files = zip_members(_Release.signed)

    def install(self, msi, *properties_given):
        rc, log = msiexec("/i", win_path(msi), "/qn", *properties_given)
        self.assertEqual(rc, 0, log[-3000:])
        # Windows writes this property as the entry's InstallLocation; Wine leaves that empty.
        self.assertIn("Property(S): ARPINSTALLLOCATION = %s\\\n" % install_dir(), log, log[-3000:])

    def uninstall(self, msi):
        rc, log = msiexec("/x", win_path(msi), "/qn")
        self.assertEqual(rc, 0, log[-3000:])

    def installed(self, name):
        return os.path.join(self.dir, name)

    def assert_installed(self, code, version):
        self.assertEqual(set(os.listdir(self.dir)) - {"vantrelo.ini"}, {"vantrelo.com", "vantrelo.exe"})
        for name in ("vantrelo.exe", "vantrelo.com"):
            with open(self.installed(name), "rb") as f:
                self.assertEqual(f.read(), self.files[name], name)
        # Registered for this user (where Windows keeps a per-user product), not for the machine.
        product = tree(USER_PRODUCTS + "\\" + packed(code))
        self.assertIsNotNone(product, "no per-user registration of %s" % code)
        self.assertEqual(product[""]["ProductName"], "Vantrelo")
        self.assertIsNone(tree(MACHINE_PRODUCTS + "\\" + packed(code)))
        # The product's icon, as Apps & Features shows it.
        with open(linux_path(product[""]["ProductIcon"]), "rb") as f, \
                open(os.path.join(harness.REPO, "src", "app", "vantrelo.ico"), "rb") as ico:
            self.assertEqual(f.read(), ico.read())
        entry = uninstall_entry(code)
        self.assertIsNotNone(entry, "no Apps & Features entry for %s" % code)
        self.assertEqual((entry["DisplayName"], entry["Publisher"], entry["DisplayVersion"]),
                         ("Vantrelo", "Corvanti", version))
        self.assertIn("/X" + code, entry["UninstallString"])

    def assert_removed(self, code):
        self.assertIsNone(tree(USER_PRODUCTS + "\\" + packed(code)))
        self.assertIsNone(uninstall_entry(code))
        self.assertFalse(os.path.exists(shortcut()))
        self.assertIsNone(tree(COMPANY))

    def test_a_silent_install_for_the_user_runs_prints_and_uninstalls_clean(self):
        # A Path of the user's own, which the install adds to and the uninstall gives back.
        harness.reg_add(ENVIRONMENT, "Path", r"C:\Tools", "REG_EXPAND_SZ")
        self.install(self.msi)
        self.assert_installed(self.code, VERSION)
        self.assertEqual(sorted(os.listdir(self.dir)), ["vantrelo.com", "vantrelo.exe"])
        with open(shortcut(), "rb") as f:
            link = f.read()
        # The shortcut starts vantrelo.exe in its folder.
        self.assertIn(install_dir().encode() + b"\\vantrelo.exe\x00", link)
        self.assertIn((install_dir() + "\\").encode("utf-16-le"), link)
        self.assertEqual(user_path(), "C:\\Tools;" + install_dir() + "\\")

        # A new console finds vantrelo (the twin, through the Path) anywhere.
        r = harness.run("cmd", ["/c", "vantrelo -v"], cwd=_Release.folder)
        self.assertEqual((r.returncode, r.stdout), (0, VERSION_LINE))
        r = harness.run(self.installed("vantrelo.exe"), ["-v"], cwd=_Release.folder)
        self.assertEqual((r.returncode, r.stdout), (0, VERSION_LINE))

        harness.set_printers(["Zebra"])
        label = os.path.join(_Release.folder, "label.zpl")
        with open(label, "wb") as f:
            f.write(b"^XA^FO20,20^FDinstalled^FS^XZ" + bytes(range(256)))
        r = harness.run(self.installed("vantrelo.com"), ["-f", win_path(label), "-p", "Zebra"], cwd=_Release.folder)
        self.assertEqual(r.returncode, 0, r)
        with open(label, "rb") as f:
            self.assertEqual(harness.wait_for_job("Zebra"), f.read())

        self.uninstall(self.msi)
        self.assertFalse(os.path.exists(self.dir))
        self.assertEqual(path_entries(), ["C:\\Tools"])
        self.assert_removed(self.code)

    def test_an_upgrade_from_an_older_version_keeps_vantrelo_ini(self):
        harness.set_printers(["Zebra"])
        self.install(_Release.older_msi)
        older = properties(_Release.older_msi)["ProductCode"]
        self.assert_installed(older, OLDER)
        with open(self.installed("vantrelo.ini"), "wb") as f:
            f.write(b"; packing station 4\r\n")
        r = harness.run(self.installed("vantrelo.exe"), ["--set-default=Zebra"], cwd=_Release.folder)
        self.assertEqual(r.returncode, 0, r)
        with open(self.installed("vantrelo.ini"), "rb") as f:
            settings = f.read()
        self.assertIn(b"DefaultPrinter=Zebra", settings)

        self.install(self.msi)
        self.assert_installed(self.code, VERSION)
        self.assertIsNone(uninstall_entry(older))
        self.assertIsNone(tree(USER_PRODUCTS + "\\" + packed(older)))
        with open(self.installed("vantrelo.ini"), "rb") as f:
            self.assertEqual(f.read(), settings)
        self.assertEqual(path_entries(), [install_dir() + "\\"])  # once, not once per version

        # The older version is refused over the newer one, which stays.
        rc, log = msiexec("/i", win_path(_Release.older_msi), "/qn")
        self.assertEqual(rc, FATAL_ERROR, log[-3000:])
        self.assert_installed(self.code, VERSION)

        self.uninstall(self.msi)
        self.assertEqual(os.listdir(self.dir), ["vantrelo.ini"])
        with open(self.installed("vantrelo.ini"), "rb") as f:
            self.assertEqual(f.read(), settings)
        self.assertEqual(path_entries(), [])
        self.assert_removed(self.code)

    def test_the_removal_of_an_older_version_by_an_upgrade_keeps_the_associations(self):
        # The new version goes into the same folder, so the associations stay right. Windows runs
        # the older version's removal with UPGRADINGPRODUCTCODE set, which keeps the package from
        # running --unregister; Wine's upgrade runs it as a plain uninstall (msiexec /i {code}
        # REMOVE=ALL, no UPGRADINGPRODUCTCODE), so the removal is run here as Windows runs it.
        self.install(_Release.older_msi)
        r = harness.run(self.installed("vantrelo.com"), ["--register=zpl"], cwd=_Release.folder)
        self.assertEqual(r.returncode, 0, r)
        associations = tree(CLASS), tree(CLASSES + r"\.zpl")
        rc, log = msiexec("/x", win_path(_Release.older_msi), "/qn", "UPGRADINGPRODUCTCODE=" + self.code)
        self.assertEqual(rc, 0, log[-3000:])
        self.assertIsNone(uninstall_entry(properties(_Release.older_msi)["ProductCode"]))
        self.assertEqual((tree(CLASS), tree(CLASSES + r"\.zpl")), associations)
        self.assertEqual(default_value(CLASSES + r"\.zpl"), FILE_CLASS)

    def test_an_uninstall_after_register_leaves_no_association_and_only_vantrelo_ini(self):
        self.install(self.msi)
        for args in (["--register"], ["--register=prn"]):
            r = harness.run(self.installed("vantrelo.com"), args, cwd=_Release.folder)
            self.assertEqual(r.returncode, 0, r)
        command = '"%s\\vantrelo.exe" "%%1"' % install_dir()
        self.assertEqual(default_value(CLASS + r"\shell\open\command"), command)
        for ext in EXTENSIONS:
            self.assertEqual(default_value(CLASSES + "\\." + ext), FILE_CLASS, ext)

        self.uninstall(self.msi)
        self.assertIsNone(tree(CLASS))
        for ext in EXTENSIONS:
            self.assertIsNone(tree(CLASSES + "\\." + ext), ext)
        self.assertEqual(os.listdir(self.dir), ["vantrelo.ini"])
        self.assert_removed(self.code)

    def test_a_per_machine_install_is_refused(self):
        # ALLUSERS=1 would put the shortcut and the product for every user while the program sits
        # in one user's folder. (Wine also makes ALLUSERS=2 per machine: it has no MSIINSTALLPERUSER.)
        rc, log = msiexec("/i", win_path(self.msi), "/qn", "ALLUSERS=1")
        self.assertEqual(rc, FATAL_ERROR, log[-3000:])
        self.assertFalse(os.path.exists(self.dir))
        self.assertIsNone(uninstall_entry(self.code))
        self.assertIsNone(user_path())


class Signing(unittest.TestCase):
    def verify(self, path, *extra):
        return subprocess.run(["osslsigncode", "verify", "-CAfile", _Release.cert, *extra, "-in", path],
                              capture_output=True, text=True, timeout=60)

    def extracted(self, release):
        """The programs as the zip and as the MSI hold them."""
        folder = tempfile.mkdtemp(dir=_Release.folder)
        paths = {}
        for name, data in zip_members(release).items():
            paths["zip/" + name] = os.path.join(folder, name)
            with open(paths["zip/" + name], "wb") as f:
                f.write(data)
        inside = os.path.join(folder, "msi")
        subprocess.run(["msiextract", "-C", inside, os.path.join(release, MSI)], check=True, capture_output=True,
                       timeout=60)
        for root, _, names in os.walk(inside):
            for name in names:
                paths["msi/" + name] = os.path.join(root, name)
        return paths

    def test_a_signed_release_verifies_and_the_msi_holds_the_signed_programs(self):
        paths = self.extracted(_Release.signed)
        for path in (paths["zip/vantrelo.exe"], paths["zip/vantrelo.com"], os.path.join(_Release.signed, MSI)):
            with self.subTest(path=os.path.basename(path)):
                r = self.verify(path)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertRegex(r.stdout, r"Message digest algorithm\s*: SHA256")
                self.assertIn("/CN=Vantrelo throw-away signer", r.stdout)
        for name in ("vantrelo.exe", "vantrelo.com"):
            with open(paths["zip/" + name], "rb") as a, open(paths["msi/" + name], "rb") as b:
                self.assertEqual(a.read(), b.read(), name)

    def test_an_unsigned_release_still_packages(self):
        release = unsigned_release()
        paths = self.extracted(release)
        for path in (paths["zip/vantrelo.exe"], paths["zip/vantrelo.com"], os.path.join(release, MSI)):
            with self.subTest(path=os.path.basename(path)):
                r = self.verify(path)
                self.assertNotEqual(r.returncode, 0)
                self.assertRegex(r.stdout + r.stderr, r"(?i)no signature")

    def test_a_signing_mistake_says_why_and_leaves_no_release(self):
        key = os.path.join(_Release.folder, "signer.key")
        pfx = os.path.join(_Release.folder, "signing.pfx")
        cases = [
            ({"VANTRELO_SIGN_CERT": pfx, "VANTRELO_SIGN_PASSWORD": "wrong"}, "could not sign vantrelo.exe"),
            ({"VANTRELO_SIGN_CERT": pfx}, "VANTRELO_SIGN_CERT is set but VANTRELO_SIGN_PASSWORD is not"),
            ({"VANTRELO_SIGN_CERT": key + ".missing", "VANTRELO_SIGN_PASSWORD": PASSWORD},
             "VANTRELO_SIGN_CERT names no readable file"),
        ]
        for env, message in cases:
            with self.subTest(message=message):
                out = os.path.join(_Release.folder, "mistake")
                r = package(out, env)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(message, r.stderr)
                self.assertEqual(len(r.stderr.strip().splitlines()), 1, r.stderr)
                self.assertFalse(os.path.exists(out))

    def test_a_time_stamp_server_given_counter_signs_every_file(self):
        with TimeStampServer(_Release.folder) as tsa:
            out = os.path.join(_Release.folder, "stamped")
            r = package(out, signing_env(os.path.join(_Release.folder, "signing.pfx"),
                                         VANTRELO_SIGN_TIMESTAMP_URL=tsa.url, no_proxy="127.0.0.1",
                                         NO_PROXY="127.0.0.1"))
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertGreaterEqual(tsa.stamps, 3)
            paths = self.extracted(out)
            for path in (paths["zip/vantrelo.exe"], paths["zip/vantrelo.com"], os.path.join(out, MSI)):
                with self.subTest(path=os.path.basename(path)):
                    r = self.verify(path, "-TSA-CAfile", tsa.cert)
                    self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                    self.assertIn("Timestamp Server Signature verification: ok", r.stdout)


class TimeStampServer:
    """An RFC 3161 time-stamp server on 127.0.0.1 that answers with openssl ts and its own
    throw-away certificate."""

    def __init__(self, folder):
        self.folder = os.path.join(folder, "tsa")
        os.makedirs(self.folder, exist_ok=True)
        self.key, self.cert = make_certificate(self.folder, "tsa", "timeStamping")
        self.config = os.path.join(self.folder, "tsa.cnf")
        with open(os.path.join(self.folder, "serial"), "w") as f:
            f.write("01\n")
        with open(self.config, "w") as f:
            f.write("[tsa]\ndefault_tsa = stamps\n[stamps]\nserial = %s\nsigner_cert = %s\nsigner_key = %s\n"
                    "signer_digest = sha256\ndefault_policy = 1.3.6.1.4.1.0.1\ndigests = sha256\n"
                    "ess_cert_id_alg = sha256\n" % (os.path.join(self.folder, "serial"), self.cert, self.key))
        self.stamps = 0
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                query = os.path.join(server.folder, "query.tsq")
                reply = os.path.join(server.folder, "reply.tsr")
                with open(query, "wb") as f:
                    f.write(self.rfile.read(int(self.headers["Content-Length"])))
                r = subprocess.run(["openssl", "ts", "-reply", "-config", server.config, "-queryfile", query,
                                    "-out", reply], capture_output=True, timeout=60)
                if r.returncode != 0:
                    self.send_error(500)
                    return
                with open(reply, "rb") as f:
                    data = f.read()
                server.stamps += 1
                self.send_response(200)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        self.httpd = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.timeout = 10
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join(30)


class Manifests(unittest.TestCase):
    """SHA256SUMS and the winget manifests, against the built files."""

    def test_sha256sums_cover_the_zip_and_the_msi(self):
        with open(os.path.join(_Release.signed, "SHA256SUMS")) as f:
            lines = f.read().splitlines()
        self.assertEqual(lines, ["%s  %s" % (sha256(os.path.join(_Release.signed, n)), n) for n in (ZIP, MSI)])

    def test_the_winget_manifests_name_the_release_files_and_what_winget_requires(self):
        msi = os.path.join(_Release.signed, MSI)
        props = properties(msi)
        members = zip_members(_Release.signed)
        root = os.path.join(_Release.signed, "winget")
        self.assertEqual(sorted(os.listdir(root)), ["Corvanti.Vantrelo", "Corvanti.Vantrelo.Portable"])
        for ident, file in (("Corvanti.Vantrelo", MSI), ("Corvanti.Vantrelo.Portable", ZIP)):
            with self.subTest(package=ident):
                folder = os.path.join(root, ident, VERSION)
                docs = {}
                for kind, suffix in (("version", ""), ("defaultLocale", ".locale.en-US"), ("installer", ".installer")):
                    with open(os.path.join(folder, ident + suffix + ".yaml"), encoding="utf-8") as f:
                        docs[kind] = yaml.safe_load(f)
                self.assertEqual(len(os.listdir(folder)), 3)
                for kind, doc in docs.items():
                    self.assertEqual((doc["PackageIdentifier"], str(doc["PackageVersion"]), doc["ManifestType"],
                                      doc["ManifestVersion"]), (ident, VERSION, kind, "1.6.0"))
                self.assertEqual(docs["version"]["DefaultLocale"], docs["defaultLocale"]["PackageLocale"])
                for field in ("Publisher", "PackageName", "License", "ShortDescription"):
                    self.assertTrue(docs["defaultLocale"].get(field), field)
                installer = docs["installer"]
                [entry] = installer["Installers"]
                self.assertEqual(entry["Architecture"], "x64")
                self.assertRegex(entry["InstallerUrl"], r"^https://\S+/" + re.escape(file) + "$")
                self.assertEqual(entry["InstallerSha256"], sha256(os.path.join(_Release.signed, file)).upper())
                self.assertEqual(installer["Scope"], "user")
                if file == MSI:
                    self.assertEqual(installer["InstallerType"], "msi")
                    self.assertEqual(installer["ProductCode"], props["ProductCode"])
                    self.assertEqual(installer["InstallerSwitches"], {"Silent": "/qn", "SilentWithProgress": "/qb"})
                    [arp] = installer["AppsAndFeaturesEntries"]
                    self.assertEqual(arp, {"DisplayName": "Vantrelo", "Publisher": "Corvanti", "DisplayVersion": VERSION,
                                           "ProductCode": props["ProductCode"], "UpgradeCode": props["UpgradeCode"]})
                else:
                    self.assertEqual((installer["InstallerType"], installer["NestedInstallerType"]), ("zip", "portable"))
                    for nested in installer["NestedInstallerFiles"]:
                        self.assertIn(nested["RelativeFilePath"], members)


if __name__ == "__main__":
    unittest.main()
