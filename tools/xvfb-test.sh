#!/usr/bin/env bash
# Runs one GUI test program on a private X server, so tests never need a desktop.
set -eu
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
