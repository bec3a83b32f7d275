#!/usr/bin/env bash
# The bash completion offers the subcommands, each one's own options and the values of
# --format, and files of the kind each place takes.
set -u
source "$1"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" && touch a.csv b.txt c.dat
status=0
expect() {  # expect "WORDS..." "COMPLETIONS (sorted, space separated)"
    read -r -a COMP_WORDS <<<"$1"
    [[ $1 == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _quillon_cli
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
    if [[ $got != "$2" ]]; then
        echo "\"$1\": got \"$got\", expected \"$2\""
        status=1
    fi
}
expect "quillon-cli " "--help --version check new preview recover set show"
expect "quillon-cli ch" "check"
expect "quillon-cli check --" "--format --help --quiet"
expect "quillon-cli preview --b" "--by-number"
expect "quillon-cli new --m" "--marks-from --memo"
expect "quillon-cli show --format " "json text tsv"
expect "quillon-cli check --format " "json text"
expect "quillon-cli show x.txt --marks " "symbols tc"
expect "quillon-cli new " "a.csv"
expect "quillon-cli set " "b.txt"
expect "quillon-cli check b.txt " "a.csv b.txt"
expect "quillon-cli recover --" "--discard --help --restore"
expect "quillon-cli recover " "b.txt"
exit $status
