#!/usr/bin/env bash
# Measures marbeto-cli (and the many-files window's reading service) against md5sum on the same files,
# both read from the page cache: the two sides alternate within each round, best of 3 each, with each
# side's peak memory. Then the same with the benchmark's own files dropped from the page cache before
# each run (never the whole machine's cache), alternating and best of 3 again. md5sum gets its names as
# a user would give them for a folder: `find FOLDER -type f -print0 | xargs -0 md5sum`. Builds first
# (two jobs at most); installs nothing that scripts/setup.sh does not.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The bench programs are outside the default build: only this script asks for them.
cmake --build build -j 2 --target marbeto-cli bench_digest bench_time bench_md5mb bench_uncache bench_starts bench_many >/dev/null
bin=$PWD/build
cli=$bin/marbeto-cli
runs=3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "Preparando archivos en $work ..."
head -c 1G /dev/urandom >"$work/grande.bin"
head -c 16M /dev/urandom >"$work/mediano.bin"
mkdir "$work/carpeta" "$work/pequenos" "$work/diminutos" "$work/muchisimos"
for i in $(seq -w 1 200); do head -c 8M /dev/urandom >"$work/carpeta/archivo$i.bin"; done
# 20,000 files of 16 KiB, named short so that one command line holds them all.
(cd "$work/pequenos" && head -c $((20000 * 16384)) /dev/urandom | split -b 16384 -a 5 -d - p)
# 50,000 files of 100 bytes, and 150,000 of 10 bytes for the memory of a long walk.
(cd "$work/diminutos" && head -c $((50000 * 100)) /dev/urandom | split -b 100 -a 5 -d - d)
(cd "$work/muchisimos" && head -c $((150000 * 10)) /dev/urandom | split -b 10 -a 6 -d - m)
printf 'uno\n' >"$work/uno.txt"
many=("$work"/carpeta/*.bin)
small=($(cd "$work/pequenos" && ls))
tiny=($(cd "$work/diminutos" && ls))
warm() {
    cat "$work/grande.bin" "$work/mediano.bin" "${many[@]}" >/dev/null
    (cd "$work/pequenos" && cat "${small[@]}" >/dev/null)
    (cd "$work/diminutos" && cat "${tiny[@]}" >/dev/null)
}
# md5sum over a folder's files, named as a user names them: found, then handed on in as many calls as
# the command line's length asks for.
find_md5=(sh -c 'find "$0" -type f -print0 | xargs -0 md5sum')
# Drops the pages of the files named, and only theirs.
uncache() { "$bin/bench/bench_uncache" "$@"; }
uncache_in() { local folder=$1; shift; (cd "$folder" && uncache "$@"); }

mib() { stat -c %s "$@" | awk '{ total += $1 } END { printf "%.0f", total / 1048576 }'; }

# Each run of a measure goes through record NAME SECONDS KIB, which keeps the least time and the most
# memory seen under NAME; the caller interleaves the sides so that both meet the same machine.
declare -A best_s peak_kib
# timed NAME FOLDER CMD...: one run of CMD in FOLDER, its wall time and its peak memory from bench_time.
timed() {
    local name=$1 folder=$2; shift 2
    read -r s kib status < <(cd "$folder" && "$bin/bench/bench_time" "$@")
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
# The digest routine of the windows alone: its own time and its own peak memory.
routine() {
    local name=$1 file=$2 line
    line=$("$bin/bench/bench_digest" "$file")
    record "$name" "$(sed 's/.*seconds=\([^ ]*\).*/\1/' <<<"$line")" "$(sed 's/.*peak_kib=\([^ ]*\).*/\1/' <<<"$line")"
    digest_seen=$(sed 's/.*digest=\([^ ]*\).*/\1/' <<<"$line")
}

# The same digests on both sides, or the figures mean nothing.
same() { diff <("$@" | cut -c1-32) <(md5sum "${@:5}" | cut -c1-32 | tr a-f A-F) >/dev/null; }
expected=$(md5sum "$work/grande.bin" | cut -c1-32 | tr a-f A-F)
routine comprobación "$work/grande.bin"
[ "$digest_seen" = "$expected" ] || { echo "Hash_Archivo no coincide con md5sum" >&2; exit 1; }
same "$cli" consultar -j 2 -- "$work/grande.bin" || { echo "marbeto-cli no coincide con md5sum (1 GiB)" >&2; exit 1; }
same "$cli" consultar -j 2 -- "${many[@]}" || { echo "marbeto-cli no coincide con md5sum (200 x 8 MiB)" >&2; exit 1; }
# The many-files window's service, with the window's two processors' worth of threads.
window=("$bin/bench/bench_many" 2)
diff <("${window[@]}" "${many[@]}" | cut -c1-32) <(md5sum "${many[@]}" | cut -c1-32 | tr a-f A-F) >/dev/null \
    || { echo "la ventana Varios archivos no coincide con md5sum (200 x 8 MiB)" >&2; exit 1; }
(cd "$work/pequenos" && same "$cli" consultar -j 2 -- "${small[@]}") \
    || { echo "marbeto-cli no coincide con md5sum (20.000 x 16 KiB)" >&2; exit 1; }
(cd "$work/diminutos" && same "$cli" consultar -j 2 -- "${tiny[@]}") \
    || { echo "marbeto-cli no coincide con md5sum (50.000 x 100 bytes)" >&2; exit 1; }
# Each other algorithm gives its tool's digests: one mid-sized file each, and SHA-256 on the 200 files.
declare -A tools=([sha1]=sha1sum [sha224]=sha224sum [sha256]=sha256sum [sha384]=sha384sum [sha512]=sha512sum [blake2b]=b2sum)
for algorithm in "${!tools[@]}"; do
    diff <("$cli" consultar -a "$algorithm" --minusculas "$work/mediano.bin") <("${tools[$algorithm]}" "$work/mediano.bin") \
        >/dev/null || { echo "marbeto-cli -a $algorithm no coincide con ${tools[$algorithm]}" >&2; exit 1; }
done
diff <("$cli" consultar -j 2 -a sha256 --minusculas -- "${many[@]}") <(sha256sum "${many[@]}") >/dev/null \
    || { echo "marbeto-cli -a sha256 no coincide con sha256sum (200 x 8 MiB)" >&2; exit 1; }
# The walk of -r gives the same files in the same order as the sorted list given to md5sum.
diff <(cd "$work" && "$cli" consultar -j 2 -r pequenos | cut -c1-32) \
    <(cd "$work" && md5sum "${small[@]/#/pequenos/}" | cut -c1-32 | tr a-f A-F) >/dev/null \
    || { echo "marbeto-cli -r no coincide con md5sum (20.000 x 16 KiB)" >&2; exit 1; }
# starts NAME TIMES CMD...: the wall time of TIMES starts of CMD, one after the other.
starts() { local name=$1 times=$2; shift 2; record "$name" "$("$bin/bench/bench_starts" "$times" "$@")" 0; }

# Share of the processors that other work used over one second: it takes them from -j 2 first, so the
# figures are shown with it, and with the load averages.
others_busy() {
    local a b
    a=$(head -1 /proc/stat); sleep 1; b=$(head -1 /proc/stat)
    awk -v a="$a" -v b="$b" 'BEGIN {
        n = split(a, x); split(b, y); total = 0
        for (i = 2; i <= n; i++) total += y[i] - x[i]
        idle = (y[5] - x[5]) + (y[6] - x[6])
        printf "%.0f", (total > 0 ? 100 * (total - idle) / total : 0) }'
}
load() { cut -d' ' -f1-3 /proc/loadavg; }
busy_before=$(others_busy)
load_before=$(load)
warm
echo "Midiendo con la caché de páginas llena (mejor de $runs) ..."
for _ in $(seq $runs); do
    routine rutina_16m "$work/mediano.bin"
    routine rutina_1g "$work/grande.bin"
    timed md5_1g "$work" md5sum grande.bin
    timed cli_1g "$work" "$cli" consultar grande.bin
    timed md5_many "$work" "${find_md5[@]}" carpeta
    timed cli_many "$work" "$cli" consultar -j 2 "${many[@]}"
    timed window_many "$work" "${window[@]}" "${many[@]}"
    timed md5_small "$work" "${find_md5[@]}" pequenos
    timed cli_small "$work/pequenos" "$cli" consultar -j 2 "${small[@]}"
    timed cli_small_r "$work" "$cli" consultar -j 2 -r pequenos
    timed md5_tiny "$work" "${find_md5[@]}" diminutos
    timed cli_tiny_r "$work" "$cli" consultar -j 2 -r diminutos
    # Other digests: against their coreutils tool, and one file against OpenSSL's own (b2sum for BLAKE2b).
    timed sha256sum_1g "$work" sha256sum grande.bin
    timed sha256sum_many "$work" sha256sum "${many[@]}"
    timed cli_sha256_many "$work" "$cli" consultar -j 2 -a sha256 "${many[@]}"
    for algorithm in sha1 sha224 sha256 sha384 sha512; do
        timed "openssl_$algorithm" "$work" openssl dgst "-$algorithm" grande.bin
        timed "cli_$algorithm" "$work" "$cli" consultar -a "$algorithm" grande.bin
    done
    timed b2sum_1g "$work" b2sum grande.bin
    timed cli_blake2b "$work" "$cli" consultar -a blake2b grande.bin
    starts md5_one 300 md5sum "$work/uno.txt"
    starts cli_one 300 "$cli" consultar "$work/uno.txt"
done
timed cli_walk_150k "$work" "$cli" consultar -j 2 -r muchisimos
busy_after=$(others_busy)
load_after=$(load)

# Cold: the sides take turns, each run with its files' pages dropped just before; best of 3 each.
echo "Midiendo con las páginas de los archivos de la prueba fuera de la caché (mejor de $runs) ..."
for _ in $(seq $runs); do
    for side in md5 cli; do
        uncache "${many[@]}"
        if [ $side = md5 ]; then timed frio_md5_many "$work" "${find_md5[@]}" carpeta
        else timed frio_cli_many "$work" "$cli" consultar -j 2 "${many[@]}"; fi
        uncache_in "$work/pequenos" "${small[@]}"
        if [ $side = md5 ]; then timed frio_md5_small "$work" "${find_md5[@]}" pequenos
        else timed frio_cli_small "$work" "$cli" consultar -j 2 -r pequenos; fi
        uncache "$work/grande.bin"
        if [ $side = md5 ]; then timed frio_md5_1g "$work" md5sum grande.bin
        else timed frio_cli_1g "$work" "$cli" consultar grande.bin; fi
    done
done
cold=yes

big=$(mib "$work/grande.bin")
all=$(mib "${many[@]}")
smallmib=$( (cd "$work/pequenos" && mib "${small[@]}") )
tinymib=$(awk 'BEGIN { printf "%.2f", 50000 * 100 / 1048576 }')
rate() { awk -v m="$1" -v s="$2" 'BEGIN { printf "%.0f", m / s }'; }
mem() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b / a }'; }
row() { # name, our key, md5sum key, MiB, target
    printf '%-46s %10s %10s %7s %9s %9s %9s\n' "$1" "$(rate "$4" "${best_s[$2]}")" "$(rate "$4" "${best_s[$3]}")" \
        "$(ratio "${best_s[$2]}" "${best_s[$3]}")" "$5" "$(mem "${peak_kib[$2]}")" "$(mem "${peak_kib[$3]}")"
}
echo
kernel=escalar
grep -qw avx2 /proc/cpuinfo && kernel=avx2
grep -qw avx512bw /proc/cpuinfo && grep -qw avx512vl /proc/cpuinfo && kernel=avx512
echo "Núcleo MD5 de varios archivos a la vez: $kernel; procesadores: $(nproc)."
# Two columns' titles hold a two-byte letter; printf pads by bytes.
printf '%-46s %10s %10s %8s %9s %10s %9s\n' "prueba (caché llena)" "MiB/s" "md5sum" "razón" "objetivo" "MiB máx" "md5sum"
row "Hash_Archivo, 1 GiB" rutina_1g md5_1g "$big" "-"
row "marbeto-cli consultar, 1 GiB" cli_1g md5_1g "$big" ">= 1.00"
row "marbeto-cli consultar -j 2, 200 x 8 MiB" cli_many md5_many "$all" ">= 12.00"
row "ventana Varios archivos, 200 x 8 MiB" window_many md5_many "$all" ">= 8.00"
row "marbeto-cli consultar -j 2, 20000 x 16 KiB" cli_small md5_small "$smallmib" ">= 3.00"
row "marbeto-cli consultar -j 2 -r, 20000 x 16 KiB" cli_small_r md5_small "$smallmib" ">= 5.00"
row "marbeto-cli consultar -j 2 -r, 50000 x 100 B" cli_tiny_r md5_tiny "$tinymib" ">= 1.50"
printf '%-46s %10s %10s %8s %9s %10s %9s\n' "otros HASH (caché llena)" "MiB/s" "referencia" "razón" "objetivo" "MiB máx" "ref."
row "consultar -a sha256, 1 GiB; sha256sum" cli_sha256 sha256sum_1g "$big" ">= 3.00"
row "consultar -j 2 -a sha256, 200 x 8 MiB; sha256sum" cli_sha256_many sha256sum_many "$all" ">= 5.00"
for algorithm in sha1 sha224 sha256 sha384 sha512; do
    row "consultar -a $algorithm, 1 GiB; openssl dgst" "cli_$algorithm" "openssl_$algorithm" "$big" ">= 0.90"
done
row "consultar -a blake2b, 1 GiB; b2sum" cli_blake2b b2sum_1g "$big" ">= 0.90"
if [ $cold = yes ]; then
    printf '%-46s %10s %10s %8s %9s %10s %9s\n' "prueba (caché vacía)" "MiB/s" "md5sum" "razón" "" "MiB máx" "md5sum"
    row "marbeto-cli consultar, 1 GiB" frio_cli_1g frio_md5_1g "$big" ""
    row "marbeto-cli consultar -j 2, 200 x 8 MiB" frio_cli_many frio_md5_many "$all" ""
    row "marbeto-cli consultar -j 2 -r, 20000 x 16 KiB" frio_cli_small frio_md5_small "$smallmib" ">= 3.00"
else
    echo "Sin medida con la caché vacía: este sistema no permite escribir en /proc/sys/vm/drop_caches."
fi
echo
printf 'Un archivo de 4 bytes, 300 arranques: marbeto-cli %.3f s, md5sum %.3f s: %.2f veces el tiempo de md5sum (objetivo: <= 2,5).\n' \
    "${best_s[cli_one]}" "${best_s[md5_one]}" "$(awk -v a="${best_s[cli_one]}" -v b="${best_s[md5_one]}" 'BEGIN { print a / b }')"
echo "Memoria máxima de marbeto-cli -j 2 -r con 150.000 archivos (objetivo: <= 16 MB): $(awk -v k="${peak_kib[cli_walk_150k]}" 'BEGIN { printf "%.1f", k * 1024 / 1000000 }') MB."
echo "Memoria máxima de marbeto-cli -j 2 (objetivo: <= 64 MiB): $(mem "${peak_kib[cli_many]}") MiB con 200 archivos," \
     "$(mem "${peak_kib[cli_small]}") MiB con 20.000."
echo "Memoria máxima de Hash_Archivo: $(mem "${peak_kib[rutina_16m]}") MiB con 16 MiB," \
     "$(mem "${peak_kib[rutina_1g]}") MiB con 1 GiB."
echo "Carga media (1, 5, 15 min): $load_before al empezar, $load_after al terminar."
echo "Otros procesos usaban el $busy_before % de los procesadores al empezar y el $busy_after % al terminar."
if [ "$busy_before" -gt 20 ] || [ "$busy_after" -gt 20 ]; then
    echo "Aviso: la máquina estaba ocupada con otro trabajo; las cifras, sobre todo las de -j 2, valen poco."
fi
