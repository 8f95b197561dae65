# Bash completion for txfile. Commands, subcommands and options come from the tool's own
# --help texts, and character-set names from `txfile charsets`, when completing, so
# they always match the txfile being run.

# Words of the lines under a "Commands:" or "Subcommands:" heading of a help text.
_txfile_listed() {
    "$@" --help 2>/dev/null | sed -n '/ommands:$/,$s/^  \([a-z][a-z0-9-]*\) .*/\1/p'
}

# The --options a help text mentions, and its one-letter ones (-o OUT, -i IN, -l).
_txfile_options() {
    "$@" --help 2>/dev/null | grep -oE '(^|[ ,])--?[a-z][a-z0-9-]*' | sed 's/^[ ,]*//' | sort -u
}

# Character-set names (with `double`, only the double-byte ones).
_txfile_sets() {
    local tool=$1 kind=$2
    "$tool" charsets 2>/dev/null | awk -v kind="$kind" \
        '$1 ~ /^[0-9]+$/ && (kind == "" || $3 == kind) { print $2 }'
}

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

    local values="" files=""
    case $opt in
    --from | --to) values=$(_txfile_sets "$tool") ;;
    --compress) values="off spaces repeats text raw records" ;;
    --host) values="unix dos mac records" ;;
    --text) values="dos unix" ;;
    --kana) values="full half" ;;
    -o | --output | -i | --input) files=1 ;;
    --drive | --cd | --text-flags | --tab | --newer | --older | --exclude | --set | \
        --xlat-flags | --national) values=" " ;;
    esac
    if [[ -n $files ]]; then
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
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
            mapfile -t COMPREPLY < <(compgen -W "--drive --cd --help --version" -- "$cur")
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
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -o default -F _txfile txfile
