#!/usr/bin/env bash
# Builds the Debian package and checks it as shipped: the desktop files and the AppStream metadata
# validate, lintian finds no error, its contents are those in tests/package/expected-files.txt, and both
# programs answer --version from the unpacked package without a display, with the version their manual
# pages show. Installs first what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh desktop-file-utils appstream dpkg-dev file lintian
bash scripts/package.sh

fail() {
    echo "check-package: $*" >&2
    exit 1
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-package/CMakeCache.txt)
[[ $version =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] || fail "no se encontró la versión (project(VERSION) en CMakeLists.txt)"
# The programs and the manual pages show it with a two-digit minor and a four-digit patch (1.00.0002).
program_version=$(printf '%d.%02d.%04d' $((10#${BASH_REMATCH[1]})) $((10#${BASH_REMATCH[2]})) $((10#${BASH_REMATCH[3]})))
deb=marbeto_${version}_amd64.deb
[ -f "$deb" ] || fail "falta $deb"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
share=$work/root/usr/share
id=io.github.marbeto.Marbeto

echo "== desktop-file-validate"
# Warnings and hints count too: the tool prints nothing for a clean file.
report=$(desktop-file-validate "$share/applications/$id.desktop" "$share/kio/servicemenus/$id.desktop" 2>&1) \
    || fail "desktop-file-validate:"$'\n'"$report"
[ -z "$report" ] || fail "desktop-file-validate:"$'\n'"$report"
echo "correcto: applications/$id.desktop, kio/servicemenus/$id.desktop"

echo "== appstreamcli validate"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml"
grep -q "<release version=\"$version\"" "$share/metainfo/$id.metainfo.xml" \
    || fail "la metainformación no tiene una entrada <release> para la versión $version"

echo "== lintian"
# Errors fail the check; warnings are shown for whoever reads the log.
lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian encontró errores en $deb"
echo "lintian: sin errores"

echo "== Contenido del paquete"
dpkg-deb -c "$deb"
# Mode, owner and path of each entry; size and date change from build to build.
dpkg-deb -c "$deb" | sed -E 's/^([^ ]+) +([^ ]+) +[0-9]+ +[^ ]+ +[^ ]+ +/\1 \2 /' | LC_ALL=C sort -k3 >"$work/contents"
grep -v '^#' tests/package/expected-files.txt | LC_ALL=C sort -k3 >"$work/expected"
diff -u --label esperado --label paquete "$work/expected" "$work/contents" \
    || fail "el contenido difiere de tests/package/expected-files.txt"

echo "== --version y la versión de las páginas de manual, desde el paquete desplegado, sin pantalla"
for program in marbeto marbeto-cli; do
    answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/root/usr/bin/$program" --version) \
        || fail "$program --version terminó con error"
    [ "$answer" = "$program_version" ] || fail "$program --version dice «$answer», se esperaba «$program_version»"
    echo "$program --version: $answer"
    zcat "$share/man/man1/$program.1.gz" | grep -q "^\.TH .* \"Marbeto ${program_version//./\\.}\" " \
        || fail "la página de manual de $program no lleva la versión $program_version"
done

echo "Paquete comprobado: $deb"
