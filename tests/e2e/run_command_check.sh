#!/usr/bin/env bash
# Runs the README's start command, scripts/run, on a virtual display with a private session bus
# and a test tray: it must build, start Tessaline, whose status item registers, and quit cleanly;
# run again it must build nothing, and after a page source is touched build the page again.
# The session's services write into build-release/test-logs; the build keeps the caller's home
# and its caches.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec /usr/bin/python3 tests/e2e/own_session.py --screen 1920x1080x24 --caller-home \
  --log-dir build-release/test-logs -- /usr/bin/python3 tests/e2e/run_command_check.py
