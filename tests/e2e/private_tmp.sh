#!/usr/bin/env bash
# Runs a step of the test command with a temporary folder of its own over the system's.
#
#   private_tmp.sh FOLDER RUN_FOLDER UID GID ENVIRONMENT -- COMMAND [ARG...]
#
# Run as root in a mount namespace of its own (scripts/test starts it with `unshare --mount`,
# through sudo for a user). FOLDER is mounted over /tmp, so that nothing the step writes into the
# system's temporary folder lands in the real one, where other programs of the machine write too,
# and what the step leaves is in FOLDER alone; RUN_FOLDER, the run's own folder, stays at its path
# when /tmp covered it. COMMAND then runs as UID:GID (still in this namespace, outside any user
# namespace: sudo, apt and a compositor started as another user work as without it), with the
# environment in the file ENVIRONMENT (written by `env -0`, as sudo resets the caller's) and
# TMPDIR=/tmp. The file is removed once read. The exit status is COMMAND's.
set -euo pipefail
if [ $# -lt 7 ] || [ "$6" != -- ]; then
  echo "usage: private_tmp.sh FOLDER RUN_FOLDER UID GID ENVIRONMENT -- COMMAND [ARG...]" >&2
  exit 2
fi
folder=$1 run_folder=$2 uid=$3 gid=$4 environment=$5
shift 6

mapfile -d '' variables <"$environment"
rm -f "$environment"

# The folders a system keeps in /tmp for every program's sockets (an X server's in .X11-unix),
# made in the new one as the system makes them: made there by a test's X server instead, they
# would be the server's user's, and be left behind. systemd's tmpfiles makes the four named here
# at boot, whether or not the real /tmp has them now (a container without systemd has none);
# others the real /tmp has are made too.
shared=(.X11-unix .ICE-unix .XIM-unix .font-unix)
for socket_folder in /tmp/.*-unix; do
  name=$(basename "$socket_folder")
  if [ -d "$socket_folder" ] && [[ " ${shared[*]} " != *" $name "* ]]; then shared+=("$name"); fi
done
# The run's folder, held open: the mount below may cover its path.
exec 9<"$run_folder"
mount --bind "$folder" /tmp
# As the system's: every user may make files there, and remove only their own.
chmod 1777 /tmp
for name in "${shared[@]}"; do
  mkdir -m 1777 "/tmp/$name"
done
# The first folder made below /tmp to keep the run's folder at its path, if any.
made=""
if [[ "$run_folder/" == /tmp/* ]]; then
  below=${run_folder#/tmp/}
  made=/tmp/${below%%/*}
  mkdir -p "$run_folder"
  # Not canonicalized: the descriptor, not the path it names, which the mount above covers.
  mount --bind --no-canonicalize /proc/self/fd/9 "$run_folder"
fi
exec 9<&-

status=0
if [ "$uid" -eq 0 ]; then
  env -i "${variables[@]}" TMPDIR=/tmp "$@" || status=$?
else
  setpriv --reuid="$uid" --regid="$gid" --init-groups -- \
    env -i "${variables[@]}" TMPDIR=/tmp "$@" || status=$?
fi

# The folders made for the run's folder and the system's socket folders are no leftover of the
# step; a socket left in one is.
for name in "${shared[@]}"; do
  rmdir "/tmp/$name" 2>/dev/null || true
done
if [ -n "$made" ]; then
  umount "$run_folder"
  rmdir "$run_folder"
  dir=$(dirname "$run_folder")
  while [ "${#dir}" -ge "${#made}" ]; do
    rmdir "$dir"
    dir=$(dirname "$dir")
  done
fi
exit "$status"
