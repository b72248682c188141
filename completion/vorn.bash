# bash completion for vornc and vornt                        -*- shell-script -*-
#
# One file for both programs: installed as completions/vornc and as
# completions/vornt, it registers both whichever name loads it.

# _vorn_files WORD: the file and directory names that begin with WORD, in
# COMPREPLY, one a line from compgen so that names with blanks stay whole.
# Readline adds the slash to a directory and quotes what needs it.
_vorn_files()
{
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

# _vorn_words WORDS WORD: the words of WORDS that begin with WORD, in COMPREPLY.
_vorn_words()
{
    mapfile -t COMPREPLY < <(compgen -W "$1" -- "$2")
}

# _vorn_values OPTION VALUE: the values OPTION takes that begin with VALUE, in
# COMPREPLY. Returns 1 when OPTION is none of the program's options (the
# caller's $options) that take a value.
_vorn_values()
{
    [[ " $options " == *" $1 "* || " $options " == *" $1= "* ]] || return 1
    case $1 in
        -m | --mode)
            _vorn_words 'auto c s j' "$2"
            ;;
        --config)
            _vorn_files "$2"
            ;;
        --idle)
            # Seconds: the default, and the one minute a short time-out is.
            _vorn_words '60 120' "$2"
            ;;
        -d | --description)
            # Free text: nothing to offer.
            COMPREPLY=()
            ;;
        -b | --block-size)
            # Any of 1 to 256; these two are the ones the BBSs need.
            _vorn_words '255 256' "$2"
            ;;
        *)
            return 1
            ;;
    esac
    return 0
}

_vorn()
{
    local program=${1##*/}
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local before_prev=
    ((COMP_CWORD > 1)) && before_prev=${COMP_WORDS[COMP_CWORD - 2]}
    COMPREPLY=()

    local options
    case $program in
        vornc) options='--all --config= --diagnose --follow --idle= --mode= --repair --help --version -m -h -V' ;;
        vornt) options='--block-size= --config= --description= --force --no-description --telnet --yappc --no-yappc --help --version -b -d -h -V' ;;
        *) return 0 ;;
    esac

    # After "--" every word is an operand.
    local i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == -- ]]; then
            _vorn_files "$cur"
            return 0
        fi
    done

    # The value of an option. With "=" in COMP_WORDBREAKS (the default),
    # "--mode=c" reaches us as the words "--mode" "=" "c".
    if [[ $cur == = && $prev == --* ]]; then
        _vorn_values "$prev" "" && return 0
    elif [[ $prev == = && $before_prev == --* ]]; then
        _vorn_values "$before_prev" "$cur" && return 0
    elif [[ $cur == --*=* ]]; then
        # "=" is no word break here: the reply replaces the whole word.
        if _vorn_values "${cur%%=*}" "${cur#*=}"; then
            local option=${cur%%=*}
            compopt +o filenames 2>/dev/null
            COMPREPLY=("${COMPREPLY[@]/#/$option=}")
            return 0
        fi
    elif [[ $prev == -* && $prev != *=* ]]; then
        _vorn_values "$prev" "$cur" && return 0
    fi

    if [[ $cur == -* ]]; then
        _vorn_words "$options" "$cur"
        # Let the value follow "--config=" straight away.
        [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
        return 0
    fi

    _vorn_files "$cur"
    return 0
}

complete -F _vorn vornc vornt
