#!/usr/bin/python3
"""The test command's count of skipped tests (skipped_tests.py), on JUnit reports of a real ctest
run of a small project, and on a page runner's report: a skip for a missing tool fails a run whose
set-up installed the tools, one for a kernel feature the machine lacks stands, and the last line
says how many skipped and why.
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
COUNT = [sys.executable, os.path.join(HERE, "skipped_tests.py")]
PATIENCE = 120

# Tests as the project's skip: a desktop test without its tool (exit 77), GoogleTest's skips of
# a FUSE test, of a test without a mount namespace of its own and of one whose reason merely
# mentions namespaces, a Python unittest script one case of which skips, and a test that passes.
PROJECT = r"""
cmake_minimum_required(VERSION 3.20)
project(skips NONE)
enable_testing()
add_test(NAME waybar_reading COMMAND sh -c "echo 'waybar is not installed'; exit 77")
set_tests_properties(waybar_reading PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME ProcessTest.HeldRead COMMAND sh -c
  "echo '[ RUN      ] ProcessTest.HeldRead'; echo 'process_itest.cpp:1077: Skipped';
   echo '/dev/fuse cannot be opened: No such file or directory';
   echo '[  SKIPPED ] ProcessTest.HeldRead (0 ms)'; echo '[==========] 1 test ran. (0 ms total)';
   echo '[  PASSED  ] 0 tests.'; echo '[  SKIPPED ] 1 test, listed below:';
   echo '[  SKIPPED ] ProcessTest.HeldRead'")
set_tests_properties(ProcessTest.HeldRead PROPERTIES
  SKIP_REGULAR_EXPRESSION [==[\[  SKIPPED \]]==])
add_test(NAME ChildSupervisor.WithoutProc COMMAND sh -c
  "echo 'child_supervisor_itest.cpp:510: Skipped';
   echo 'no mount namespace of our own here: Operation not permitted';
   echo '[  SKIPPED ] ChildSupervisor.WithoutProc (0 ms)'")
add_test(NAME ChildSupervisor.Unshared COMMAND sh -c
  "echo 'child_supervisor_itest.cpp:520: Skipped'; echo 'unshare is not installed: no namespace';
   echo '[  SKIPPED ] ChildSupervisor.Unshared (0 ms)'")
set_tests_properties(ChildSupervisor.WithoutProc ChildSupervisor.Unshared PROPERTIES
  SKIP_REGULAR_EXPRESSION [==[\[  SKIPPED \]]==])
add_test(NAME own_session COMMAND sh -c
  "echo \"test_services (__main__.OwnSession.test_services) ... skipped 'dunst is not installed'\";
   echo 'test_ends (__main__.OwnSession.test_ends) ... ok'")
add_test(NAME passes COMMAND true)
"""

# What vitest's junit reporter writes for a skipped test.
PAGE_REPORT = """<?xml version="1.0" encoding="UTF-8" ?>
<testsuites name="vitest tests" tests="2" failures="0" errors="0" time="0.01">
    <testsuite name="meter.test.ts" tests="2" failures="0" errors="0" skipped="1" time="0.01">
        <testcase classname="meter.test.ts" name="draws the meter" time="0.001"/>
        <testcase classname="meter.test.ts" name="shows the reset" time="0"><skipped/></testcase>
    </testsuite>
</testsuites>
"""


class SkippedTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="skips-")
        source = os.path.join(cls.folder.name, "source")
        os.mkdir(source)
        with open(os.path.join(source, "CMakeLists.txt"), "w") as text:
            text.write(PROJECT)
        build = os.path.join(cls.folder.name, "build")
        subprocess.run(["cmake", "-S", source, "-B", build], check=True, capture_output=True,
                       timeout=PATIENCE)
        cls.desktop = os.path.join(cls.folder.name, "desktop.xml")
        subprocess.run(["ctest", "--test-dir", build, "--output-junit", cls.desktop],
                       check=True, capture_output=True, timeout=PATIENCE)
        cls.page = os.path.join(cls.folder.name, "page.xml")
        with open(cls.page, "w") as text:
            text.write(PAGE_REPORT)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def count(self, *args):
        done = subprocess.run(COUNT + list(args), capture_output=True, text=True,
                              timeout=PATIENCE)
        return done.returncode, done.stdout.splitlines()

    def test_every_skip_is_listed_with_its_reason(self):
        status, lines = self.count(self.desktop, self.page)
        self.assertEqual(status, 0, lines)
        self.assertEqual(sorted(lines[1:-1]), sorted([
            "  desktop: waybar_reading: waybar is not installed",
            "  desktop: ProcessTest.HeldRead: /dev/fuse cannot be opened: No such file or directory",
            "  desktop: ChildSupervisor.WithoutProc: no mount namespace of our own here: "
            "Operation not permitted",
            "  desktop: ChildSupervisor.Unshared: unshare is not installed: no namespace",
            "  desktop: own_session: test_services: dunst is not installed",
            "  page: shows the reset: no reason given"]), lines)
        self.assertEqual(lines[0], "Skipped tests (6):")
        self.assertTrue(lines[-1].startswith("All tests passed; 6 skipped: "), lines[-1])
        self.assertIn("1 for no FUSE on this machine", lines[-1])
        self.assertIn("1 for no mount namespace of its own here", lines[-1])
        self.assertIn("1 for waybar is not installed", lines[-1])

    def test_a_run_that_installed_the_tools_fails_on_a_skip_for_one(self):
        # Skips for the tools, and one that only mentions namespaces, fail the run, and the last
        # line names them; the FUSE and the namespace fixtures' skips stand.
        broken = ["desktop: waybar_reading", "desktop: ChildSupervisor.Unshared",
                  "desktop: own_session: test_services"]
        cases = [((self.desktop, self.page), "4 of the 6", broken + ["page: shows the reset"]),
                 ((self.desktop,), "3 of the 5", broken)]
        for reports, counted, named in cases:
            with self.subTest(reports=reports):
                status, lines = self.count("--installed", *reports)
                self.assertEqual(status, 1, lines)
                self.assertTrue(lines[-1].startswith(
                    f"{counted} skipped tests skipped although the set-up installed what they "
                    "need, so something broke: "), lines)
                self.assertEqual(sorted(lines[-1].split(": ", 1)[1].rstrip(".").split("; ")),
                                 sorted(named), lines[-1])

    def test_the_standing_texts_are_the_fixtures_own(self):
        # A fixture that words its skip otherwise turns its skips into broken ones: each text
        # the count knows is written by a test source.
        tests = os.path.dirname(HERE)
        sources = []
        for folder, _, names in os.walk(tests):
            for name in names:
                if name.endswith((".cpp", ".h", ".py")) and not name.startswith("skipped_tests"):
                    with open(os.path.join(folder, name), errors="replace") as text:
                        sources.append(text.read())
        sys.path.insert(0, HERE)
        try:
            import skipped_tests
        finally:
            sys.path.remove(HERE)
        for texts, _ in skipped_tests.STANDING:
            for text in texts:
                with self.subTest(text=text):
                    self.assertTrue(any(text in source for source in sources),
                                    f"no test source writes {text!r}")

    def test_a_kernel_features_skip_stands_and_none_says_so(self):
        only_fuse = os.path.join(self.folder.name, "fuse.xml")
        with open(self.desktop) as text:
            report = text.read()
        # The report of the FUSE test alone.
        start = report.index('<testcase name="ProcessTest.HeldRead"')
        end = report.index("</testcase>", start) + len("</testcase>")
        with open(only_fuse, "w") as text:
            text.write("<testsuite>" + report[start:end] + "</testsuite>")
        status, lines = self.count("--installed", only_fuse)
        self.assertEqual((status, lines[-1]), (0, "All tests passed; 1 skipped: 1 for no FUSE on "
                                               "this machine (a kernel feature containers "
                                               "often leave out)."))
        passing = os.path.join(self.folder.name, "none.xml")
        with open(passing, "w") as text:
            text.write('<testsuite><testcase name="passes"/></testsuite>')
        self.assertEqual(self.count("--installed", passing),
                         (0, ["All tests passed, none skipped."]))


if __name__ == "__main__":
    unittest.main(verbosity=2)
