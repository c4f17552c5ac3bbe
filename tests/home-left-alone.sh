#!/bin/sh
# Runs test cases as someone whose home is empty and tells whether they left
# anything in it: a test program keeps its settings, stores and files in a
# home of its own, so the suite never changes the settings of whoever runs it
# and programs running at once never share a settings file.
#   home-left-alone.sh <test program> <gtest filter> [<test program> <gtest filter>]…
set -eu
home=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$home" "$log"' EXIT
while [ $# -ge 2 ]; do
  program="$1" filter="$2"
  shift 2
  if ! env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME HOME="$home" \
      "$program" --gtest_filter="$filter" >"$log" 2>&1; then
    cat "$log"
    echo "home-left-alone.sh: $(basename "$program") --gtest_filter=$filter failed"
    exit 1
  fi
  left=$(cd "$home" && find . -mindepth 1)
  if [ -n "$left" ]; then
    echo "home-left-alone.sh: $(basename "$program") --gtest_filter=$filter wrote into the home of whoever runs it:"
    echo "$left"
    exit 1
  fi
done
echo "home-left-alone.sh: the home was left alone"
