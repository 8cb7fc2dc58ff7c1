#!/usr/bin/env bash
# Whole-process times of KINLEDGER's GEDCOM import and export beside Gramps'
# import and export of the same files, in the same run, and their ratio, for
# pres2020.ged and a generated file of about 5,000 people with notes,
# sources and long names. Also: the import's peak memory beside the file's
# size, the CPU time of import + export beside plainly reading the file and
# writing the records' bytes, and a note of 8 MB beside one of 1 MB.
#
#   bench/gedcom_bench.sh [BUILD_DIR [RUNS]]    (defaults: build, 10)
#
# Needs a built kinledger, GNU time (/usr/bin/time) and Gramps (Debian
# package gramps); the real file is tests/data/pres2020.ged.
set -euo pipefail

cd "$(dirname "$0")/.."
build_dir="${1:-build}"
runs="${2:-10}"
kinledger="$(cd "$build_dir" && pwd)/kinledger"
pres="$(pwd)/tests/data/pres2020.ged"
[ -e "$pres" ] || { echo "gedcom_bench: $pres is missing" >&2; exit 1; }
[ -x "$kinledger" ] || { echo "gedcom_bench: build kinledger first ($kinledger)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "gedcom_bench: GNU time is not installed (Debian package time)" >&2; exit 1; }
command -v gramps >/dev/null 2>&1 || { echo "gedcom_bench: Gramps is not installed" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
now() { date +%s%N; }
# CPU seconds (user + system) of a command, from GNU time.
cpu() { /usr/bin/time -f "%U %S" -o "$work/cpu" "$@" >/dev/null 2>&1; awk '{ print $1 + $2 }' "$work/cpu"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf (b > 0 ? "%.1f" : "-"), a / b }'; }

# About 5,000 people in 1,700 families over generations: long given names
# and places, notes of several lines, sources cited by every event.
big="$work/generated.ged"
awk 'BEGIN {
  srand(20261225);
  split("Alexander Bartholomew Catherine Dorothea Elisabeth Frederick Gwendolyn Hieronymus Isabella Johannes Katharina Leopold Margaretha Nathaniel Ottilie", given, " ");
  split("Abernathy Brandenburg Castellanos Drummond Featherstonehaugh Gutierrez Hohenzollern Ivanovich Jorgensen Kowalczyk Lindqvist Montgomery", surname, " ");
  split("Saint-Jean-sur-Richelieu, Quebec, Canada|Stuttgart, Wuerttemberg, Germany|Salt Lake City, Salt Lake, Utah, USA|Lancaster, Lancashire, England|Trondheim, Soer-Troendelag, Norway", place, "|");
  print "0 HEAD\n1 SOUR BENCH\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8";
  for (s = 1; s <= 200; s++) printf "0 @S%d@ SOUR\n1 TITL Parish register of the parish number %d\n1 AUTH The parish clerk\n", s, s;
  people = 5000; families = 1700;
  for (i = 1; i <= people; i++) {
    g = given[int(rand() * 15) + 1] " " given[int(rand() * 15) + 1];
    if (i % 3 == 0) g = g " " given[int(rand() * 15) + 1];
    printf "0 @I%d@ INDI\n1 NAME %s /%s/\n1 SEX %s\n", i, g, surname[int(rand() * 12) + 1], i % 2 ? "M" : "F";
    printf "1 BIRT\n2 DATE %d %s %d\n2 PLAC %s\n2 SOUR @S%d@\n3 PAGE folio %d\n", int(rand() * 28) + 1,
           substr("JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC", int(rand() * 12) * 3 + 1, 3), 1700 + int(i / 20),
           place[int(rand() * 5) + 1], int(rand() * 200) + 1, i;
    if (i % 2) printf "1 DEAT\n2 DATE ABT %d\n2 PLAC %s\n", 1760 + int(i / 20), place[int(rand() * 5) + 1];
    printf "1 NOTE Notes of the person number %d, written out at some length so that they wrap", i;
    for (k = 0; k < i % 8; k++) printf "\n2 CONT and go on for another line, number %d, of what the family remembers of them", k;
    printf "\n";
    f = int((i - 1) / 3) + 1;
    if (f <= families) printf "1 FAMC @F%d@\n", f;
    if (i > 3 * families && i - 3 * families <= 2 * families) printf "1 FAMS @F%d@\n", int((i - 3 * families + 1) / 2);
  }
  for (f = 1; f <= families; f++) {
    printf "0 @F%d@ FAM\n", f;
    h = 3 * families + 2 * f - 1;
    if (h <= people) printf "1 HUSB @I%d@\n", h;
    if (h + 1 <= people) printf "1 WIFE @I%d@\n", h + 1;
    for (c = 3 * f - 2; c <= 3 * f; c++) printf "1 CHIL @I%d@\n", c;
    printf "1 MARR\n2 DATE %d\n2 PLAC %s\n", 1690 + int(f / 7), place[int(rand() * 5) + 1];
  }
  print "0 TRLR";
}' >"$big"

# One file: ours (RUNS times each way) beside Gramps (once), then CPU and memory.
bench_file() {
  local label="$1" ged="$2"
  local import_ns=0 export_ns=0 i start mid end
  for ((i = 0; i < runs; i++)); do
    start=$(now)
    "$kinledger" --import-gedcom "$ged" "$work/db-$label-$i" >/dev/null
    mid=$(now)
    "$kinledger" --export-gedcom "$work/db-$label-$i" "$work/out-$label-$i.ged" >/dev/null
    end=$(now)
    import_ns=$((import_ns + mid - start))
    export_ns=$((export_ns + end - mid))
  done
  local ours_ns=$(((import_ns + export_ns) / runs))

  # Gramps: import and export in one process, as its command line does them.
  mkdir -p "$work/gramps-$label"
  start=$(now)
  HOME="$work/gramps-$label" GRAMPSHOME="$work/gramps-$label" gramps -y -q -i "$ged" -e "$work/gramps-$label.ged" >/dev/null 2>&1
  end=$(now)
  local gramps_ns=$((end - start))

  # CPU over RUNS rounds: our two processes beside reading the file and
  # writing its bytes, and reading the records and writing the export's
  # bytes, with cat.
  local ours_cpu base_cpu
  ours_cpu=$(cpu sh -c "for i in \$(seq $runs); do '$kinledger' --import-gedcom '$ged' '$work/cpu-$label-'\$i >/dev/null &&
                        '$kinledger' --export-gedcom '$work/cpu-$label-'\$i '$work/cpu-$label.ged' >/dev/null; done")
  base_cpu=$(cpu sh -c "for i in \$(seq $runs); do cat '$ged' >'$work/copy.ged'; cat '$work/cpu-$label-1'/*.dat >'$work/copy.dat';
                        cat '$work/cpu-$label.ged' >'$work/copy2.ged'; done")

  # Memory: the import's peak beside that of a process that does nothing
  # (the libraries the program links), and the file's size.
  local peak_kb idle_kb file_kb
  peak_kb=$( (/usr/bin/time -f %M "$kinledger" --import-gedcom "$ged" "$work/mem-$label" >/dev/null) 2>&1 | tail -1)
  idle_kb=$( (/usr/bin/time -f %M "$kinledger" --version >/dev/null) 2>&1 | tail -1)
  file_kb=$(($(stat -c %s "$ged") / 1024))

  echo "== $label ($file_kb KB, $(grep -c '^0 @I' "$ged") individuals)"
  echo "KINLEDGER import:  $((import_ns / runs / 1000000)) ms (mean of $runs)"
  echo "KINLEDGER export:  $((export_ns / runs / 1000000)) ms (mean of $runs)"
  echo "Gramps import and export: $((gramps_ns / 1000000)) ms"
  echo "ratio (Gramps / KINLEDGER import + export): $((gramps_ns / ours_ns))"
  echo "CPU of $runs imports + exports: ${ours_cpu} s; of reading and writing their bytes: ${base_cpu} s; ratio $(ratio "$ours_cpu" "$base_cpu")"
  echo "import peak memory: ${peak_kb} KB, ${idle_kb} KB of it the idle program; $(ratio $((peak_kb - idle_kb)) "$file_kb") times the file"
}

bench_file pres2020 "$pres"
bench_file generated "$big"

# A single note of 1 MB and of 8 MB: the import's time should grow with it
# in proportion (about 8 times), not with its square.
note_file() {
  awk -v mb="$1" 'BEGIN {
    print "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Long /Note/";
    printf "1 NOTE";
    for (n = 0; n < mb * 1048576 / 8; n++) printf " a word.";
    print "\n0 TRLR";
  }' >"$2"
}
note_file 1 "$work/note1.ged"
note_file 8 "$work/note8.ged"
note_ns() {
  local total=0 i start end
  for ((i = 0; i < 3; i++)); do
    start=$(now)
    "$kinledger" --import-gedcom "$1" "$work/note-$2-$i" >/dev/null
    end=$(now)
    total=$((total + end - start))
  done
  echo $((total / 3))
}
one=$(note_ns "$work/note1.ged" 1)
eight=$(note_ns "$work/note8.ged" 8)
echo "== a note of 1 MB and of 8 MB"
echo "import: $((one / 1000000)) ms and $((eight / 1000000)) ms; ratio $(ratio "$eight" "$one") (8 is linear)"
