#!/bin/sh
# Runs scripts/test --sanitizers in a tree of its own, where scripts/deps,
# scripts/build, cmake and ctest are stand-ins that fail where a case says,
# and checks that every phase still runs after one fails, that the tests of
# a failed build are not run, and that the run fails naming each phase that
# failed.
#   test-phases.sh <scripts/test>
set -eu
script="$1"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/bin" "$tree/build" "$tree/build-asan" "$tree/build-tsan"
cp "$script" "$tree/scripts/test"
printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/deps"
# The stand-ins note what ran in ran.txt; FAIL names the steps that fail:
# build (scripts/build), cmake:<folder> (a folder's build), ctest:<folder>.
cat >"$tree/scripts/build" <<'STANDIN'
#!/bin/sh
echo build >>"$TREE/ran.txt"
case " $FAIL " in *" build "*) exit 1 ;; esac
STANDIN
cat >"$tree/bin/cmake" <<'STANDIN'
#!/bin/sh
[ "$1" = --build ] || exit 0
folder=$(basename "$2")
echo "cmake:$folder" >>"$TREE/ran.txt"
case " $FAIL " in *" cmake:$folder "*) exit 1 ;; esac
STANDIN
cat >"$tree/bin/ctest" <<'STANDIN'
#!/bin/sh
folder=$(basename "$PWD")
echo "ctest:$folder" >>"$TREE/ran.txt"
case " $FAIL " in *" ctest:$folder "*) exit 8 ;; esac
STANDIN
chmod +x "$tree/scripts/build" "$tree/scripts/deps" "$tree/bin/cmake" "$tree/bin/ctest"

everything='build ctest:build cmake:build-asan ctest:build-asan cmake:build-tsan ctest:build-tsan'
# failing steps | steps that must have run | the run's last line
cases="|$everything|scripts/test: TSan tests took N s
ctest:build-asan|$everything|scripts/test: FAILED: ASan+UBSan tests
ctest:build ctest:build-tsan|$everything|scripts/test: FAILED: tests, TSan tests
cmake:build-asan|build ctest:build cmake:build-asan cmake:build-tsan ctest:build-tsan|scripts/test: FAILED: ASan+UBSan build
build ctest:build-asan|build cmake:build-asan ctest:build-asan cmake:build-tsan ctest:build-tsan|scripts/test: FAILED: build, ASan+UBSan tests"

status=0
echo "$cases" | while IFS='|' read -r fail ran last; do
  rm -f "$tree/ran.txt"
  code=0
  out=$(TREE="$tree" FAIL="$fail" PATH="$tree/bin:$PATH" JOBS=1 BUILD_DIR= \
        bash "$tree/scripts/test" --sanitizers 2>&1) || code=$?
  got=$(tr '\n' ' ' <"$tree/ran.txt" | sed 's/ $//')
  said=$(printf '%s\n' "$out" | tail -n 1 | sed 's/took [0-9]* s/took N s/')
  want_code=0
  [ -z "$fail" ] || want_code=1
  if [ "$got" != "$ran" ] || [ "$said" != "$last" ] || [ "$code" != "$want_code" ]; then
    echo "failing \"$fail\": ran \"$got\", not \"$ran\"; said \"$said\", not \"$last\"; exit $code, not $want_code"
    printf '%s\n' "$out"
    exit 1
  fi
done || status=1
[ "$status" = 0 ] && echo "test-phases.sh: every case as expected"
exit "$status"
