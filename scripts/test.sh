#!/usr/bin/env bash
# Set-up, then every test: the native suite under ASan+UBSan, the Windows
# cross-build under wine, short fuzz runs, and the page tests.
# Ends with one line: "N passed, N failed, N skipped".
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || { echo "0 passed, 1 failed"; exit 1; }

jobs=$(nproc)
passed=0
failed=0
skips=0
failures=()  # what failed, named again at the end where a short log still shows it
count() {  # passed failed [what failed]
  passed=$((passed + $1)); failed=$((failed + $2))
  if (($2 > 0)); then failures+=("${3:-${current_stage:-?}}"); fi
}
stage() { echo; echo "=== $*"; current_stage="$*"; }
build_or_fail() {  # preset
  if ! { cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$jobs"; }; then
    echo "build of preset $1 failed"
    count 0 1 "build of preset $1"
    return 1
  fi
}

stage "format (clang-format, the checked-in .clang-format)"
mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c' | grep -v '^deps/')
unformatted=()
for f in "${sources[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
if ((${#unformatted[@]})); then
  echo "not formatted (run clang-format -i on them):"
  printf '  %s\n' "${unformatted[@]}"
  count 0 1 "format: ${unformatted[*]}"
else
  echo "${#sources[@]} files formatted"
  count 1 0
fi

stage "tidy (clang-tidy, the checked-in .clang-tidy)"
# A tree of its own, configured with the benchmarks so they are checked too;
# of the build only the one generated header the sources include is made.
tidy_scope="^$PWD/(src|tests|bench|tools)/"
log=$(mktemp)
if cmake --preset tidy >/dev/null && cmake --build build/tidy --target src/core/generated/core/unicode_tables.h >/dev/null; then
  run-clang-tidy -p build/tidy -j "$jobs" -quiet -header-filter="$tidy_scope" \
    -extra-arg=-Wno-unknown-warning-option "$tidy_scope" >"$log" 2>&1
  rc=$?
  sed -i 's/\x1b\[[0-9;]*m//g' "$log"
  # Each file's command line is echoed before its findings; show the findings only.
  mapfile -t flagged < <(grep -oP "^\Q$PWD\E/\K[^:]+(?=:[0-9]+:[0-9]+: error:)" "$log" | sort -u)
  if ((rc == 0)); then
    echo "$(grep -c '^clang-tidy' "$log") files without findings"
    count 1 0
  else
    grep -v '^clang-tidy' "$log" | head -n 200
    echo "clang-tidy findings in:"
    printf '  %s\n' "${flagged[@]:-(none named; run-clang-tidy exit $rc)}"
    count 0 1 "tidy: ${flagged[*]:-run-clang-tidy exit $rc}"
  fi
else
  echo "configuring build/tidy failed"
  count 0 1 "tidy: configure"
fi
rm -f "$log"

stage "native tests (linux-debug, AddressSanitizer + UndefinedBehaviorSanitizer)"
# Counted from ctest's JUnit report, not from its text: a test ctest skipped
# (GTEST_SKIP, a skip code) counts as skipped; one it could not start, or that
# timed out, counts as failed.
ctest_pass() {  # ctest arguments...
  local junit verdict
  junit=$(mktemp --suffix=.xml)
  ctest --preset linux-debug --output-junit "$junit" "$@" 2>&1
  if verdict=$(/usr/bin/python3 - "$junit" <<'PY'
import sys, xml.etree.ElementTree as ET
ok, bad, skipped, names = 0, 0, 0, []
for case in ET.parse(sys.argv[1]).iter("testcase"):
    status, note = case.get("status"), case.find("skipped")
    if status == "run":
        ok += 1
    elif status == "disabled" or (note is not None and note.get("message", "").startswith("SKIP_")):
        skipped += 1
    else:
        bad += 1
        names.append(case.get("name"))
print(ok, bad, skipped, " ".join(names))
PY
  ); then
    read -r ok bad skipped names <<<"$verdict"
    count "$ok" "$bad" "ctest: $names"
    skips=$((skips + skipped))
  else
    count 0 1 "ctest $*: no JUnit report"
  fi
  rm -f "$junit"
}
if build_or_fail linux-debug; then
  ctest_pass -j "$jobs" -LE 'x11|browser|serial'
  ctest_pass -L serial
  # Each of these runs its own X server, window manager and real programs
  # (WebKit's processes among them): fewer at once, so none starves.
  ctest_pass -j 3 -L 'x11|browser' -E 'UnderLoad'
  # The start test loads the machine on purpose: alone, so it times no other test.
  ctest_pass -R 'UnderLoad'
fi

stage "Windows cross-build (mingw-w64) and its tests under wine"
if build_or_fail mingw; then
  export WINEPREFIX="$PWD/build/mingw/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [[ -s build/mingw/wine-tests.txt ]]; then
    while read -r exe; do
      [[ -n "$exe" ]] || continue
      log=$(mktemp)
      timeout 600 xvfb-run -a wine "$exe" --gtest_brief=1 >"$log" 2>&1
      rc=$?
      tail -n 40 "$log"
      ok=$(grep -oP '\[  PASSED  \] \K[0-9]+' "$log" | tail -1)
      bad=$(grep -oP '\[  FAILED  \] \K[0-9]+(?= test)' "$log" | tail -1)
      ok=${ok:-0}; bad=${bad:-0}
      if ((rc != 0 && bad == 0)); then bad=1; fi
      count "$ok" "$bad" "wine $(basename "$exe") (rc $rc): $(grep -oP '^\[  FAILED  \] \K\S+\.\S+' "$log" | sort -u | paste -sd' ')"
      rm -f "$log"
    done <build/mingw/wine-tests.txt
  fi
  # The executable's resources read back with a PE reader, and the package;
  # its dictionary is the one the native build above made.
  zip=""
  if cmake --build --preset mingw --target vorlane_package >/dev/null; then
    zip=$(ls build/mingw/vorlane-*-windows-x64.zip | head -1)
  else
    echo "packaging failed"; count 0 1 "windows packaging"
  fi
  log=$(mktemp)
  /usr/bin/python3 tests/shell/check_windows_build.py build/mingw/vorlane.exe $zip | tee "$log"
  count "$(grep -c '^PASS' "$log")" "$(grep -c '^FAIL' "$log")" "windows build checks: $(grep '^FAIL' "$log" | paste -sd' ')"
  rm -f "$log"
fi

stage "fuzz targets (short bounded runs)"
if build_or_fail fuzz; then
  for f in build/fuzz/fuzz/*; do
    [[ -x "$f" && -f "$f" ]] || continue
    name=$(basename "$f")
    corpus="build/fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds=()
    [[ -d "fuzz/corpus/$name" ]] && seeds=("fuzz/corpus/$name")
    if "$f" -max_total_time=20 -timeout=5 -rss_limit_mb=2048 "$corpus" "${seeds[@]}" >"build/fuzz/$name.log" 2>&1; then
      echo "$name: no crash in 20 s"; count 1 0
    else
      tail -n 30 "build/fuzz/$name.log"; count 0 1 "fuzz $name"
    fi
  done
fi

if [[ -f ui/package.json ]]; then
  stage "page tests"
  log=$(mktemp)
  (cd ui && npm test --silent) 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  # Two summaries: Vitest's and the browser suite's ("Tests  [N failed | ]N passed (N)").
  sed -i 's/\x1b\[[0-9;]*m//g' "$log"
  ok=$(grep -oP '^\s*Tests\s+.*?\K[0-9]+(?= passed)' "$log" | awk '{s+=$1} END {print s+0}')
  bad=$(grep -oP '^\s*Tests\s+\K[0-9]+(?= failed)' "$log" | awk '{s+=$1} END {print s+0}')
  if ((rc != 0 && bad == 0)); then bad=1; fi
  count "$ok" "$bad" "page tests: $(grep -oP '^\s*(✗|×|FAIL)\s+\K.*' "$log" | head -5 | paste -sd';')"
  rm -f "$log"
fi

echo
if ((${#failures[@]})); then
  echo "failed:"
  printf '  %s\n' "${failures[@]}"
fi
echo "$passed passed, $failed failed, $skips skipped"
((failed == 0))
