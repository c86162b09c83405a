#!/usr/bin/python3
"""Counts the tests a run of the test command skipped, and says why, in its last line.

    skipped_tests.py [--installed] JUNIT...

Each JUNIT is a JUnit report of one stage, named after it (ctest's --output-junit, vitest's and
node's junit reporters). A test skips when the report says so (ctest's "Not Run" of a test that
exited 77 or printed GoogleTest's "[  SKIPPED ]", a page test's skip), and a case of a Python
unittest script that ctest runs as one test skips when its output says "... skipped '<why>'".
Why: the skip's message, else what the test printed before it.

A skip is a pass only where the machine itself does not give what the test needs: a kernel
feature or what a container leaves out (FUSE, a mount or user namespace), or a state of the
machine the run does not make (a process of another user). With --installed (the set-up of the
test command installed every package the tests use) any other skip, a missing tool above all,
means that something broke: the skips are listed and the exit status is 1. Otherwise the last line
says how many tests skipped and why, and the exit status is 0.
"""

import collections
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

# Why a skip may stand on a machine set up by the test command: what no package gives. Each is
# known by the texts the fixtures that decide such skips write (tests/fixtures/hung_file.cpp and
# tests/e2e/hung_file.py for FUSE, tests/fixtures/own_namespace.h for namespaces,
# tests/support/abandoned_temporaries_itest.cpp for other users), and by nothing else: a skip
# that merely mentions FUSE or a namespace is no such skip.
STANDING = [
    (("/dev/fuse cannot be opened: ", "a FUSE file system cannot be mounted here: ",
      "fusermount3 did not mount a FUSE file system"),
     "no FUSE on this machine (a kernel feature containers often leave out)"),
    (("no mount namespace of our own here",),
     "no mount namespace of its own here, not even in a user namespace (a kernel setting or a "
     "container's)"),
    (("no process of another user to check",),
     "no process of another user on this machine"),
]
# ctest's own words for a skip, which tell nothing of why.
CTEST_MESSAGES = {"", "true", "SKIP_RETURN_CODE=77", "SKIP_REGULAR_EXPRESSION_MATCHED"}
UNITTEST_SKIP = re.compile(r"^(\w+) \([\w.]+\) \.\.\. skipped '(.*)'$", re.MULTILINE)


def reason_from_output(output):
    """Why a test skipped, from what it printed: GoogleTest's message follows its "Skipped"
    line; a script's is its last line."""
    lines = [line.strip() for line in output.splitlines() if line.strip()]
    for index, line in enumerate(lines):
        if line.endswith(": Skipped") and index + 1 < len(lines) and \
                not lines[index + 1].startswith("[  SKIPPED ]"):
            return lines[index + 1]
    return lines[-1] if lines else "no reason given"


def skips_of(report):
    """(stage, test, why) of every skip in a JUnit report."""
    stage = os.path.basename(report).removesuffix(".xml")
    found = []
    for case in ElementTree.parse(report).iter("testcase"):
        name = case.get("name", "?")
        output = case.findtext("system-out") or ""
        skipped = case.find("skipped")
        if skipped is not None:
            message = skipped.get("message", "")
            why = message if message not in CTEST_MESSAGES else reason_from_output(output)
            found.append((stage, name, why))
            continue
        found.extend((stage, f"{name}: {case_name}", why)
                     for case_name, why in UNITTEST_SKIP.findall(output))
    return found


def standing_reason(why):
    for texts, said in STANDING:
        if any(text in why for text in texts):
            return said
    return None


def main(args):
    installed = args[:1] == ["--installed"]
    reports = args[1:] if installed else args
    skips = []
    for report in reports:
        try:
            skips.extend(skips_of(report))
        except (OSError, ElementTree.ParseError) as error:
            print(f"The report of a stage could not be read ({report}): {error}")
            return 1
    if not skips:
        print("All tests passed, none skipped.")
        return 0
    broken = [skip for skip in skips if installed and standing_reason(skip[2]) is None]
    print(f"Skipped tests ({len(skips)}):")
    for stage, name, why in skips:
        print(f"  {stage}: {name}: {why}")
    if broken:
        print(f"{len(broken)} of the {len(skips)} skipped tests skipped although the set-up "
              "installed what they need, so something broke: "
              + "; ".join(f"{stage}: {name}" for stage, name, _ in broken) + ".")
        return 1
    reasons = collections.Counter(standing_reason(why) or why for _, _, why in skips)
    print(f"All tests passed; {len(skips)} skipped: "
          + "; ".join(f"{count} for {why}" for why, count in reasons.most_common()) + ".")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
