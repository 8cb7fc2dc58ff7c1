#!/usr/bin/env bash
# Whole-process times of KINLEDGER's GEDCOM import and export of pres2020.ged
# beside Gramps' import and export of the same file, in the same run, and
# their ratio. Memory: the import's peak resident size beside the file's size.
#
#   bench/gedcom_bench.sh [BUILD_DIR [RUNS]]    (defaults: build, 10)
#
# Needs a built kinledger and Gramps (Debian package gramps); the file is
# tests/data/pres2020.ged.
set -euo pipefail

cd "$(dirname "$0")/.."
build_dir="${1:-build}"
runs="${2:-10}"
kinledger="$(cd "$build_dir" && pwd)/kinledger"
pres="$(pwd)/tests/data/pres2020.ged"
[ -e "$pres" ] || { echo "gedcom_bench: $pres is missing" >&2; exit 1; }
[ -x "$kinledger" ] || { echo "gedcom_bench: build kinledger first ($kinledger)" >&2; exit 1; }
command -v gramps >/dev/null 2>&1 || { echo "gedcom_bench: Gramps is not installed" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
now() { date +%s%N; }

# Ours: import into a new database, export it; RUNS times each.
import_ns=0
export_ns=0
for ((i = 0; i < runs; i++)); do
  start=$(now)
  "$kinledger" --import-gedcom "$pres" "$work/db$i" >/dev/null
  mid=$(now)
  "$kinledger" --export-gedcom "$work/db$i" "$work/out$i.ged" >/dev/null
  end=$(now)
  import_ns=$((import_ns + mid - start))
  export_ns=$((export_ns + end - mid))
done
import_ms=$((import_ns / runs / 1000000))
export_ms=$((export_ns / runs / 1000000))
ours_ns=$(((import_ns + export_ns) / runs))

# Gramps: import and export in one process, as its command line does them.
mkdir -p "$work/gramps"
start=$(now)
HOME="$work/gramps" GRAMPSHOME="$work/gramps" gramps -y -q -i "$pres" -e "$work/gramps.ged" >/dev/null 2>&1
end=$(now)
gramps_ns=$((end - start))

peak_kb=$( (/usr/bin/time -f %M "$kinledger" --import-gedcom "$pres" "$work/mem" >/dev/null) 2>&1 | tail -1)
file_kb=$(($(stat -c %s "$pres") / 1024))

echo "KINLEDGER import:  ${import_ms} ms (mean of $runs)"
echo "KINLEDGER export:  ${export_ms} ms (mean of $runs)"
echo "Gramps import and export: $((gramps_ns / 1000000)) ms"
echo "ratio (Gramps / KINLEDGER import + export): $((gramps_ns / ours_ns))"
echo "import peak memory: ${peak_kb} KB for a file of ${file_kb} KB"
