#!/usr/bin/env bash
# The man page and the bash completion list every command and option that
# `korvel help` lists, and the completion offers them where they belong.
# Arguments: the korvel program, the man page, the completion file.
set -euo pipefail
korvel=$1 manpage=$2 completion=$3
status=0
fail() { echo "FAIL: $*"; status=1; }

help=$("$korvel" help)
man=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$manpage")
commands=$(sed -n 's/^  \([a-z]\+\) .*/\1/p' <<<"$help")
options=$(grep -o -- '\(^\|[ ,[(|]\)--\?[A-Za-z][A-Za-z0-9-]*' <<<"$help" | sed 's/^[ ,[(|]//' | sort -u)
[ -n "$commands" ] && [ -n "$options" ] || fail "no commands or options found in the help"
for word in $commands $options; do
  grep -q -- "$word" <<<"$man" || fail "the man page lacks $word"
  grep -q -- "$word" "$completion" || fail "the completion lacks $word"
done

# A macro's quoted arguments pair up: an odd quote shows in the page.
while IFS= read -r line; do
  quotes=${line//[^\"]/}
  (( ${#quotes} % 2 == 0 )) || fail "the man page's quotes do not pair up: $line"
done < <(grep '^\.' "$manpage" | grep -v '^\.\\"')

# What the completion offers after the words before the cursor.
offers() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _korvel; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$completion" "$@"
}
expect() {  # expect WORD words...
  local want=$1; shift
  offers "$@" | grep -qx -- "$want" || fail "completing '$*' does not offer $want"
}
expect build korvel bu
expect --output= korvel build --out
expect --trace=lines korvel run --trace
expect lines korvel run --trace=l
expect never korvel check --color=n
expect --dot korvel tree --d
expect fmt korvel help f
expect --stdio korvel lsp --s
if offers korvel check --na | grep -qx -- --native; then fail "check is offered --native"; fi
exit $status
