#!/usr/bin/python3
"""The test command's leftover check (leftovers_check.py) against a home folder made for each
case: it names what is new there, even three levels down and even when the folder it names is
one it was given to check, in its own arguments and in the environment of the run; it does not
name what was there before, what a living process holds open, or what is below a spared cache.
"""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = [sys.executable, os.path.join(HERE, "leftovers_check.py")]
PATIENCE = 120


def plant(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as file:
        file.write("left\n")


class LeftoversCheck(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="leftovers-")
        self.addCleanup(self.folder.cleanup)
        self.home = os.path.join(self.folder.name, "home")
        self.before = os.path.join(self.folder.name, "before")
        # What scripts/test checks: the home's .cache, .config and .local/share.
        self.checked = [os.path.join(self.home, name) for name in (".cache", ".config",
                                                                   ".local/share")]
        plant(os.path.join(self.home, ".cache/mesa_shader_cache/index"))
        plant(os.path.join(self.home, ".config/app/settings.ini"))

    def listed_before(self):
        subprocess.run(CHECK + ["--list", self.before, *self.checked], check=True,
                       timeout=PATIENCE)

    def check(self, *spared):
        # The run names these folders in its environment, as a user's session does.
        env = dict(os.environ, XDG_CACHE_HOME=self.checked[0], XDG_CONFIG_HOME=self.checked[-1])
        options = [word for path in spared for word in ("--spare", path)]
        done = subprocess.run(CHECK + options + [self.before, *self.checked], env=env,
                              capture_output=True, text=True, timeout=PATIENCE)
        return done.returncode, done.stderr

    def test_what_the_run_made_is_named(self):
        # A planted file deep in a cache that was there, a folder whose parent was there, and a
        # checked folder that did not exist: each is named, its contents not besides.
        cases = [".cache/mesa_shader_cache/0a/1b2c3d", ".config/app/new-folder/state",
                 ".local/share"]
        self.listed_before()
        plant(os.path.join(self.home, cases[0]))
        plant(os.path.join(self.home, cases[1]))
        plant(os.path.join(self.home, ".local/share/recently-used.xbel"))
        status, said = self.check()
        self.assertEqual(status, 1, said)
        named = [line.strip() for line in said.splitlines() if line.startswith("  ")]
        self.assertEqual(named, sorted([
            os.path.join(self.home, ".cache/mesa_shader_cache/0a"),
            os.path.join(self.home, ".config/app/new-folder"),
            os.path.join(self.home, ".local/share")]), said)

    def test_in_a_temporary_folder_only_the_shared_socket_folders_are_entered(self):
        # Another program's own folder there was there before and gets a file while the run goes
        # on: that is the program's, not the run's. A socket new in .X11-unix is the run's.
        tmp = os.path.join(self.folder.name, "tmp")
        plant(os.path.join(tmp, ".X11-unix/X0"))
        plant(os.path.join(tmp, "another-program/state"))
        env = dict(os.environ, TMPDIR=tmp)
        subprocess.run(CHECK + ["--list", self.before, tmp], check=True, env=env,
                       timeout=PATIENCE)
        plant(os.path.join(tmp, "another-program/newer-state"))
        plant(os.path.join(tmp, ".X11-unix/X99"))
        done = subprocess.run(CHECK + [self.before, tmp], env=env, capture_output=True,
                              text=True, timeout=PATIENCE)
        named = [line.strip() for line in done.stderr.splitlines() if line.startswith("  ")]
        self.assertEqual(named, [os.path.join(tmp, ".X11-unix/X99")], done.stderr)

    def test_what_was_there_held_or_spared_is_not_named(self):
        self.listed_before()
        spared = os.path.join(self.home, ".cache/ccache")
        plant(os.path.join(spared, "a/b/c.o"))
        held = os.path.join(self.home, ".config/app/lock")
        plant(held)
        holder = subprocess.Popen(["sh", "-c", 'exec 3<"$0"; echo ready; exec sleep 1000000',
                                   held], stdout=subprocess.PIPE, text=True)
        self.addCleanup(holder.stdout.close)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)
        self.assertEqual(holder.stdout.readline(), "ready\n")
        status, said = self.check(spared)
        self.assertEqual(status, 0, said)

    def test_a_lock_file_of_a_living_x_server_is_held(self):
        # X servers keep their lock files in /tmp without holding them open: one that names a
        # living process is another session's, one that names an ended process is left.
        self.checked = ["/tmp"]
        self.listed_before()
        free = [n for n in range(6000, 7000) if not os.path.exists(f"/tmp/.X{n}-lock")][:2]
        living, ended = (f"/tmp/.X{n}-lock" for n in free)
        gone = subprocess.Popen(["true"])
        gone.wait()
        for path, pid in ((living, os.getpid()), (ended, gone.pid)):
            self.addCleanup(os.unlink, path)
            with open(path, "w") as lock:
                lock.write(f"{pid:10d}\n")
        _, said = self.check()
        named = [line.strip() for line in said.splitlines() if line.startswith("  ")]
        self.assertIn(ended, named, said)
        self.assertNotIn(living, named, said)


if __name__ == "__main__":
    unittest.main(verbosity=2)
