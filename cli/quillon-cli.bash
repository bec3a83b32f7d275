# bash completion for quillon-cli: subcommands, each one's options and their values, and
# file names of the kind each place takes (*.csv data files, *.txt configuration files).
# Files ending in each of the given extensions (any case), and folders to go into.
_quillon_cli_files() {
    local cur=$1 extension
    shift
    compopt -o filenames 2>/dev/null
    for extension in "$@"; do
        COMPREPLY+=($(compgen -f -X "!*.$extension" -- "$cur"))
    done
    COMPREPLY+=($(compgen -d -- "$cur"))
}

_quillon_cli() {
    local cur prev sub i
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    sub=
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        new | set | show | check | preview | recover) sub=${COMP_WORDS[i]}; break ;;
        esac
    done
    if [[ -z $sub ]]; then
        COMPREPLY=($(compgen -W 'new set show check preview recover --help --version' -- "$cur"))
        return
    fi
    case $prev in
    -o | --output | --marks-from)
        _quillon_cli_files "$cur" '[tT][xX][tT]'
        return ;;
    --format)
        case $sub in
        check | new) COMPREPLY=($(compgen -W 'text json' -- "$cur")) ;;
        *) COMPREPLY=($(compgen -W 'text tsv json' -- "$cur")) ;;
        esac
        return ;;
    --kind) COMPREPLY=($(compgen -W 'data config' -- "$cur")); return ;;
    --marks) COMPREPLY=($(compgen -W 'symbols tc' -- "$cur")); return ;;
    --convert | --keep | --memo | --rows) return ;;
    esac
    if [[ $cur == -* ]]; then
        local options
        case $sub in
        new) options='--output --strain --no-strain --convert --keep --memo --force --allow-empty --marks-from --format --help' ;;
        set) options='--output --convert --keep --memo --force --allow-empty --help' ;;
        show) options='--kind --format --marks --strain --no-strain --help' ;;
        check) options='--format --quiet --help' ;;
        preview) options='--rows --format --by-number --help' ;;
        recover) options='--restore --discard --help' ;;
        esac
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    case $sub in
    new) _quillon_cli_files "$cur" '[cC][sS][vV]' ;;
    set | recover) _quillon_cli_files "$cur" '[tT][xX][tT]' ;;
    *) _quillon_cli_files "$cur" '[cC][sS][vV]' '[tT][xX][tT]' ;;
    esac
}
complete -F _quillon_cli quillon-cli
