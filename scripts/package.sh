#!/usr/bin/env bash
# Builds the Debian package, marbeto_<version>_amd64.deb, into the project folder; installs first what
# is missing (dpkg-shlibdeps, from dpkg-dev, finds the libraries the programs need; CPack needs `file`).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh dpkg-dev file
dir=build-package
# CPack leaves earlier packages beside the new one; start without them so that exactly one is found.
rm -f "$dir"/marbeto_*.deb
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
bash scripts/build.sh "$dir" -DBUILD_TESTING=OFF
(cd "$dir" && cpack -G DEB)
debs=("$dir"/marbeto_*_amd64.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "No se encontró un único paquete en $dir: ${debs[*]}" >&2
    exit 1
fi
cp "${debs[0]}" .
echo "Paquete: $(basename "${debs[0]}")"
