#!/usr/bin/env bash
# Every option and command that PROGRAM --ayuda lists must appear in its manual page, so that the
# two cannot drift apart:  check_manual_options.sh PROGRAM MANUAL_PAGE
set -euo pipefail
program=$1
manual=$2

help=$("$program" --ayuda)
# The manual's source with roff's escaped hyphens and font changes undone: "\-\-cambiar" is "--cambiar".
text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$manual")

# Option lines start with two blanks and "-"; the option column ends at the next run of blanks.
options=$(printf '%s\n' "$help" | sed -n 's/^  \(-[^ ]*\(, -[^ ]*\)*\( [^ -][^ ]*\)\?\)  .*/\1/p' \
    | grep -oE '(^|[ ,])-[-A-Za-z0-9]*' | tr -d ' ,')
# Command lines: two blanks, a lower-case word, then the description after a run of blanks.
commands=$(printf '%s\n' "$help" | sed -n 's/^  \([a-z][a-z]*\)  .*/\1/p')

[ -n "$options" ] || { echo "no se encontró ninguna opción en la ayuda de $program" >&2; exit 1; }

missing=()
for word in $options $commands; do
    # A whole word: "-r" inside "--recursivo" does not count.
    pattern="(^|[^-A-Za-z0-9_])$(printf '%s' "$word" | sed 's/[.[\*^$]/\\&/g')([^-A-Za-z0-9_]|\$)"
    # From a here-string: grep -q stops at the first match, and a writer into a pipe would then die of
    # SIGPIPE, which pipefail counts as a failure.
    grep -qE -- "$pattern" <<<"$text" || missing+=("$word")
done

echo "$(basename "$program") --ayuda:" $options $commands
if [ ${#missing[@]} -gt 0 ]; then
    echo "faltan en $(basename "$manual"): ${missing[*]}" >&2
    exit 1
fi
echo "todas están en $(basename "$manual")"
