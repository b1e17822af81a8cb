#!/usr/bin/env bash
# Includes run one way: app -> windows (shell -> screens and many -> util -> platform) -> core, and cli -> core.
# Prints every include that climbs a layer (or crosses to a neighbour it must not know) and fails.
set -euo pipefail
src=${1:-$(dirname "$0")/../../src}
cd "$src"

# The layer a source file lives in.
layer_of_file() {
    case $1 in
        core/*) echo core ;;
        windows/platform/*) echo windows-platform ;;
        windows/util/*) echo windows-util ;;
        windows/screens/*) echo screens ;;
        windows/many/*) echo many ;;
        windows/shell/*) echo shell ;;
        app/*) echo app ;;
        cli/*) echo cli ;;
        *) echo unknown ;;
    esac
}

# The layer an include names, found the way the compiler finds it for that layer.
layer_of_include() {
    local from=$1 inc=$2
    if [ -e "core/$inc" ]; then echo core; return; fi
    # Headers that CMake makes from a template in the core (Version.h) are the core's.
    if [ -e "core/$inc.in" ]; then echo core; return; fi
    case $inc in
        digest/multibuffer/*) [ -e "core/$inc" ] && { echo core; return; } ;;
    esac
    if [ -e "windows/$inc" ]; then layer_of_file "windows/$inc"; return; fi
    if [ -e "$inc" ]; then layer_of_file "$inc"; return; fi
    # Includes beside the file itself (the engine's own headers).
    if [ -e "$(dirname "$from")/$inc" ]; then layer_of_file "$(dirname "$from")/$inc"; return; fi
    echo unknown
}

allowed() {
    local from=$1 to=$2
    case $from in
        core) [[ $to == core ]] ;;
        windows-platform) [[ $to =~ ^(core|windows-platform)$ ]] ;;
        windows-util) [[ $to =~ ^(core|windows-platform|windows-util)$ ]] ;;
        screens) [[ $to =~ ^(core|windows-platform|windows-util|screens)$ ]] ;;
        many) [[ $to =~ ^(core|windows-platform|windows-util|many)$ ]] ;;
        shell) [[ $to =~ ^(core|windows-platform|windows-util|screens|many|shell)$ ]] ;;
        app) [[ $to =~ ^(core|windows-platform|windows-util|screens|many|shell|app)$ ]] ;;
        cli) [[ $to =~ ^(core|cli)$ ]] ;;
        *) false ;;
    esac
}

bad=0
checked=0
while IFS= read -r file; do
    from=$(layer_of_file "$file")
    while IFS= read -r inc; do
        to=$(layer_of_include "$file" "$inc")
        checked=$((checked + 1))
        if ! allowed "$from" "$to"; then
            echo "$file ($from) incluye $inc ($to)"
            bad=1
        fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find core windows app cli -name '*.h' -o -name '*.cpp' | sort)
echo "$checked inclusiones revisadas"
exit $bad
