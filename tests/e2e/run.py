#!/usr/bin/env python3
"""Runs end-to-end tests on the rig (scripts/rig up first):

    python3 tests/e2e/run.py                      all of them
    python3 tests/e2e/run.py test_startup         one file
    python3 tests/e2e/run.py test_rig.Jobs.test_raw_jobs_arrive_byte_for_byte_one_file_each

Exits 77 (reported as skipped by ctest) when the rig is not up, unless VANTRELO_RIG_REQUIRED=1
(set by scripts/test), where that is a failure.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

SKIP = 77


def main(names):
    try:
        harness.state()
    except harness.RigNotUp as e:
        print("rig not up: %s" % e, file=sys.stderr)
        return 1 if os.environ.get("VANTRELO_RIG_REQUIRED") == "1" else SKIP
    loader = unittest.defaultTestLoader
    here = os.path.dirname(os.path.abspath(__file__))
    suite = loader.loadTestsFromNames(names) if names else loader.discover(here, top_level_dir=here)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() and result.testsRun > 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
