"""The main window of the real vantrelo.exe: its geometry at 96 and 192 DPI, its start-up states,
every button with its messages, the file dialog, the keyboard, and the bare file whose printer is
missing. Screenshots at both densities are saved as PNG files for review."""
import os
import random
import re
import struct
import zlib

import harness
from harness import CAPTION, CLASS, CLASSES

DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
# The association keys the buttons write; saved before the module's tests and put back after them.
TOUCHED = [CLASS] + [CLASSES + "\\." + e for e in ("zpl", "epl", "dpl", "ipl", "prn", "txt")]
ARTIFACTS = os.environ.get("VANTRELO_ARTIFACTS_DIR") or os.path.join(harness.BUILD_DIR, "artifacts")

NO_FILE_CAPTION = "Always use this printer for this file type (select a file first)"
GROUP_CAPTION = " File association (double-click to print) "
PENDING_TAIL = ("\r\n\r\nChoose a printer and click Print. Click \"Set as default\" (or \"Always use this printer "
                "for ...\") so next time the file is printed directly.")
ASSOCIATED_TAIL = (" files will now print them with Vantrelo.\r\n\r\nIf Windows still opens them with another app, "
                   "right-click one of those files, choose \"Open with\" > \"Choose another app\", select Vantrelo "
                   "and check \"Always\".\r\n\r\nIf you move vantrelo.exe to another folder, click \"Associate\" again.")

# Final geometry in design units: left, top, width, height (children of the group box relative
# to its client area).
GEOMETRY = {
    "Label2": (18, 24, 38, 15),
    "ComboBox1": (18, 43, 300, 23),
    "SetDefaultButton": (326, 43, 130, 23),
    "Label1": (20, 88, 46, 15),
    "Edit1": (18, 107, 384, 23),
    "Button1": (408, 107, 48, 23),
    "ExtensionPrinterButton": (18, 140, 438, 25),
    "Button2": (136, 180, 200, 49),
    "AssociationGroupBox": (18, 246, 438, 112),
    "ExtensionsLabel": (10, 6, 300, 15),
    "ExtensionsEdit": (10, 26, 414, 23),
    "AssociateButton": (10, 58, 200, 25),
    "RemoveAssociationButton": (224, 58, 200, 25),
}
LABELS = {"Label2", "Label1", "ExtensionsLabel"}
# Made while a print runs, below everything else.
PROGRESS = {"PrintProgressLabel", "PrintProgressBar"}
SCREEN = (1280, 1024)  # the rig's display


def read_bmp(bmp_path):
    """(width, height, rows) of the driver's 24-bit bottom-up BMP; rows top first, each as RGB bytes."""
    with open(bmp_path, "rb") as f:
        data = f.read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        src = (abs(height) - 1 - y) if height > 0 else y
        row = data[offset + src * stride: offset + src * stride + width * 3]
        rgb = bytearray(row)
        rgb[0::3], rgb[2::3] = row[2::3], row[0::3]  # BGR to RGB
        rows.append(bytes(rgb))
    return width, abs(height), rows


def bmp_to_png(bmp_path, png_path):
    """Converts the driver's BMP to a PNG file (no imaging library needed)."""
    width, height, rgb_rows = read_bmp(bmp_path)
    rows = [b"\x00" + row for row in rgb_rows]

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))
    with open(png_path, "wb") as f:
        f.write(png)


_keys = harness.KeysKept(TOUCHED)
setUpModule, tearDownModule = _keys.save, _keys.restore


class WindowTest(harness.TestCase):
    """Starts this sandbox's copy and finds its controls by what a user sees. Each test starts
    with none of the association keys."""

    def setUp(self):
        super().setUp()
        self.app = None
        harness.delete_keys(TOUCHED)

    def start(self, *args):
        self.app = self.box.start(*args)
        self.win = self.box.window()
        return self.win

    def drive(self, command, **options):
        return harness.driver(command, hwnd=self.win["hwnd"], **options)

    def controls(self):
        """{name: control} of the window, each named as the program names it."""
        found = {}
        listed = self.drive("controls")
        group = next(c for c in listed if c["text"] == GROUP_CAPTION)
        for c in listed:
            inside = c["parent"] == group["hwnd"]
            cls, text = c["class"].lower(), c["text"]
            name = None
            if c is group:
                name = "AssociationGroupBox"
            elif cls == "static":
                name = {"Printer:": "Label2", "Raw File:": "Label1",
                        "File extensions (comma separated):": "ExtensionsLabel"}.get(text)
                if text.startswith("Printing: ") or text.startswith("Waiting for the printer"):
                    name = "PrintProgressLabel"
            elif cls == "msctls_progress32":
                name = "PrintProgressBar"
            elif cls == "combobox":
                name = "ComboBox1"
            elif cls == "edit":
                name = "ExtensionsEdit" if inside else "Edit1"
            elif cls == "button":
                name = {"...": "Button1", "Print": "Button2", "Cancel": "Button2", "Set as default": "SetDefaultButton",
                        "Associate": "AssociateButton", "Remove association": "RemoveAssociationButton"}.get(text)
                if text.startswith("Always use this printer for "):
                    name = "ExtensionPrinterButton"
            if name:
                self.assertNotIn(name, found, "two controls look like %s" % name)
                found[name] = c
        self.assertEqual(set(found) - set(PROGRESS), set(GEOMETRY), "controls of the window: %s" % listed)
        return found

    def control(self, name):
        return self.controls()[name]

    def click(self, name):
        self.drive("click", id=self.control(name)["id"])

    def message(self, press="OK", **filters):
        """Waits for the next dialog of this copy, presses a button, waits until it is gone and
        returns what it showed."""
        box = harness.driver("messagebox", exe=self.box.win_exe, press=press, timeout=8000, **filters)[0]
        self.gone(box)
        return box

    def answer(self, box, press):
        harness.driver("messagebox", hwnd=box["hwnd"], press=press)
        self.gone(box)

    def gone(self, box):
        harness.driver("wait-gone", hwnd=box["hwnd"], hidden=True, timeout=8000)

    def assert_message(self, text, caption="Vantrelo"):
        box = self.message()
        self.assertEqual((box["caption"], box["text"]), (caption, text))
        self.assertEqual([b["text"] for b in box["buttons"]], ["OK"])
        self.assertEqual(box["owner"], self.win["hwnd"])
        return box

    def assert_no_message(self, ms=1500):
        seen = harness.driver("watch", cls="#32770", exe=self.box.win_exe, duration=ms)[-1]
        self.assertFalse(seen["seen"], seen)

    def combo(self):
        return self.drive("combo", id=self.control("ComboBox1")["id"])[0]

    def choose_file(self, path=None):
        """Clicks "..." and confirms `path` in the file dialog, or cancels it when None."""
        self.click("Button1")
        dialog = harness.driver("wait", cls="#32770", exe=self.box.win_exe, caption="Open", timeout=8000)[0]
        if path is None:
            harness.driver("messagebox", hwnd=dialog["hwnd"], press="Cancel")
        else:
            harness.driver("set-text", hwnd=dialog["hwnd"], id=1148, ctl_class="Edit", value=harness.win_path(path))
            harness.driver("messagebox", hwnd=dialog["hwnd"], press="Open")
        harness.driver("wait-gone", hwnd=dialog["hwnd"], timeout=8000)
        # The click handler goes on after its dialog is gone; the window answers the driver's
        # next message only once the handler has returned.
        self.control("Edit1")

    def close(self):
        self.drive("close")
        self.assertEqual(self.app.wait(15), 0)

    def ini(self):
        with open(self.box.ini, "rb") as f:
            return f.read()

    def capture(self, name):
        os.makedirs(ARTIFACTS, exist_ok=True)
        bmp = os.path.join(self.box.dir, name + ".bmp")
        self.drive("capture", out=harness.win_path(bmp))
        png = os.path.join(ARTIFACTS, name + ".png")
        bmp_to_png(bmp, png)
        self.assertGreater(os.path.getsize(png), 1000)


def scaled(v, dpi):
    """A design length at `dpi`, rounded half away from zero as the window scales."""
    return (v * dpi + 48) // 96


class Geometry(WindowTest):
    def assert_geometry(self, dpi):
        win = self.drive("wait")[0]
        self.assertEqual(win["client"], [scaled(474, dpi), scaled(374, dpi)])
        found = self.controls()
        for name, design in GEOMETRY.items():
            want = [scaled(v, dpi) for v in design]
            got = found[name]["prect"]
            with self.subTest(control=name, dpi=dpi):
                if name in LABELS:
                    # A label keeps its place and grows only when the font needs more room.
                    self.assertEqual(got[:2], want[:2])
                    self.assertGreaterEqual(got[2], want[2])
                    self.assertGreaterEqual(got[3], want[3])
                else:
                    self.assertEqual(got, want)
        return win

    def assert_centred(self, win):
        w, h = win["rect"][2], win["rect"][3]
        self.assertEqual(win["rect"][:2], [(SCREEN[0] - w) // 2, (SCREEN[1] - h) // 2], "centred on the screen")

    def test_at_96_dpi_every_control_is_at_its_place(self):
        harness.set_printers(["Zebra"])
        self.start()
        win = self.assert_geometry(96)
        self.assert_centred(win)
        # Fixed size; system menu and minimise, no maximise.
        WS_THICKFRAME, WS_MAXIMIZEBOX, WS_MINIMIZEBOX, WS_SYSMENU = 0x40000, 0x10000, 0x20000, 0x80000
        self.assertEqual(win["style"] & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_SYSMENU),
                         WS_MINIMIZEBOX | WS_SYSMENU)
        self.capture("window-96dpi")
        self.close()

    def test_moving_to_a_monitor_of_another_density(self):
        # As Windows does it: it asks the window for its size at the new density, suggests a
        # rectangle of that size (placed so that the window stays under the cursor) and sends
        # WM_DPICHANGED with a pointer to it.
        harness.set_printers(["Zebra"])
        self.start()
        for dpi, at in ((144, (40, 30)), (120, (300, 200)), (96, (10, 20))):
            with self.subTest(dpi=dpi):
                client = [scaled(474, dpi), scaled(374, dpi)]
                win = self.drive("wait")[0]
                asked = self.drive("send-struct", msg=0x02E4, wparam=dpi, size="%d,%d" % tuple(win["rect"][2:]))[0]
                self.assertEqual(asked["result"], 1, "WM_GETDPISCALEDSIZE is answered")
                size = asked["size"]
                frame = [size[0] - client[0], size[1] - client[1]]
                self.assertTrue(0 <= frame[0] < 50 and 0 < frame[1] < 100, "size %s for client %s" % (size, client))
                suggested = [at[0], at[1], size[0], size[1]]
                self.drive("send-struct", msg=0x02E0, wparam=dpi << 16 | dpi, rect="%d,%d,%d,%d" % tuple(suggested))
                win = self.assert_geometry(dpi)
                self.assertEqual(win["rect"][:2], suggested[:2], "the window is where Windows put it")
                self.assertEqual(win["rect"][2], suggested[2])
        self.close()

    def test_at_192_dpi_everything_is_doubled(self):
        old = harness.reg_query(DESKTOP_KEY, "LogPixels")
        self.addCleanup(lambda: harness.reg_add(DESKTOP_KEY, "LogPixels", str(int(old, 0)), "REG_DWORD")
                        if old is not None else harness.reg_delete(DESKTOP_KEY, "LogPixels"))
        # Wine takes its system density from this value in every new process.
        harness.reg_add(DESKTOP_KEY, "LogPixels", "192", "REG_DWORD")
        harness.set_printers(["Zebra"])
        self.start()
        self.assert_centred(self.assert_geometry(192))
        self.capture("window-192dpi")
        self.close()


class StartUpStates(WindowTest):
    def test_no_printer_installed(self):
        harness.set_printers([])
        label = self.box.write("label.zpl", b"^XA^XZ")
        self.start("label.zpl")
        # The bare file found no printer: the message says so, once, after the window.
        self.assert_message("No printer is configured for this file and Windows has no default printer." + PENDING_TAIL)
        found = self.controls()
        self.assertEqual(found["Edit1"]["text"], harness.win_path(label))
        self.assertEqual(self.combo()["items"], [])
        self.assertEqual(self.combo()["selected"], -1)
        button = found["ExtensionPrinterButton"]
        self.assertEqual((button["text"], button["enabled"]), ("Always use this printer for .zpl files", False))
        self.click("Button2")
        self.assert_message("No printers found. Could not print.")
        self.click("SetDefaultButton")
        self.assert_message("No printers found.")
        self.assertFalse(os.path.exists(self.box.ini))
        self.close()

    def test_printers_in_the_service_order_with_the_settings_choice_selected(self):
        harness.set_printers(["Alpha", "Zebra", "Beta"], default="Zebra")
        names, default = harness.windows_printers()
        expected = [default] + [n for n in names if n != default]
        self.box.write("vantrelo.ini", b"[Settings]\r\nDefaultPrinter=beta\r\n\r\n[Extensions]\r\nzpl=ALPHA\r\n")
        self.start()
        combo = self.combo()
        self.assertEqual(combo["items"], expected)
        self.assertEqual(combo["text"], "Beta")  # found without regard to letter case
        # A file whose extension has a printer moves the selection there; no file moves it back.
        self.drive("select", id=self.control("ComboBox1")["id"], item="Zebra")
        ship = self.box.write("SHIP.ZPL", b"^XA^XZ")
        self.choose_file(ship)
        self.assertEqual(self.combo()["text"], "Alpha")
        self.choose_file(None)
        self.assertEqual(self.combo()["text"], "Beta")
        self.assertEqual(self.control("Edit1")["text"], "")
        self.close()

    def test_stored_printer_missing_falls_back_to_the_first_item(self):
        harness.set_printers(["Alpha", "Zebra"], default="Zebra")
        self.box.write("vantrelo.ini", b"[Settings]\r\nDefaultPrinter=Gone\r\n")
        self.start()
        self.assertEqual(self.combo()["selected"], 0)
        self.assertEqual(self.combo()["text"], "Zebra")
        self.close()

    def test_extension_list_as_stored_or_the_default(self):
        harness.set_printers(["Zebra"])
        for ini, shown in ((None, "zpl,epl,dpl,ipl"),
                           (b"[Settings]\r\nAssociatedExtensions=\r\n", "zpl,epl,dpl,ipl"),
                           (b"[Settings]\r\nAssociatedExtensions= \"ZPL, Epl\" \r\n", "ZPL, Epl")):
            with self.subTest(ini=ini):
                if ini is None:
                    if os.path.exists(self.box.ini):
                        os.remove(self.box.ini)
                else:
                    self.box.write("vantrelo.ini", ini)
                self.start()
                self.assertEqual(self.control("ExtensionsEdit")["text"], shown)
                self.close()

    def test_extension_printer_button_follows_the_file(self):
        harness.set_printers(["Zebra"])
        self.start()
        cases = ((None, NO_FILE_CAPTION, False),
                 (self.box.write("SHIP.ZPL", b"x"), "Always use this printer for .zpl files", True),
                 (self.box.write(".zpl", b"x"), NO_FILE_CAPTION, False),
                 (self.box.write("noext", b"x"), NO_FILE_CAPTION, False),
                 (self.box.write("a.b.Prn", b"x"), "Always use this printer for .prn files", True))
        for path, caption, enabled in cases:
            with self.subTest(path=path):
                if path is not None:
                    self.choose_file(path)
                button = self.control("ExtensionPrinterButton")
                self.assertEqual((button["text"], button["enabled"]), (caption, enabled))
                self.assertEqual(self.control("Edit1")["text"], harness.win_path(path) if path else "")
        self.close()


class Buttons(WindowTest):
    def test_print_without_a_file(self):
        harness.set_printers(["Zebra"])
        self.start()
        self.click("Button2")
        self.assert_message("Please select a raw file.")
        self.close()

    def test_print_sends_the_file_silently(self):
        harness.set_printers(["Alpha", "Zebra"], default="Alpha")
        data = bytes(range(256)) + b"^XA^FDlabel\r\n^FS^XZ\x00\x1a"
        label = self.box.write("label.zpl", data)
        self.start()
        self.choose_file(label)
        self.drive("select", id=self.control("ComboBox1")["id"], item="Zebra")
        self.click("Button2")
        self.assertEqual(harness.wait_for_job("Zebra"), data)
        self.assert_no_message()
        self.assertEqual(harness.jobs_for("Alpha"), [])
        self.assertEqual(self.control("Edit1")["text"], harness.win_path(label))
        self.close()

    def test_print_of_a_file_deleted_after_it_was_chosen(self):
        harness.set_printers(["Zebra"])
        label = self.box.write("label.zpl", b"^XA^XZ")
        self.start()
        self.choose_file(label)
        os.remove(label)
        self.click("Button2")
        box = self.message()
        self.assertEqual(box["caption"], "Vantrelo")
        self.assertRegex(box["text"], r"^Could not print\. Error: \S")
        self.assertEqual(harness.jobs_for("Zebra"), [])
        self.close()

    def test_set_as_default_stores_the_selected_printer(self):
        harness.set_printers(["Alpha", "Zebra"], default="Alpha")
        self.start()
        self.drive("select", id=self.control("ComboBox1")["id"], item="Zebra")
        self.click("SetDefaultButton")
        self.assert_message("\"Zebra\" is now the default printer for Vantrelo.")
        self.assertEqual(self.ini(), b"[Settings]\r\nDefaultPrinter=Zebra\r\n")
        self.close()

    def test_settings_that_cannot_be_written_are_reported_with_their_path(self):
        harness.set_printers(["Zebra"])
        os.mkdir(self.box.ini)  # a folder where the file should be
        ship = self.box.write("ship.zpl", b"x")
        self.start()
        expected = ("Could not save the settings to " + harness.win_path(self.box.ini) + "\r\n"
                    "Make sure Vantrelo is in a folder you can write to (e.g. C:\\Vantrelo).")
        self.click("SetDefaultButton")
        self.assert_message(expected)
        self.choose_file(ship)
        self.click("ExtensionPrinterButton")
        self.assert_message(expected)
        self.assertTrue(os.path.isdir(self.box.ini))
        self.close()

    def test_extension_printer_button_stores_the_printer_for_the_extension(self):
        harness.set_printers(["Alpha", "Zebra"], default="Alpha")
        self.box.write("vantrelo.ini", b"; mine\r\n[Settings]\r\nDefaultPrinter=Alpha\r\n")
        ship = self.box.write("SHIP.ZPL", b"x")
        self.start()
        self.choose_file(ship)
        self.drive("select", id=self.control("ComboBox1")["id"], item="Zebra")
        self.click("ExtensionPrinterButton")
        self.assert_message(".zpl files will always be printed to \"Zebra\".")
        self.assertEqual(self.ini(), b"; mine\r\n[Settings]\r\nDefaultPrinter=Alpha\r\n\r\n[Extensions]\r\nzpl=Zebra\r\n")
        self.close()

    def test_associate_the_default_list_without_warning(self):
        harness.set_printers(["Zebra"])
        self.start()
        self.click("AssociateButton")
        self.assert_message("Done. Double-clicking .zpl, .epl, .dpl, .ipl" + ASSOCIATED_TAIL)
        for ext in ("zpl", "epl", "dpl", "ipl"):
            self.assertEqual(harness.default_value(CLASSES + "\\." + ext), "Vantrelo.RawFile", ext)
        self.assertIn(b"AssociatedExtensions=zpl,epl,dpl,ipl\r\n", self.ini())
        self.close()

    def test_associate_normalises_what_was_typed(self):
        harness.set_printers(["Zebra"])
        self.start()
        edit = self.control("ExtensionsEdit")
        self.drive("set-text", id=edit["id"], value="ZPL; *.Epl")
        self.click("AssociateButton")
        self.assert_message("Done. Double-clicking .zpl, .epl" + ASSOCIATED_TAIL)
        self.assertEqual(self.control("ExtensionsEdit")["text"], "zpl,epl")
        self.close()

    def test_associate_common_types_warns_and_no_changes_nothing(self):
        harness.set_printers(["Zebra"])
        self.start()
        edit = self.control("ExtensionsEdit")
        self.drive("set-text", id=edit["id"], value="zpl,prn,TXT")
        self.click("AssociateButton")
        box = harness.driver("messagebox", exe=self.box.win_exe, timeout=8000)[0]
        icons = [c for c in harness.driver("controls", hwnd=box["hwnd"])
                 if c["class"].lower() == "static" and c["style"] & 0x1F == 3]  # SS_ICON
        self.assertEqual(len(icons), 1, "the warning shows its icon")
        self.answer(box, "No")
        self.assertEqual(box["caption"], "Warning")
        self.assertEqual(box["text"], "These file types are usually opened by other programs: .prn, .txt\r\n\r\n"
                                      "If you associate them, double-clicking any of those files will send it "
                                      "straight to the printer.\r\n\r\nContinue?")
        self.assertEqual([b["text"] for b in box["buttons"]], ["&Yes", "&No"])
        self.assert_no_message(800)
        self.assertEqual(self.control("ExtensionsEdit")["text"], "zpl,prn,TXT")
        for ext in ("zpl", "prn", "txt"):
            self.assertIsNone(harness.tree(CLASSES + "\\." + ext), "." + ext + " was registered")
        self.assertFalse(os.path.exists(self.box.ini))
        self.close()

    def test_associate_with_separators_only(self):
        harness.set_printers(["Zebra"])
        self.start()
        self.drive("set-text", id=self.control("ExtensionsEdit")["id"], value=" ,; ,, ")
        self.click("AssociateButton")
        self.assert_message("Please enter at least one file extension, e.g. zpl,epl")
        self.close()

    def test_remove_association(self):
        harness.set_printers(["Zebra"])
        self.start()
        self.click("RemoveAssociationButton")
        self.assert_message("There were no file associations to remove.")
        self.drive("set-text", id=self.control("ExtensionsEdit")["id"], value="zpl,epl")
        self.click("AssociateButton")
        self.message()
        self.click("RemoveAssociationButton")
        box = self.message()
        self.assertTrue(box["text"].startswith("Removed file associations: ."), box["text"])
        self.assertEqual(sorted(box["text"][len("Removed file associations: "):].split(", ")), [".epl", ".zpl"])
        self.assertEqual(self.control("ExtensionsEdit")["text"], "zpl,epl")
        self.assertIsNone(harness.tree(CLASSES + "\\.zpl"))
        self.close()

    def test_open_dialog_filter_confirm_and_cancel(self):
        harness.set_printers(["Zebra"])
        ship = self.box.write("ship.zpl", b"x")
        self.start()
        self.click("Button1")
        dialog = harness.driver("wait", cls="#32770", exe=self.box.win_exe, caption="Open", timeout=8000)[0]
        types = harness.driver("combo", hwnd=dialog["hwnd"], id=1136)[0]
        self.assertEqual(types["items"], ["Raw printer files (*.zpl;*.epl;*.dpl;*.ipl;*.prn)", "All files (*.*)"])
        self.assertEqual(types["selected"], 0)
        harness.driver("messagebox", hwnd=dialog["hwnd"], press="Cancel")
        harness.driver("wait-gone", hwnd=dialog["hwnd"], timeout=8000)
        self.choose_file(ship)
        self.assertEqual(self.control("Edit1")["text"], harness.win_path(ship))
        # Confirming a name that does not exist clears the file, as cancelling does.
        self.choose_file(self.box.path("missing.zpl"))
        self.assertEqual(self.control("Edit1")["text"], "")
        self.choose_file(ship)
        self.choose_file(None)
        self.assertEqual(self.control("Edit1")["text"], "")
        self.close()


class ScreenReaders(WindowTest):
    def test_each_edit_and_list_is_named_by_its_label(self):
        # A screen reader names an edit or a drop-down after the static text right before it in
        # window order; Tab follows the tab stops as before (Keyboard).
        harness.set_printers(["Zebra"])
        self.start()
        found = self.controls()
        for name, label in (("ComboBox1", "Printer:"), ("Edit1", "Raw File:"),
                            ("ExtensionsEdit", "File extensions (comma separated):")):
            self.assertEqual(found[name]["static_before"], label, name)
        self.close()

    def test_group_box_caption_in_button_text_on_button_face(self):
        # Colours a high-contrast scheme might set; Wine reads them when a program starts. The
        # caption must take the button text colour, never the window text colour of the labels.
        colours = {"ButtonText": "200 0 0", "WindowText": "0 0 200", "ButtonFace": "240 240 240"}
        key = r"HKCU\Control Panel\Colors"
        for name, value in colours.items():
            old = harness.reg_query(key, name)
            self.addCleanup(harness.reg_add, key, name, old) if old is not None else \
                self.addCleanup(harness.reg_delete, key, name)
            harness.reg_add(key, name, value)
        harness.set_printers(["Zebra"])
        self.start()
        group = self.control("AssociationGroupBox")
        bmp = os.path.join(self.box.dir, "colours.bmp")
        self.drive("capture", out=harness.win_path(bmp), client=True)
        _, _, rows = read_bmp(bmp)
        left, top, width, _ = group["rect"]  # the whole box, its caption at its top
        caption = [rows[y][3 * x:3 * x + 3] for y in range(top, top + 15) for x in range(left, left + width // 2)]
        red = sum(1 for r, g, b in caption if r - b > 60 and r - g > 60)
        blue = sum(1 for r, g, b in caption if b - r > 60)
        face = sum(1 for p in caption if tuple(p) == (240, 240, 240))
        self.assertGreater(red, 20, "caption drawn in the button text colour")
        self.assertEqual(blue, 0, "caption drawn in the window text colour")
        self.assertGreater(face, len(caption) // 2, "on the button face colour")
        label = self.control("ExtensionsLabel")["rect"]
        inside = [rows[y][3 * x:3 * x + 3] for y in range(label[1], label[1] + label[3]) for x in range(label[0], label[0] + label[2])]
        self.assertGreater(sum(1 for r, g, b in inside if b - r > 60), 20, "the labels keep the window text colour")


class LongPrint(WindowTest):
    """A print that takes long: the rig's CUPS server is held, so the print's thread blocks inside
    the spooler (as with a slow printer) for as long as the test wants; or a network printer that
    reads nothing."""

    OTHERS = ("Button1", "SetDefaultButton", "ExtensionPrinterButton", "AssociateButton", "RemoveAssociationButton")

    def start_print(self, network=None, size=32 << 20):
        """Starts the print of a big file from the window: to the held spooler's Zebra, or to the
        network printer at `network` (host:port)."""
        harness.set_printers(["Zebra"])
        if network:
            self.box.write("vantrelo.ini", ("[NetworkPrinters]\r\nSlow=%s\r\n" % network).encode())
        self.data = random.Random(14).randbytes(size)
        big = self.box.write("big.prn", self.data)
        self.start()
        self.choose_file(big)
        if network:
            self.drive("select", id=self.control("ComboBox1")["id"], item="Slow")
        self.at_rest = self.controls()
        self.at_rest_client = self.drive("wait")[0]["client"]
        if not network:
            harness.hold_spooling(self)
        self.click("Button2")

    def assert_cancel_shown(self):
        """After a moment the print shows how far it is, and Print has become Cancel, the only
        control that takes a click."""
        shown = harness.poll(lambda: "PrintProgressBar" in self.controls(), timeout=10)
        self.assertTrue(shown, "no progress while printing")
        found = self.controls()
        self.assertEqual({name: found[name]["enabled"] for name in self.OTHERS}, {name: False for name in self.OTHERS})
        self.assertEqual((found["Button2"]["text"], found["Button2"]["enabled"]), ("Cancel", True))
        label, bar = found["PrintProgressLabel"], found["PrintProgressBar"]
        # The bar is named by the label before it, below the rest of the window.
        self.assertEqual(bar["static_before"], label["text"])
        self.assertGreaterEqual(label["rect"][1], GEOMETRY["AssociationGroupBox"][1] + GEOMETRY["AssociationGroupBox"][3])
        return label

    def assert_at_rest(self):
        """The window exactly as before the print: the same controls, places and texts."""
        found = self.controls()
        keys = ("class", "text", "enabled", "rect", "style")
        self.assertEqual({n: {k: c[k] for k in keys} for n, c in found.items()},
                         {n: {k: c[k] for k in keys} for n, c in self.at_rest.items()})
        self.assertEqual(self.drive("wait")[0]["client"], self.at_rest_client)

    def test_the_window_shows_progress_and_takes_no_click_but_cancel(self):
        self.start_print()
        label = self.assert_cancel_shown()
        shown = re.match(r"^Printing: (.+) of (.+) bytes \((\d+) %\)$", label["text"])
        self.assertTrue(shown, label["text"])
        self.assertEqual(re.sub(r"\D", "", shown.group(2)), str(len(self.data)))
        # The window's thread answers: a text set through it reads back.
        edit = self.control("ExtensionsEdit")
        self.drive("set-text", id=edit["id"], value="zpl,prn")
        self.assertEqual(self.control("ExtensionsEdit")["text"], "zpl,prn")
        self.drive("set-text", id=edit["id"], value=edit["text"])
        # A click that reaches the window as a message, past a disabled button, is not taken.
        other = self.control("SetDefaultButton")
        self.drive("post", msg=0x0111, wparam=other["id"], lparam=other["hwnd"])  # WM_COMMAND, BN_CLICKED
        self.assert_no_message(500)
        harness.resume_spooling()
        self.assertTrue(harness.poll(lambda: "PrintProgressBar" not in self.controls(), timeout=60),
                        "the print never ended")
        self.assert_at_rest()
        self.assertEqual(self.drive("focus")[0]["hwnd"], self.control("Button2")["hwnd"], "focus back on Print")
        job = harness.wait_for_job("Zebra", timeout=60)
        self.assertTrue(job == self.data, "the job differs from the file")
        self.assert_no_message()
        self.assertEqual(len(harness.jobs_for("Zebra")), 1)
        self.close()

    def test_cancel_stops_the_print_and_says_so(self):
        printer = harness.SlowPrinter(self, rate=0)
        self.start_print("127.0.0.1:%d" % printer.port, size=64 << 20)
        self.assert_cancel_shown()
        self.click("Button2")
        self.assert_message("The print was cancelled.")
        self.assert_at_rest()
        # The printer took far less than the file, and the job is no whole job.
        self.assertLess(len(printer.received), len(self.data))
        self.close()

    def test_closing_while_it_prints_waits_for_the_print(self):
        self.start_print()
        self.assert_cancel_shown()
        self.drive("close")
        # The window stays while the print is held...
        gone = harness.driver("wait-gone", check=False, hwnd=self.win["hwnd"], timeout=1500)
        self.assertNotIn("gone", gone[-1], "the window closed under its print")
        # ...and closes by itself once it has ended.
        harness.resume_spooling()
        self.assertEqual(self.app.wait(60), 0)
        self.assertTrue(harness.wait_for_job("Zebra", timeout=60) == self.data, "the job differs from the file")


class InProcess(harness.TestCase):
    def test_windowed_tests_of_the_windows_side(self):
        # Real windows over a fake spooler (the end of the session during a print): they need the
        # display, which the Windows-side test run has not.
        r = harness.run(harness.tool("win_tests.exe"), ["--gtest_brief=1", "--gtest_filter=Windowed*"],
                        display=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stdout.decode(errors="replace"))
        self.assertIn(b"[  PASSED  ]", r.stdout)


class LongNames(WindowTest):
    def test_the_open_list_is_as_wide_as_the_longest_printer_name(self):
        cases = [(["Zebra", "Alpha"], "box"),
                 (["Zebra", "Label-" + "x" * 90], "name"),
                 (["Zebra", "W" * 127], "screen")]  # the longest name CUPS allows
        for names, width in cases:
            with self.subTest(names=names):
                harness.set_printers(names)
                self.start()
                combo = self.combo()
                if width == "box":
                    self.assertEqual(combo["dropped_width"], combo["width"])
                elif width == "name":
                    self.assertGreaterEqual(combo["dropped_width"], max(combo["item_widths"]) + combo["scroll_bar"])
                    self.assertLess(combo["dropped_width"], combo["work_width"])
                else:
                    self.assertGreater(max(combo["item_widths"]), combo["work_width"])
                    self.assertEqual(combo["dropped_width"], combo["work_width"])
                self.close()

    def test_a_long_path_shows_the_file_name(self):
        harness.set_printers(["Zebra"])
        folder = self.box.path("labels for the warehouse in the north building, dock B, shift 2 " * 2)
        os.mkdir(folder)
        deep = os.path.join(folder, "ship-to-customer.zpl")
        with open(deep, "wb") as f:
            f.write(b"^XA^XZ")
        short = self.box.write("a.zpl", b"^XA^XZ")
        self.start()
        for path, cut in ((deep, True), (short, False)):
            with self.subTest(path=path):
                self.choose_file(path)
                edit = self.control("Edit1")
                self.assertEqual(edit["text"], harness.win_path(path))
                self.assertEqual(edit["first_visible"] > 0, cut)  # the beginning is cut off, not the end
                self.assertLess(edit["last_char_x"], edit["client_width"])
        self.close()


class Hints(WindowTest):
    def test_hints_show_where_marked(self):
        harness.set_printers(["Zebra"])
        self.start()
        for name, hint in (("Button2", None),
                           ("SetDefaultButton", "Use this printer whenever no other printer is specified"),
                           ("AssociateButton", "Double-clicking these files will print them with Vantrelo")):
            with self.subTest(control=name):
                self.drive("hover", id=self.control(name)["id"])
                if hint:
                    tip = harness.driver("wait", cls="tooltips_class32", exe=self.box.win_exe, timeout=5000)[0]
                    self.assertEqual(tip["caption"], hint)
                else:
                    seen = harness.driver("watch", cls="tooltips_class32", exe=self.box.win_exe, duration=1500)[-1]
                    self.assertFalse(seen["seen"], seen)
        self.close()


class Keyboard(WindowTest):
    def focused(self):
        return self.drive("focus")[0]["hwnd"]

    def assert_focus(self, name, found):
        """The focus comes to `name` (keys reach the window as input, handled when its thread
        comes to them)."""
        harness.poll(lambda: self.focused() == found[name]["hwnd"], timeout=5)
        self.assertEqual(self.focused(), found[name]["hwnd"], name)

    def test_tab_order_space_and_alt_f4(self):
        harness.set_printers(["Zebra"])
        self.start()
        found = self.controls()
        order = ["ComboBox1", "Button1", "Button2", "SetDefaultButton", "ExtensionsEdit", "AssociateButton",
                 "RemoveAssociationButton", "ComboBox1"]  # Edit1 and the per-extension button are disabled
        self.assert_focus(order[0], found)
        for name in order[1:]:
            self.drive("keys", keys="Tab")
            self.assert_focus(name, found)
        self.drive("keys", keys="Shift+Tab")
        self.assert_focus("RemoveAssociationButton", found)
        self.drive("keys", keys="Tab,Tab,Tab")  # Remove association, list, "...", Print
        self.assert_focus("Button2", found)
        self.drive("keys", keys="Space")
        self.assert_message("Please select a raw file.")
        # The window takes the focus back when it is activated again after the message.
        harness.poll(lambda: self.focused() == found["Button2"]["hwnd"])
        self.assertEqual(self.focused(), found["Button2"]["hwnd"], "focus returns after the message")
        self.drive("keys", keys="Alt+F4")
        self.assertEqual(self.app.wait(15), 0)


class BareFileHandOff(WindowTest):
    def test_window_opens_with_the_file_and_the_message_once(self):
        harness.set_printers(["Zebra", "Alpha"], default="Zebra")
        self.box.write("vantrelo.ini", b"[Settings]\r\nDefaultPrinter=Gone\r\n")
        label = self.box.write("label.zpl", b"^XA^XZ")
        self.app = self.box.start("label.zpl")  # relative to the working folder
        box = harness.driver("messagebox", exe=self.box.win_exe, timeout=10000)[0]
        self.win = self.box.window()
        # The message belongs to the window, which is already up.
        self.assertEqual(box["owner"], self.win["hwnd"])
        self.assertTrue(self.win["visible"])
        self.assertEqual((box["caption"], box["text"]), ("Vantrelo", "The printer \"Gone\" was not found." + PENDING_TAIL))
        self.answer(box, "OK")
        self.assert_no_message()
        self.assertEqual(self.control("Edit1")["text"], harness.win_path(label))
        self.assertEqual(self.combo()["text"], "Zebra")
        self.assertEqual(self.control("ExtensionPrinterButton")["enabled"], True)
        self.assertEqual(harness.jobs_for("Zebra") + harness.jobs_for("Alpha"), [])
        self.close()


class BrokenBuild(harness.TestCase):
    """A copy of the program whose designed layout is missing or damaged cannot make its window:
    it says so in an error box and ends with a code that no caller takes for success."""

    def patched_copy(self, old, new):
        with open(self.box.exe, "rb") as f:
            data = f.read()
        self.assertEqual(data.count(old), 1, old)
        with open(self.box.exe, "wb") as f:
            f.write(data.replace(old, new))

    def check(self, expected):
        app = self.box.start("-v")
        box = harness.driver("messagebox", exe=self.box.win_exe, timeout=10000)[0]
        self.assertEqual(box["caption"], "Vantrelo")
        self.assertIn(expected, box["text"])
        harness.driver("messagebox", hwnd=box["hwnd"], press="OK")
        self.assertEqual(app.wait(15), 5)
        self.assertEqual(app.stdout(), b"")

    def test_without_the_layout_resource(self):
        # The resource directory stores the name with its length in front.
        self.patched_copy(b"\x06\x00" + "TFORM1".encode("utf-16-le"), b"\x06\x00" + "TFORM9".encode("utf-16-le"))
        self.check("Form resource TFORM1 not found")

    def test_with_a_damaged_layout(self):
        self.patched_copy(b"vantrelo-layout 1\n", b"vantrelo-layout 7\n")
        self.check("The designed layout of TForm1 is invalid: line 1: not a layout")


if __name__ == "__main__":
    import unittest
    unittest.main()
