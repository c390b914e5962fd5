"""The built vantrelo.exe and its console twin vantrelo.com as files: which libraries they name,
their security flags, no build timestamp, their size; and, under Wine, that vantrelo.exe never
takes a library from its own folder."""
import os
import re
import shutil
import struct
import unittest

import harness

MAX_SIZE = 1536 * 1024
TWIN_MAX_SIZE = 384 * 1024

# Libraries that Windows always loads from the system folder (the KnownDLLs of Windows 10 and
# 11), whatever folder a program starts in: naming them is safe.
KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "difxapi.dll", "gdi32.dll",
    "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll",
    "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll",
    "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll",
}
# comctl32.dll is no KnownDLL, and yet safe to delay-load here: the embedded manifest names
# Common-Controls 6, so the loader takes comctl32 from the system's side-by-side store before it
# searches any folder (and an embedded manifest also turns off .local redirection); and
# SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32), the program's first call, runs before
# the first delay-loaded call, so even without the side-by-side copy only the system folder is
# searched. test_manifest_takes_common_controls_from_the_system checks the manifest part, and
# DllSearch below the second.
SIDE_BY_SIDE = {"comctl32.dll"}
# System libraries that are no KnownDLLs, loaded by name at run time only, from the system folder
# explicitly (the one table of functions loaded at run time): winspool.drv, iphlpapi.dll (a network
# print's TCP table) and uxtheme.dll (DllSearch plants all three).
LOADED_AT_RUN_TIME = {"winspool.drv", "iphlpapi.dll", "uxtheme.dll"}
# Mapped by the system into every process before its first instruction, and only looked up
# (GetModuleHandleW: the console line asks ntdll which device a handle is), never loaded.
IN_EVERY_PROCESS = {"ntdll.dll"}


class PeImage:
    """The parts of a PE32+ image that these tests read."""

    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        assert data[pe:pe + 4] == b"PE\0\0", "not a PE image"
        coff = pe + 4
        (self.machine, nsections, self.timestamp, _, _, opt_size, self.characteristics) = \
            struct.unpack_from("<HHIIIHH", data, coff)
        opt = coff + 20
        assert struct.unpack_from("<H", data, opt)[0] == 0x20B, "not PE32+"
        self.size_of_image = struct.unpack_from("<I", data, opt + 56)[0]
        self.subsystem = struct.unpack_from("<H", data, opt + 68)[0]
        self.dll_characteristics = struct.unpack_from("<H", data, opt + 70)[0]
        ndirs = struct.unpack_from("<I", data, opt + 108)[0]
        self.dirs = [struct.unpack_from("<II", data, opt + 112 + 8 * i) for i in range(ndirs)]
        self.sections = []
        for i in range(nsections):
            at = opt + opt_size + 40 * i
            name = data[at:at + 8].rstrip(b"\0").decode("ascii", "replace")
            vsize, va, rawsize, rawptr = struct.unpack_from("<IIII", data, at + 8)
            flags = struct.unpack_from("<I", data, at + 36)[0]
            self.sections.append((name, va, vsize, rawptr, rawsize, flags))

    def offset(self, rva):
        for _, va, vsize, rawptr, rawsize, _ in self.sections:
            if va <= rva < va + max(vsize, rawsize) and rva - va < rawsize:
                return rawptr + rva - va
        return None

    def cstring(self, rva, limit=260):
        at = self.offset(rva)
        if at is None:
            return None
        end = self.data.find(b"\0", at, at + limit)
        return None if end < 0 else self.data[at:end]

    def directory(self, index):
        return self.dirs[index] if index < len(self.dirs) else (0, 0)

    def imports(self):
        """Names of the DLLs in the import directory, with each descriptor's time stamp."""
        rva, _ = self.directory(1)
        names, at = [], self.offset(rva) if rva else None
        while at is not None:
            ilt, stamp, _, name, iat = struct.unpack_from("<IIIII", self.data, at)
            if not (ilt or name or iat):
                break
            names.append((self.cstring(name).decode("ascii").lower(), stamp))
            at += 20
        return names

    def _delay_descriptor(self, at):
        """The DLL name of a delay-load descriptor at file offset `at`, or None when the 32
        bytes there are not one."""
        attrs, name, hmod, iat, int_, biat, uiat, stamp = struct.unpack_from("<8I", self.data, at)
        inside = lambda r: 0 < r < self.size_of_image  # noqa: E731
        if attrs != 1 or not all(inside(r) for r in (name, hmod, iat, int_)) or stamp != 0:
            return None
        if any(r and not inside(r) for r in (biat, uiat)):
            return None
        text = self.cstring(name, 64)
        if not text or not re.fullmatch(rb"[A-Za-z0-9_.-]+\.(dll|drv|exe|ocx|cpl)", text, re.I):
            return None
        # The name table holds import-by-name entries (hint and name) or ordinals.
        first_at = self.offset(int_)
        if first_at is None:
            return None
        first = struct.unpack_from("<Q", self.data, first_at)[0]
        if not (first >> 63) and not (inside(first) and self.cstring(first + 2, 256)):
            return None
        return text.decode("ascii").lower()

    def delay_imports(self):
        """Names of the delay-loaded DLLs. MinGW's linker fills in no delay import directory
        for delay-load libraries made with dlltool, so the descriptors are also searched for in
        the image's sections (32 bytes each, 4-byte aligned, recognised by their shape)."""
        found = set()
        rva, size = self.directory(13)
        at = self.offset(rva) if rva else None
        while at is not None and at + 32 <= len(self.data):
            name = self._delay_descriptor(at)
            if name is None:
                break
            found.add(name)
            at += 32
        for _, _, _, rawptr, rawsize, _ in self.sections:
            for at in range(rawptr, rawptr + rawsize - 31, 4):
                if self.data[at] == 1 and self.data[at + 1:at + 4] == b"\0\0\0":
                    name = self._delay_descriptor(at)
                    if name:
                        found.add(name)
        return found

    def resource(self, type_id, name_id):
        """The data of the first language of resource type/name (integer ids), or None."""
        root_rva, _ = self.directory(2)
        base = self.offset(root_rva)
        if base is None:
            return None

        def entries(at):
            named, ids = struct.unpack_from("<HH", self.data, at + 12)
            for i in range(named + ids):
                yield struct.unpack_from("<II", self.data, at + 16 + 8 * i)

        def child(at, ident):
            for name, target in entries(at):
                if ident is None or name == ident:
                    return target
            return None

        level = base
        for ident in (type_id, name_id, None):
            target = child(level, ident)
            if target is None:
                return None
            if ident is not None or target & 0x80000000:
                level = base + (target & 0x7FFFFFFF)
            else:
                level = base + target
        data_rva, size = struct.unpack_from("<II", self.data, level)
        at = self.offset(data_rva)
        return self.data[at:at + size]

    def resource_stamps(self):
        """Time stamps of every resource directory table."""
        root_rva, _ = self.directory(2)
        base = self.offset(root_rva)
        stamps, todo = [], [base] if base is not None else []
        while todo:
            at = todo.pop()
            stamps.append(struct.unpack_from("<I", self.data, at + 4)[0])
            named, ids = struct.unpack_from("<HH", self.data, at + 12)
            for i in range(named + ids):
                target = struct.unpack_from("<I", self.data, at + 16 + 8 * i + 4)[0]
                if target & 0x80000000:
                    todo.append(base + (target & 0x7FFFFFFF))
        return stamps


def library_names(data):
    """Library names (name.dll, name.drv) that the image holds as text, in ASCII or UTF-16."""
    names = {m.group(0).decode("ascii").lower() for m in re.finditer(
        rb"(?<![A-Za-z0-9_])[A-Za-z0-9_]{2,32}\.(?:dll|drv)(?![A-Za-z0-9])", data, re.I)}
    word = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_")
    for m in re.finditer(rb"\.\0(?:[dD]\0[lL]\0[lL]\0|[dD]\0[rR]\0[vV]\0)", data):
        # Walk back over UTF-16 characters; one is a character of this string only when the byte
        # before it is the previous character's zero high byte (else it ends an ASCII string).
        start = m.start()
        while start >= 3 and data[start - 2] in word and data[start - 1] == 0 and data[start - 3] == 0:
            start -= 2
        if start < m.start():
            names.add(data[start:m.end()].decode("utf-16-le").lower())
    return names


def load_image(name):
    with open(os.path.join(harness.BUILD_DIR, name), "rb") as f:
        return PeImage(f.read())


class BuiltImage:
    """What both programs must be; reads the built file and needs no rig."""
    NAME, SUBSYSTEM, SIZE_LIMIT = None, None, None

    @classmethod
    def setUpClass(cls):
        cls.pe = load_image(cls.NAME)

    def test_is_a_64_bit_program_of_its_subsystem(self):
        self.assertEqual(self.pe.machine, 0x8664)  # x86-64; PeImage itself insists on PE32+
        self.assertEqual(self.pe.subsystem, self.SUBSYSTEM)

    def test_security_flags(self):
        flags = self.pe.dll_characteristics
        for bit, name in ((0x20, "HIGH_ENTROPY_VA"), (0x40, "DYNAMIC_BASE"), (0x100, "NX_COMPAT")):
            self.assertTrue(flags & bit, name)
        self.assertFalse(self.pe.characteristics & 0x0001, "relocations stripped: the image could not move")
        self.assertGreater(self.pe.directory(5)[1], 0, "no base relocations: the image could not move")
        for name, _, _, _, _, sflags in self.pe.sections:
            self.assertFalse(sflags & 0x20000000 and sflags & 0x80000000, "section %s is writable and executable" % name)

    def test_no_build_timestamp(self):
        self.assertEqual(self.pe.timestamp, 0)
        self.assertEqual([stamp for _, stamp in self.pe.imports() if stamp], [])
        self.assertEqual([s for s in self.pe.resource_stamps() if s], [])
        self.assertEqual(self.pe.directory(6), (0, 0), "a debug directory (with its own time stamps)")

    def test_version_resource_reads_1_1_0_0(self):
        # VS_FIXEDFILEINFO: signature and structure version, then the file version.
        info = self.pe.resource(16, 1)
        self.assertIsNotNone(info, "no version resource")
        at = info.find(struct.pack("<II", 0xFEEF04BD, 0x00010000))
        self.assertGreater(at, 0, "no fixed file information")
        ms, ls = struct.unpack_from("<II", info, at + 8)
        self.assertEqual((ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF), (1, 1, 0, 0))

    def test_size(self):
        self.assertLessEqual(len(self.pe.data), self.SIZE_LIMIT)


class Image(BuiltImage, unittest.TestCase):
    NAME, SUBSYSTEM, SIZE_LIMIT = "vantrelo.exe", 2, MAX_SIZE  # Windows GUI: no console of its own

    def test_names_only_libraries_taken_from_the_system_folder(self):
        imports = {name for name, _ in self.pe.imports()}
        delayed = self.pe.delay_imports()
        self.assertEqual(imports, {"kernel32.dll", "msvcrt.dll"})
        # The scan finds the window's library, so an empty result would be a broken scan.
        self.assertIn("user32.dll", delayed)
        self.assertEqual(delayed - KNOWN_DLLS - SIDE_BY_SIDE, set(), "delay-loaded libraries outside the system set")
        # The spooler is neither imported nor delay-loaded: a winspool.drv planted beside the
        # program (say, in a Downloads folder) could be taken then. The program names it only in
        # its run-time load from the system folder, as UTF-16 text, never as an import's ASCII name.
        self.assertNotIn("winspool.drv", imports | delayed)
        self.assertIsNone(re.search(rb"winspool\.drv", self.pe.data, re.I), "an import names winspool.drv")
        self.assertIn("winspool.drv".encode("utf-16-le"), self.pe.data)
        # Libraries loaded by name at run time are named in the image as text.
        names = library_names(self.pe.data)
        self.assertIn("winspool.drv", names)
        self.assertEqual(names - KNOWN_DLLS - SIDE_BY_SIDE - LOADED_AT_RUN_TIME - IN_EVERY_PROCESS, set())

    def test_manifest_takes_common_controls_from_the_system(self):
        manifest = self.pe.resource(24, 1)
        self.assertIsNotNone(manifest, "no embedded manifest")
        text = manifest.decode("utf-8")
        self.assertRegex(text, r'name="Microsoft\.Windows\.Common-Controls"\s+version="6\.0\.0\.0"')
        self.assertRegex(text, r'publicKeyToken="6595b64144ccf1df"')
        self.assertIn('level="asInvoker"', text)


class TwinImage(BuiltImage, unittest.TestCase):
    NAME, SUBSYSTEM, SIZE_LIMIT = "vantrelo.com", 3, TWIN_MAX_SIZE  # Windows console: a console waits for it

    def test_names_only_the_kernel_and_the_c_runtime(self):
        # It starts vantrelo.exe and writes at most one line: no library beyond the two that the
        # loader maps before the program's first line; any other name in it (the C runtime's)
        # is a system library.
        self.assertEqual({name for name, _ in self.pe.imports()}, {"kernel32.dll", "msvcrt.dll"})
        self.assertEqual(self.pe.delay_imports(), set())
        self.assertEqual(library_names(self.pe.data) - KNOWN_DLLS - IN_EVERY_PROCESS, set())


# Stand-ins planted beside a copy of the program under these names. Under Wine a library of
# this name in the program's folder is taken only when Wine is told to prefer native libraries
# (WINEDLLOVERRIDES=...=n,b) and the folder is on the search path; the control run shows that it
# would be. Not planted: kernel32.dll and msvcrt.dll, which the loader maps before the first
# line of the program runs (KnownDLLs on Windows); and ole32.dll, which Wine's own shell DLLs
# delay-load past the process's search settings (a KnownDLL on Windows all the same).
PLANTED = ["user32.dll", "gdi32.dll", "comctl32.dll", "comdlg32.dll", "shell32.dll", "shlwapi.dll",
           "winspool.drv", "iphlpapi.dll", "uxtheme.dll"]
NATIVE_FIRST = ",".join(os.path.splitext(n)[0] if n.endswith(".dll") else n for n in PLANTED) + "=n,b"


class DllSearch(harness.TestCase):
    """A copy of vantrelo.exe with planted libraries beside it never loads them."""

    def setUp(self):
        super().setUp()
        for name in PLANTED:
            shutil.copy(harness.tool("plantdll.dll"), self.box.path(name))
        self.env = {"WINEDLLOVERRIDES": harness.DLL_OVERRIDES + ";" + NATIVE_FIRST}

    def loaded(self):
        return sorted(n[:-len(".loaded")] for n in os.listdir(self.box.dir) if n.endswith(".loaded"))

    def run_box(self, *args, display=False):
        return harness.run(self.box.exe, args, timeout=30, display=display, cwd=self.box.dir, env=self.env)

    def test_control_a_program_that_searches_its_own_folder_takes_them(self):
        shutil.copy(harness.tool("wintool.exe"), self.box.path("wintool.exe"))
        for name in PLANTED:
            harness.run(self.box.path("wintool.exe"), ["loadlib", name], cwd=self.box.dir, env=self.env)
        self.assertEqual(self.loaded(), sorted(PLANTED))

    def test_commands_and_the_window_load_none(self):
        harness.set_printers(["Label1"])
        self.box.write("label.zpl", b"^XA^FDplanted^FS^XZ")
        seen = len(harness.jobs_for("Label1"))
        network = "socket://127.0.0.1:%d" % harness.network_port()
        for args, code in ((["-v"], 0), (["-h"], 0), (["-f", "label.zpl", "-p", "Label1"], 0),
                           (["-f", "label.zpl", "-p", network], 0), (["--set-default=Label1"], 0),
                           (["label.zpl"], 0)):
            with self.subTest(args=args):
                r = self.run_box(*args)
                self.assertEqual(r.returncode, code, r)
                self.assertEqual(self.loaded(), [])
        self.assertEqual(len(harness.wait_for_jobs("Label1", seen + 2)), seen + 2)

        app = harness.Background(self.box.exe, [], display=True, cwd=self.box.dir, env=self.env)
        try:
            win = self.box.window()
            harness.driver("close", hwnd=win["hwnd"])
            self.assertEqual(app.wait(15), 0)
        finally:
            app.kill()
        self.assertEqual(self.loaded(), [])


if __name__ == "__main__":
    unittest.main()
