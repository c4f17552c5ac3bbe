#!/bin/sh
# hot-code-layout.sh PROGRAM...: each program's hot code lies between its two
# markers, with a function every start runs among it, and is no longer than
# MemoryUse reads ahead (kLongestHotCode). A list that lost a marker or a
# link that ignored the list would leave the first calls' code unread
# without any other sign.
set -eu
address() { nm "$1" | awk -v name="$2" '$3 == name { print $1; exit }'; }
for program in "$@"; do
  [ -n "$program" ] || continue
  begin=$(address "$program" nvHotCodeBegin)
  end=$(address "$program" nvHotCodeEnd)
  run=$(address "$program" _Z12mapHeapAheadv)
  if [ -z "$begin" ] || [ -z "$end" ] || [ -z "$run" ]; then
    echo "$program: a marker or mapHeapAhead is missing" >&2
    exit 1
  fi
  b=$((0x$begin)) e=$((0x$end)) r=$((0x$run))
  if [ "$b" -ge "$r" ] || [ "$r" -ge "$e" ]; then
    echo "$program: mapHeapAhead ($run) lies outside the hot code ($begin to $end)" >&2
    exit 1
  fi
  if [ $((e - b)) -gt $((16 << 20)) ]; then
    echo "$program: the hot code ($begin to $end) is longer than MemoryUse reads ahead" >&2
    exit 1
  fi
done
