#!/usr/bin/env bash
# Installs what is missing, builds, and starts Marbeto.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Marbeto necesita un escritorio gráfico: no hay pantalla (DISPLAY o WAYLAND_DISPLAY) en esta sesión." >&2
    echo "El programa quedó compilado en build/marbeto; ejecútelo desde una sesión gráfica." >&2
    exit 1
fi
exec build/marbeto
