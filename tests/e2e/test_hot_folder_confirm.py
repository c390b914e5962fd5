"""--watch=<folder> --confirm[=<seconds>]: a file goes to Printed\\ only once the printer says its
label came out. The rig's virtual ZPL printer (tests/tools/zpl_printer.py) is a network printer
here, asked on the job's own connection and on connections of the watcher's own; a test changes its
state (paper out) while the watcher runs."""
import unittest

import harness
from test_hot_folder import HotFolderTest, label

NOT_CONFIRMED = 6
EPL = b'N\r\nA50,50,0,3,1,1,N,"plain EPL"\r\nP1\r\n'


class HotFolderConfirm(HotFolderTest):
    def printer(self, state=None, **paces):
        printer = harness.ZplPrinter(self, **paces)
        if state:
            printer.state(state)
        return printer

    def watch_confirmed(self, printer, seconds):
        return self.watch("-p", printer.address, "--confirm=%d" % seconds)

    def stop_unconfirmed(self, watcher):
        r = self.unwatch()
        self.assertEqual(r.returncode, 0, r)
        self.assertEqual(watcher.wait(30), NOT_CONFIRMED, watcher.lines())

    def test_paper_out_in_a_burst_holds_the_files_and_prints_each_once_in_order(self):
        printer = self.printer(label_seconds=1.0)
        names = ["label-%d.zpl" % n for n in range(1, 7)]
        for n, name in enumerate(names, 1):
            self.drop(name, label(n))
        w = self.watch_confirmed(printer, 2)
        # The third job is in the printer, not yet printed, when its paper runs out.
        printer.wait_for(lambda p: len(p.jobs) >= 3, timeout=30)
        printer.state("paper_out")
        w.wait_for("Sent label-3.zpl to %s" % printer.address, timeout=30)
        line = w.wait_for("Still not confirmed: label-3.zpl: ", timeout=30)[-1]
        self.assertIn("reports: paper out.", line)
        # Held in Printing\, the files behind it wait in the folder, nothing more is sent.
        self.assertEqual(self.listing("Printing"), ["label-3.zpl"])
        self.assertEqual(self.listing(), names[3:])
        self.assertEqual(len(printer.jobs), 3)
        self.assertEqual(printer.printed, 2)

        printer.state("ready")
        self.wait_in("Printed", 6, timeout=60)
        self.assertEqual(w.printed(), names)
        self.assertEqual(sum(line.endswith("(%d bytes); the printer confirmed it." % len(label(1)))
                             for line in w.lines()), 6, w.lines())
        self.assertEqual([bytes(j.data) for j in printer.jobs], [label(n) for n in range(1, 7)])
        self.assertEqual(printer.printed, 6)
        self.assertEqual(self.listing("Failed"), [])
        self.stop(w)

    def test_a_printer_out_of_paper_before_the_job_gets_nothing_until_it_is_back(self):
        printer = self.printer("paper_out")
        self.drop("a.zpl", label(1))
        w = self.watch_confirmed(printer, 1)
        w.wait_for("Waiting for %s: The printer reports: paper out. Nothing was sent. Trying again in "
                   % printer.address)
        self.assertEqual(self.listing(), ["a.zpl"])
        self.assertEqual(printer.jobs, [])
        printer.state("ready")
        self.wait_in("Printed", 1, timeout=60)
        self.assertEqual([bytes(j.data) for j in printer.jobs], [label(1)])
        self.stop(w)

    def test_a_stop_while_it_waits_for_a_ready_printer_puts_the_file_back(self):
        printer = self.printer("paper_out")
        self.drop("a.zpl", label(1))
        w = self.watch_confirmed(printer, 60)
        w.wait_for("Waiting for the printer to be ready: it reports paper out.")
        self.stop(w)
        self.assertIn("Stopped while waiting for %s to be ready: a.zpl was not printed; it is back in the folder."
                      % printer.address, w.lines())
        self.assertEqual(self.listing(), ["a.zpl"])
        self.assertEqual(printer.jobs, [])

    def test_a_file_that_is_not_zpl_is_sent_as_it_is_and_never_asked_about(self):
        printer = self.printer()
        self.drop("plain.epl", EPL)
        w = self.watch_confirmed(printer, 5)
        self.wait_in("Printed", 1)
        self.assertEqual([bytes(j.received) for j in printer.jobs], [EPL])
        self.assertEqual(printer.queries(), [])
        self.assertEqual(w.printed(), ["plain.epl"])
        self.assertNotIn("confirmed", w.lines()[-1])
        self.stop(w)

    def test_a_stop_while_it_waits_leaves_the_file_as_a_crash_does(self):
        printer = self.printer("stuck")
        self.drop("a.zpl", label(1))
        self.drop("b.zpl", label(2))
        w = self.watch_confirmed(printer, 1)
        w.wait_for("Sent a.zpl to ")
        self.stop_unconfirmed(w)
        self.assertIn("Not confirmed: a.zpl: ", "\n".join(w.lines()))
        self.assertEqual(self.listing("Printing"), ["a.zpl"])
        self.assertEqual(self.listing(), ["b.zpl"])

        # The next start: to Failed\ as a file that may have printed; never sent again.
        printer.state("ready")
        w = self.watch_confirmed(printer, 5)
        w.wait_for("a.zpl was being printed when Vantrelo stopped; it may have printed in part. It is in Failed\\ now.")
        self.wait_in("Printed", 1)
        self.assertEqual(self.listing("Failed"), ["a.zpl", "a.zpl.txt"])
        self.assertEqual([bytes(j.data) for j in printer.jobs], [label(1), label(2)])
        self.stop(w)


if __name__ == "__main__":
    unittest.main()
