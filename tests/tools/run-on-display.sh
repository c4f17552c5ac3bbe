#!/bin/sh
# Runs a test program under xvfb-run on a fixed display number:
#   run-on-display.sh <base display number> <program> [arguments...]
# xvfb-run does not wait for its server to end before it returns, so a run
# that follows another at once can find the display still taken and fail to
# start. Wait while the lock names a live server (at most about 10 s); a lock
# left by a server that is gone is cleared by Xvfb itself.
# Test runs of other checkouts on the same machine must not share the
# display: the number is offset by the build folder the test runs in (below
# the numbers xvfb-run -a hands out from 99 upwards).
display=$(( $1 + $(pwd | cksum | cut -d' ' -f1) % 30 ))
shift
lock=/tmp/.X$display-lock
tries=0
while [ -e "$lock" ] && [ "$tries" -lt 100 ]; do
    pid=$(tr -d ' \n' < "$lock" 2>/dev/null)
    if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
        break
    fi
    sleep 0.1
    tries=$((tries + 1))
done
exec xvfb-run -n "$display" -s "-screen 0 1280x1024x24" "$@"
