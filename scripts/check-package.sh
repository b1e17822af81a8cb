#!/usr/bin/env bash
# Builds the Debian package and checks it as shipped: the desktop files and the AppStream metadata
# validate, lintian finds no error, its contents are those in tests/package/expected-files.txt, and both
# programs answer --version from the unpacked package without a display, with the version their manual
# pages show, and three files selected in a file manager reach the program. Installs first what is missing.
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

echo "== Tres archivos elegidos llegan al programa"
# The desktop entry and Dolphin's menu hand the whole selection over (%F), in every action.
# The desktop entry also has "Varios archivos".
for file in "$share/applications/$id.desktop" "$share/kio/servicemenus/$id.desktop"; do
    execs=$(grep '^Exec=' "$file")
    wanted=4
    [ "$file" = "$share/applications/$id.desktop" ] && wanted=5
    [ "$(printf '%s\n' "$execs" | wc -l)" -eq "$wanted" ] || fail "$file: se esperaban $wanted líneas Exec"
    if printf '%s\n' "$execs" | grep -v -q -E '^Exec=marbeto( --(generar|corroborar|consultar|varios))? %F$'; then
        fail "$file: una línea Exec no pasa todos los archivos (%F):"$'\n'"$execs"
    fi
done
# The desktop entry opens the digest lists, each a type that the package defines, with its globs.
mime_types=$(sed -n 's/^MimeType=//p' "$share/applications/$id.desktop" | tr ';' ' ')
for list_type in text/x-md5sum-list text/x-sha1sum-list text/x-sha224sum-list text/x-sha256sum-list \
    text/x-sha384sum-list text/x-sha512sum-list text/x-b2sum-list; do
    case " $mime_types " in *" $list_type "*) ;; *) fail "la entrada de escritorio no abre $list_type" ;; esac
    grep -q "<mime-type type=\"$list_type\">" "$share/mime/packages/$id.xml" || fail "falta el tipo $list_type"
done
[ "$(printf '%s\n' $mime_types | wc -l)" -eq 7 ] || fail "la entrada de escritorio debe abrir solo las listas de HASH"
for glob in '\*.md5' SHA256SUMS '\*.sha256' '\*.sha512sum' B2SUMS '\*.b2'; do
    grep -q "glob pattern=\"$glob\"" "$share/mime/packages/$id.xml" || fail "falta el patrón $glob"
done
grep -q 'X-KDE-MaxNumberOfUrls' "$share/kio/servicemenus/$id.desktop" && fail "el menú de Dolphin limita los archivos"
# Each Nautilus script, with three files selected, runs marbeto with the three of them: a stand-in
# named marbeto, first in PATH, writes what it was given.
stub=$work/stub
mkdir -p "$stub"
printf '#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done\n' >"$stub/marbeto"
chmod +x "$stub/marbeto"
selected="/tmp/uno.txt
/tmp/dos con blancos.txt
/tmp/-tres.txt
"
for action in generar corroborar consultar; do
    name="Marbeto - ${action^} Hash"
    got=$(cd /tmp && PATH="$stub:$PATH" NAUTILUS_SCRIPT_SELECTED_FILE_PATHS="$selected" \
        sh "$share/marbeto/nautilus-scripts/$name" uno.txt "dos con blancos.txt" -tres.txt)
    want=$(printf -- '--%s\n--\n%s' "$action" "$selected")
    [ "$got" = "$want" ] || fail "«$name» pasó:"$'\n'"$got"
    # Without the variable (a selection Nautilus names only relative to the folder on view), the
    # arguments go through.
    got=$(PATH="$stub:$PATH" sh "$share/marbeto/nautilus-scripts/$name" a b c)
    [ "$got" = "$(printf -- '--%s\n--\na\nb\nc' "$action")" ] || fail "«$name» sin la variable pasó:"$'\n'"$got"
    echo "$name: tres archivos"
done
# The Nautilus extension, loaded against a stand-in of python3-nautilus's module, offers the submenu
# and hands the three files over as file:// addresses.
python3 tests/package/check_nautilus_extension.py "$share/nautilus-python/extensions/marbeto_nautilus.py" \
    || fail "la extensión de Nautilus no pasa sus comprobaciones"
dpkg-deb -f "$deb" Suggests | grep -q 'python3-nautilus' || fail "el paquete no sugiere python3-nautilus"

# The program itself takes three files (and file:// addresses): it gets past its command line and
# only then asks for a display (status 1, not the usage error's 2).
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$work/root/usr/bin/marbeto" --generar /tmp/uno.txt \
    file:///tmp/dos%20con%20blancos.txt /tmp/-tres.txt 2>/dev/null || status=$?
[ "$status" -eq 1 ] || fail "marbeto con tres archivos terminó con estado $status"
echo "marbeto --generar con tres archivos: aceptados"

echo "Paquete comprobado: $deb"
