# Bash completion for txfile. Commands, subcommands and options come from the tool's own
# --help texts, and character-set names from `txfile charsets`, when completing, so
# they always match the txfile being run.

# Words of the lines under a "Commands:" or "Subcommands:" heading of a help text.
_txfile_listed() {
    "$@" --help 2>/dev/null | sed -n '/ommands:$/,$s/^  \([a-z][a-z0-9-]*\) .*/\1/p'
}

# The --options a help text mentions, and its one-letter ones (-o OUT, -i IN, -l), up to
# its examples (whose command lines hold other programs' options, gzip -dc).
_txfile_options() {
    "$@" --help 2>/dev/null | sed '/^Examples\{0,1\}:$/,$d' |
        grep -oE '(^|[ ,])--?[a-z][a-z0-9-]*' | sed 's/^[ ,]*//' | sort -u
}

# Character-set names (with `double`, only the double-byte ones).
_txfile_sets() {
    local tool=$1 kind=$2
    "$tool" charsets 2>/dev/null | awk -v kind="$kind" \
        '$1 ~ /^[0-9]+$/ && (kind == "" || $3 == kind) { print $2 }'
}

# The national variants --national takes by name (its numbers 0..17 too); the tests
# check this list against the help text.
_txfile_national="none norwegian dutch french-canadian finnish french belgian canadian swiss
german swiss-german italian latin-american danish portuguese spanish swedish british uk"

_txfile() {
    local tool=${COMP_WORDS[0]}
    local cur=${COMP_WORDS[COMP_CWORD]} prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # The option whose value is being completed: "--opt VALUE", "--opt=VALUE" as one
    # word, or as three when "=" breaks words.
    local opt="" prefix=""
    if [[ $cur == "=" ]]; then
        opt=$prev cur=""
    elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
        opt=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur == --*=* ]]; then
        opt=${cur%%=*} prefix="$opt=" cur=${cur#*=}
    elif [[ $prev == -* ]]; then
        opt=$prev
    fi

    # The command and the subcommand typed so far (global options and their values
    # skipped).
    local i=1 command="" sub="" w
    while ((i < COMP_CWORD)); do
        w=${COMP_WORDS[i]}
        case $w in
        --drive | --cd) ((i += 2)) ;;
        -* | =) ((i += 1)) ;;
        *)
            if [[ -z $command ]]; then
                command=$w
            elif [[ -z $sub && ($command == name || $command == dbcs) ]]; then
                sub=$w
            else
                break
            fi
            ((i += 1))
            ;;
        esac
    done

    local values="" files="" dirs=""
    case $opt in
    --from | --to) values=$(_txfile_sets "$tool") ;;
    --compress) values="off spaces repeats text raw records 1 2 4 8 32" ;;
    --host) values="unix dos mac records" ;;
    --text) values="dos unix" ;;
    --kana) values="full half" ;;
    --national) values="$_txfile_national $(seq 0 17)" ;;
    --set) values="now" ;;
    --text-flags) values="0001 0002 0004 0008 0010 0020 0040 0080 0100 0200 0400 0800 1000
        2000 4000 8000" ;;
    --xlat-flags) values="1 2 4 8 10 20 40 100" ;;
    --build-flags) values="0 1 2 3" ;;
    --tab) values="2 4 8" ;;
    -o | --output | -i | --input | --map) files=1 ;;
    -d | --directory) dirs=1 ;;
    --drive)
        # L=DIR: the folder after the letter.
        if [[ $cur == [A-Za-z]=* ]]; then
            prefix+=${cur:0:2} cur=${cur:2} dirs=1
        else
            values=" "
        fi
        ;;
    --cd | --newer | --older | --exclude | -j | --jobs | --default | --host-name) values=" " ;;
    esac
    if [[ -n $files ]]; then
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return
    fi
    if [[ -n $dirs ]]; then
        mapfile -t COMPREPLY < <(compgen -P "$prefix" -d -- "$cur")
        return
    fi
    if [[ -n $values ]]; then
        if [[ $values != " " ]]; then
            mapfile -t COMPREPLY < <(compgen -P "$prefix" -W "$values" -- "$cur")
        fi
        return
    fi

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "--drive --cd --help --version -V" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$(_txfile_listed "$tool")" -- "$cur")
        fi
        return
    fi
    if [[ -z $sub && ($command == name || $command == dbcs) && $cur != -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_txfile_listed "$tool" "$command")" -- "$cur")
        return
    fi
    if [[ $cur == -* ]]; then
        local words
        words=$(_txfile_options "$tool" $command $sub)
        mapfile -t COMPREPLY < <(compgen -W "$words --help" -- "$cur")
        return
    fi
    # The set of txfile dbcs to-host / to-pc SET.
    if [[ $command == dbcs && -n $sub && $prev == "$sub" ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_txfile_sets "$tool" double)" -- "$cur")
        return
    fi
    # txfile table SRC DST: two set names.
    if [[ $command == table ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_txfile_sets "$tool")" -- "$cur")
        return
    fi
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -o default -F _txfile txfile
