#!/usr/bin/env bash
# Runs the README's start command, scripts/run, on a virtual display with a private session bus
# and a test tray: it must build, start Tessaline, whose status item registers, and quit cleanly;
# run again it must build nothing, and after a page source is touched build the page again.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  /usr/bin/python3 tests/e2e/run_command_check.py
