"""-f <file> [-p <printer>] --confirm[=<seconds>]: a print that waits until the printer says the
label came out. A ZPL job to a network printer is preceded and followed by status questions on its
own connection (the rig's virtual ZPL printer, tests/tools/zpl_printer.py, answers them from a
state the test sets); a job to an installed printer is followed in the spooler's queue; a printer
that cannot be asked is never confirmed (exit 6)."""
import unittest

import harness

LABEL = b"^XA^FO20,20^A0N,30,30^FDconfirm^FS^XZ\r\n"
NOT_CONFIRMED = 6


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
