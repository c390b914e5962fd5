"""-f <file> [-p <printer>] --confirm[=<seconds>]: a print that waits until the printer says the
label came out. A ZPL job to a network printer is preceded and followed by status questions on its
own connection (the rig's virtual ZPL printer, tests/tools/zpl_printer.py, answers them from a
state the test sets); a job to an installed printer is followed in the spooler's queue; a printer
that cannot be asked is never confirmed (exit 6)."""
import os
import re
import shutil
import subprocess
import unittest

import harness
from test_console_twin import Terminal
from test_window import WindowTest

LABEL = b"^XA^FO20,20^A0N,30,30^FDconfirm^FS^XZ\r\n"
NOT_CONFIRMED = 6
FAULTS = {"paper_out": "paper out", "ribbon_out": "ribbon out", "head_open": "head open", "paused": "paused"}
AGAIN = " Do not send it again."


def lines(stdout):
    return stdout.decode().splitlines()


class ConfirmTest(harness.TestCase):
    def setUp(self):
        super().setUp()
        self.box.write("label.zpl", LABEL)

    def printer(self, state=None, **paces):
        printer = harness.ZplPrinter(self, **paces)
        if state:
            printer.state(state)
        return printer

    def confirm(self, printer, seconds, file="label.zpl"):
        return self.box.run("-f", file, "-p", printer.address, "--confirm=%d" % seconds, timeout=seconds + 30)

    def start(self, printer, seconds, file="label.zpl"):
        return self.box.start("-f", file, "-p", printer.address, "--confirm=%d" % seconds, display=False)

    def assert_nothing_sent(self, printer):
        self.assertEqual(printer.jobs, [])
        self.assertTrue(all(not c.data.strip() for c in printer.connections), "job bytes reached the printer")


class BeforeTheJob(ConfirmTest):
    def test_a_printer_that_reports_a_fault_gets_nothing(self):
        for state, fault in FAULTS.items():
            with self.subTest(state):
                printer = self.printer(state)
                r = self.confirm(printer, 2)
                self.assertEqual((r.returncode, lines(r.stdout)[-1:]), (3, [
                    "Could not print. Error: The printer reports: %s. Nothing was sent." % fault]), r)
                self.assert_nothing_sent(printer)
                self.assertEqual(set(printer.queries()), {b"~HS", b"~HQES"})

    def test_a_fault_put_right_in_time_gets_the_job_once(self):
        printer = self.printer("paper_out")
        proc = self.start(printer, 30)
        printer.wait_for(lambda p: len(p.queries()) >= 4, timeout=15)  # asked twice: it waits
        self.assertEqual(printer.jobs, [])
        printer.state("ready")
        self.assertEqual(proc.wait(30), 0, proc.stdout())
        self.assertIn(b"Waiting for the printer to be ready: it reports paper out.\r\n", proc.stdout())
        self.assertEqual([bytes(j.data) for j in printer.jobs], [LABEL])
        self.assertEqual(printer.printed, 1)

    def test_an_answer_that_cannot_be_read_sends_nothing(self):
        printer = self.printer("garbled")
        r = self.confirm(printer, 5)
        self.assertEqual((r.returncode, r.stdout), (3, (
            b"Could not print. Error: The printer's answer cannot be read: the first status string has 7 fields "
            b"where 12 were expected. Nothing was sent.\r\n")))
        self.assert_nothing_sent(printer)

    def test_a_slow_answer_is_read_and_one_too_slow_sends_nothing(self):
        printer = self.printer("slow", slow_seconds=1.0)
        self.assertEqual(self.confirm(printer, 20).returncode, 0)
        self.assertEqual(printer.printed, 1)
        # Too slow for the time: nothing was sent, and the print ends within the bound.
        printer = self.printer("slow", slow_seconds=60.0)
        r = self.confirm(printer, 3)
        self.assertEqual(r.returncode, 3, r)
        self.assert_nothing_sent(printer)


class AfterTheJob(ConfirmTest):
    def test_a_label_printed_in_time_is_confirmed(self):
        printer = self.printer(label_seconds=1.5)
        r = self.confirm(printer, 20)
        self.assertEqual(r.returncode, 0, r)
        self.assertTrue(all(line.startswith("Waiting for the printer to print the job: it reports ")
                            for line in lines(r.stdout)), r.stdout)
        self.assertEqual(printer.printed, 1)
        job = printer.jobs[0]
        self.assertEqual(bytes(job.data), LABEL)
        self.assertEqual(job.queries[:3], [b"~HS", b"~HQES", b"~HS"])
        self.assertEqual(set(job.queries[2:]), {b"~HS"})

    def test_each_fault_once_the_printer_has_the_job(self):
        for state, fault in FAULTS.items():
            with self.subTest(state):
                printer = self.printer(label_seconds=60)
                proc = self.start(printer, 4)
                printer.wait_for(lambda p: p.jobs and p.status()["labels_remaining"] == 1, timeout=15)
                printer.state(state)
                self.assertEqual(proc.wait(30), NOT_CONFIRMED)
                self.assertEqual(lines(proc.stdout())[-1], (
                    "Not confirmed: the printer has the job and reports: %s. It prints the label once that is put "
                    "right; do not send it again." % fault))
                self.assertEqual([bytes(j.data) for j in printer.jobs], [LABEL])

    def test_a_label_count_that_never_moves(self):
        printer = self.printer("stuck")
        r = self.confirm(printer, 3)
        self.assertEqual((r.returncode, lines(r.stdout)[-1]), (NOT_CONFIRMED, (
            "Not confirmed: the printer has the job and reports: 1 format in its buffer; it has not printed it "
            "within 3 seconds." + AGAIN)))
        self.assertIn("Waiting for the printer to print the job: it reports 1 format in its buffer.", lines(r.stdout))

    def test_a_printer_that_never_answers_gets_the_job_unconfirmed(self):
        for state in ("silent", "head_open_silent"):
            with self.subTest(state):
                printer = self.printer(state)
                r = self.confirm(printer, 4)
                self.assertEqual((r.returncode, lines(r.stdout)[-1]), (NOT_CONFIRMED, (
                    "Not confirmed: the printer has the job but does not answer whether it printed it." + AGAIN)))
                self.assertEqual([bytes(j.data) for j in printer.jobs], [LABEL])
                self.assertEqual(printer.printed, 1 if state == "silent" else 0)

    def test_a_job_in_another_language_is_never_followed_by_a_question(self):
        files = {"label.epl": b"\r\nN\r\nA50,50,0,4,1,1,N,\"~HS\"\r\nP1\r\n", "note.txt": b"plain text\r\n",
                 "bom.prn": b"\xef\xbb\xbf x^XA^XZ"}
        for name, data in files.items():
            with self.subTest(name):
                self.box.write(name, data)
                printer = self.printer()
                r = self.confirm(printer, 5, file=name)
                self.assertEqual((r.returncode, r.stdout), (NOT_CONFIRMED, (
                    b"Not confirmed: the printer took the job but cannot be asked whether it printed it: only a job "
                    b"in ZPL may be followed by a status question. Do not send it again.\r\n")))
                printer.wait_for(lambda p: p.connections and p.connections[0].ended)
                self.assertEqual([bytes(c.received) for c in printer.connections], [data])


class CtrlC(ConfirmTest):
    def test_ctrl_c_stops_the_wait_and_leaves_the_job_with_the_printer(self):
        com = self.box.path("vantrelo.com")
        shutil.copy2(os.path.join(harness.BUILD_DIR, "vantrelo.com"), com)
        printer = self.printer("stuck")
        terminal = Terminal(["wine", com, "-f", "label.zpl", "-p", printer.address, "--confirm=60"], self.box.dir)
        try:
            self.assertTrue(terminal.read_until(lambda t: b"Waiting for the printer to print the job" in t.shown()),
                            terminal.received)
            terminal.type(b"\x03")
            code = terminal.wait(30)
        finally:
            terminal.kill()
        self.assertEqual(code, NOT_CONFIRMED, terminal.shown())
        # The console is 80 columns wide: the line may be wrapped.
        self.assertTrue(terminal.shown().replace(b"\n", b"").endswith(
            b"^CNot confirmed: stopped waiting; the printer has the job and reports: 1 format in its buffer; it prints "
            b"it on its own. Do not send it again."), terminal.shown())
        self.assertEqual([bytes(j.data) for j in printer.jobs], [LABEL])
        left = subprocess.run(["pgrep", "-f", re.escape(self.box.win_exe)], capture_output=True)
        self.assertEqual(left.stdout, b"")


class Window(WindowTest):
    """The window's Print confirms a ZPL file to a printer that can be asked: its progress row says
    that it waits for the printer and what the printer reports, and Cancel stops the wait."""

    def start_print(self, printer):
        harness.set_printers(["Zebra"])
        self.box.write("vantrelo.ini", ("[NetworkPrinters]\r\nDock=127.0.0.1:%d\r\n" % printer.port).encode())
        label = self.box.write("label.zpl", LABEL)
        self.start()
        self.choose_file(label)
        self.drive("select", id=self.control("ComboBox1")["id"], item="Dock")
        self.at_rest = self.controls()
        self.click("Button2")

    def shows(self, text):
        """Waits until the progress row says `text`."""
        said = harness.poll(lambda: self.controls().get("PrintProgressLabel", {}).get("text") == text, timeout=15)
        self.assertTrue(said, "the progress row never said %r; it says %r"
                        % (text, self.controls().get("PrintProgressLabel", {}).get("text")))
        found = self.controls()
        self.assertEqual(found["PrintProgressBar"]["static_before"], text)
        self.assertEqual((found["Button2"]["text"], found["Button2"]["enabled"]), ("Cancel", True))

    def assert_at_rest(self):
        keys = ("class", "text", "enabled", "rect", "style")
        found = self.controls()
        self.assertEqual({n: {k: c[k] for k in keys} for n, c in found.items()},
                         {n: {k: c[k] for k in keys} for n, c in self.at_rest.items()})

    def test_the_wait_is_shown_and_a_label_that_did_not_come_out_is_said(self):
        printer = harness.ZplPrinter(self, label_seconds=120)
        self.start_print(printer)
        self.shows("Waiting for the printer to print the job: it reports 1 label still to print.")
        printer.state("paper_out")
        self.shows("Waiting for the printer to print the job: it reports paper out.")
        self.click("Button2")
        self.assert_message("The label has not come out yet: stopped waiting; the printer has the job and reports: "
                            "paper out. It prints the label once that is put right; do not send it again.")
        self.assert_at_rest()
        self.assertEqual([bytes(j.data) for j in printer.jobs], [LABEL])
        self.close()

    def test_a_printer_that_is_not_ready_gets_nothing_until_cancel(self):
        printer = harness.ZplPrinter(self)
        printer.state("head_open")
        self.start_print(printer)
        self.shows("Waiting for the printer to be ready: it reports head open.")
        self.click("Button2")
        self.assert_message("The print was cancelled.")
        self.assert_at_rest()
        self.assertEqual(printer.jobs, [])
        # Once it is ready, Print prints and the printer confirms: no message.
        printer.state("ready")
        self.click("Button2")
        self.assertTrue(harness.poll(lambda: printer.printed == 1, timeout=15))
        self.assert_no_message()
        self.assertEqual([bytes(j.data) for j in printer.jobs], [LABEL])
        self.close()


class ConfirmOption(harness.TestCase):
    def test_a_time_that_is_no_whole_number_of_seconds_prints_nothing(self):
        harness.set_printers(["Label1"])
        self.box.write("label.zpl", LABEL)
        for value in ("0", "x", "1.5", "86401"):
            r = self.box.run("-f", "label.zpl", "-p", "Label1", "--confirm=" + value)
            self.assertEqual((r.returncode, r.stdout), (3, (
                '--confirm takes a whole number of seconds from 1 to 86400, not "%s". Nothing was printed.\r\n'
                % value).encode()))
        self.assertEqual(harness.jobs_by_printer(), {})


class InstalledPrinter(harness.TestCase):
    def test_the_job_is_followed_and_never_confirmed_by_the_spooler_alone(self):
        # Wine's spooler forgets a job as EndDocPrinter hands it to CUPS: from then on it answers
        # every question about jobs with ERROR_INVALID_HANDLE. On Windows the job is read until it
        # leaves the queue; either way no installed printer of the rig can be asked, so the job is
        # the printer's and not confirmed.
        harness.set_printers(["Label1"])
        self.box.write("label.zpl", LABEL)
        r = self.box.run("-f", "label.zpl", "-p", "Label1", "--confirm=5")
        self.assertEqual((r.returncode, r.stdout), (NOT_CONFIRMED, (
            b"Not confirmed: the job is with the spooler, which cannot be asked about it: Invalid handle. "
            b"Do not send it again.\r\n")))
        self.assertEqual(harness.wait_for_job("Label1"), LABEL)


if __name__ == "__main__":
    unittest.main()
