#!/usr/bin/env bash
# Installs the Octave package archive into a scratch home folder, as a user
# would with pkg install -local, and runs packageInstalledTest there: the
# package's self-tests, the commands' help and the example evaluation, all
# from the installed files.  The scratch folder is removed afterwards.
#
#   packageTest.sh <octave-cli> <archive> <folder of packageInstalledTest.m>
set -euo pipefail
octave_cli="$1"
archive="$2"
tests="$3"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
cd "$home"
HOME="$home" OCTAVE_HISTFILE=/dev/null "$octave_cli" --quiet --norc --no-history --no-window-system \
  --path "$tests" --eval "packageInstalledTest('$archive')"
