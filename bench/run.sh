#!/usr/bin/env bash
# Measures the digest against md5sum on the same files, both read from the page cache, best of 3 runs
# each, and prints a table. Builds first; installs nothing that scripts/setup.sh does not.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
bin=$PWD/build
runs=3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "Preparando archivos en $work ..."
head -c 1G /dev/urandom >"$work/grande.bin"
head -c 16M /dev/urandom >"$work/mediano.bin"
mkdir "$work/carpeta"
for i in $(seq -w 1 200); do head -c 8M /dev/urandom >"$work/carpeta/archivo$i.bin"; done
many=("$work"/carpeta/*.bin)
# One read of everything first, so that every run below reads from the page cache.
cat "$work/grande.bin" "$work/mediano.bin" "${many[@]}" >/dev/null

mib() { stat -c %s "$@" | awk '{ total += $1 } END { printf "%.0f", total / 1048576 }'; }

# Each run of a measure goes through record NAME SECONDS KIB, which keeps the least time and the most
# memory seen under NAME; the caller interleaves the sides so that both meet the same machine.
declare -A best_s peak_kib
# timed NAME CMD...: one run of CMD, its wall time and its peak memory from bench_time.
timed() {
    local name=$1; shift
    read -r s kib status < <("$bin/bench/bench_time" "$@")
    [ "$status" = 0 ] || { echo "falló: $*" >&2; exit 1; }
    record "$name" "$s" "$kib"
}
record() {
    local name=$1 s=$2 kib=$3
    if [ -z "${best_s[$name]:-}" ] || awk -v a="$s" -v b="${best_s[$name]}" 'BEGIN { exit !(a < b) }'; then
        best_s[$name]=$s
    fi
    if [ -z "${peak_kib[$name]:-}" ] || [ "$kib" -gt "${peak_kib[$name]}" ]; then peak_kib[$name]=$kib; fi
}
# The digest routine alone: its own time and its own peak memory.
routine() {
    local name=$1 file=$2 line
    line=$("$bin/bench/bench_digest" "$file")
    record "$name" "$(sed 's/.*seconds=\([^ ]*\).*/\1/' <<<"$line")" "$(sed 's/.*peak_kib=\([^ ]*\).*/\1/' <<<"$line")"
    digest_seen=$(sed 's/.*digest=\([^ ]*\).*/\1/' <<<"$line")
}

# The same digests on both sides, or the figures mean nothing.
expected=$(md5sum "$work/grande.bin" | cut -c1-32 | tr a-f A-F)
routine comprobación "$work/grande.bin"
[ "$digest_seen" = "$expected" ] || { echo "Hash_Archivo no coincide con md5sum" >&2; exit 1; }
diff <("$bin/marbeto-cli" consultar -j 2 "${many[@]}" | cut -c1-32) \
     <(md5sum "${many[@]}" | cut -c1-32 | tr a-f A-F) >/dev/null \
    || { echo "marbeto-cli no coincide con md5sum" >&2; exit 1; }

# Share of the processors that other work used over one second: it takes them from -j 2 first, so the
# figures are shown with it.
others_busy() {
    local a b
    a=$(head -1 /proc/stat); sleep 1; b=$(head -1 /proc/stat)
    awk -v a="$a" -v b="$b" 'BEGIN {
        n = split(a, x); split(b, y); total = 0
        for (i = 2; i <= n; i++) total += y[i] - x[i]
        idle = (y[5] - x[5]) + (y[6] - x[6])
        printf "%.0f", (total > 0 ? 100 * (total - idle) / total : 0) }'
}
busy_before=$(others_busy)
echo "Midiendo (mejor de $runs) ..."
for _ in $(seq $runs); do
    routine rutina_16m "$work/mediano.bin"
    routine rutina_1g "$work/grande.bin"
    timed md5_1g md5sum "$work/grande.bin"
    timed cli_1g "$bin/marbeto-cli" consultar "$work/grande.bin"
    timed md5_many md5sum "${many[@]}"
    timed cli_many "$bin/marbeto-cli" consultar -j 2 "${many[@]}"
done

big=$(mib "$work/grande.bin")
all=$(mib "${many[@]}")
rate() { awk -v m="$1" -v s="$2" 'BEGIN { printf "%.0f", m / s }'; }
mem() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b / a }'; }
row() { # name, our key, md5sum key, MiB, target
    printf '%-44s %10s %10s %7s %9s %9s %9s\n' "$1" "$(rate "$4" "${best_s[$2]}")" "$(rate "$4" "${best_s[$3]}")" \
        "$(ratio "${best_s[$2]}" "${best_s[$3]}")" "$5" "$(mem "${peak_kib[$2]}")" "$(mem "${peak_kib[$3]}")"
}
echo
# Two columns' titles hold a two-byte letter; printf pads by bytes.
printf '%-44s %10s %10s %8s %9s %10s %9s\n' "prueba" "MiB/s" "md5sum" "razón" "objetivo" "MiB máx" "md5sum"
row "Hash_Archivo, 1 GiB" rutina_1g md5_1g "$big" "-"
row "marbeto-cli consultar, 1 GiB" cli_1g md5_1g "$big" ">= 0.95"
row "marbeto-cli consultar -j 2, 200 x 8 MiB" cli_many md5_many "$all" ">= 1.70"
echo
echo "Memoria máxima de Hash_Archivo: $(mem "${peak_kib[rutina_16m]}") MiB con 16 MiB," \
     "$(mem "${peak_kib[rutina_1g]}") MiB con 1 GiB."
busy_after=$(others_busy)
echo "Procesadores: $(nproc); otros procesos usaban el $busy_before % de ellos al empezar y el $busy_after % al terminar."
if [ "$busy_before" -gt 20 ] || [ "$busy_after" -gt 20 ]; then
    echo "Aviso: la máquina estaba ocupada con otro trabajo; las cifras, sobre todo la de -j 2, valen poco."
fi
