# bash completion for vevivivuve, the command-line client of the morlen admin API.
#
# Needs plain bash only (compgen/complete); works with or without the
# bash-completion package. Options are offered only where the grammar accepts
# them: the connection options before the command, -6/--ip6 after
# `peers show` and `session show`, the ping options after `ping`, --from after
# `route get`.

# Rebuilds the words as the program will receive them. Bash splits
# COMP_WORDS at the characters of COMP_WORDBREAKS, so --type=router and
# fc00::1 arrive in pieces; pieces not separated by blanks in COMP_LINE are
# glued back together. Sets _vvv_words and _vvv_cword.
_vevivivuve_words() {
  _vvv_words=()
  _vvv_cword=0
  local line=${COMP_LINE-} pos=0 i w rest trimmed skipped
  if [[ -n ${COMP_POINT-} ]]; then
    line=${line:0:COMP_POINT}
  fi
  for ((i = 0; i < ${#COMP_WORDS[@]} && i <= COMP_CWORD; i++)); do
    w=${COMP_WORDS[i]}
    skipped=1
    if [[ -n $line ]]; then
      rest=${line:pos}
      trimmed=${rest#"${rest%%[![:space:]]*}"}
      skipped=$((${#rest} - ${#trimmed}))
      pos=$((pos + skipped + ${#w}))
    fi
    if ((i > 0 && skipped == 0 && ${#_vvv_words[@]} > 0)); then
      _vvv_words[${#_vvv_words[@]} - 1]+=$w
    else
      _vvv_words+=("$w")
    fi
  done
  _vvv_cword=$((${#_vvv_words[@]} - 1))
}

# The options of each command path, as short|long|kind entries: kind v takes
# a value, f is a flag.
_vevivivuve_option_table() {
  case $1 in
    top) echo "-a|--address|v -p|--port|v -P|--password|v -c|--morlenadmin|v -h|--help|f -V|--version|f" ;;
    ping) echo "-t|--type|v -r|--resolve|v -c|--count|v -l|--length|v -p|--pattern|v -v|--verbose|f -h|--help|f" ;;
    "route get") echo "|--from|v -h|--help|f" ;;
    "peers show" | "session show") echo "-6|--ip6|f -h|--help|f" ;;
    *) echo "-h|--help|f" ;;
  esac
}

# Subcommands, per command path; `help` where the parser has one.
_vevivivuve_subcommands() {
  case $1 in
    top) echo "cexec peers ping route session util help" ;;
    peers | session) echo "show help" ;;
    route) echo "get help" ;;
    util) echo "key2ip6 priv2pub keygen help" ;;
  esac
}

# The values of an option: a word list, or "@file" for file names.
_vevivivuve_values() {
  case $1 in
    top:-c | top:--morlenadmin) echo "@file" ;;
    ping:-t | ping:--type) echo "router switch getkey lladdr rpath snode" ;;
    ping:-r | ping:--resolve) echo "session snode default no s n d 0" ;;
    "route get:--from") echo "session snode" ;;
  esac
}

_vevivivuve_reply_values() {
  local values=$1 cur=$2
  if [[ $values == "@file" ]]; then
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -- "$cur"))
  elif [[ -n $values ]]; then
    COMPREPLY=($(compgen -W "$values" -- "$cur"))
  fi
}

_vevivivuve() {
  COMPREPLY=()
  local _vvv_words _vvv_cword
  _vevivivuve_words
  local cur=${_vvv_words[_vvv_cword]}
  local path=top used=" " w i want=""
  local -a helpwords=()

  # Walk the words before the cursor through the command tree.
  for ((i = 1; i < _vvv_cword; i++)); do
    w=${_vvv_words[i]}
    if [[ -n $want ]]; then
      want=""
      continue
    fi
    case $path in
      cexec:args) continue ;;
      help*)
        helpwords+=("$w")
        continue
        ;;
    esac
    if [[ $w == -?* ]]; then
      # What follows "--" is a positional value, which no level completes.
      [[ $w == -- ]] && return 0
      # The option's name: --name of --name=value, -x of -xVALUE.
      local name=$w entry
      if [[ $w == --* ]]; then name=${w%%=*}; else name=${w:0:2}; fi
      # Help and version are answered whatever follows them.
      case $name in
        -h | --help) return 0 ;;
        -V | --version) [[ $path == top ]] && return 0 ;;
      esac
      for entry in $(_vevivivuve_option_table "$path"); do
        if [[ "|$entry|" == *"|$name|"* ]]; then
          used+="${entry%|*} "
          [[ ${entry##*|} == v && $name == "$w" ]] && want=$name
        fi
      done
      continue
    fi
    case $path in
      top | peers | session | route | util)
        if [[ $w == help ]]; then
          path="help:$path"
          continue
        fi
        if [[ " $(_vevivivuve_subcommands "$path") " != *" $w "* ]]; then
          return 0
        fi
        if [[ $path == top ]]; then path=$w; else path="$path $w"; fi
        used=" "
        ;;
      cexec) path="cexec:args" ;;
      *) ;;
    esac
  done

  # `help [COMMAND]...`: offer the subcommands of the path named so far.
  if [[ $path == help:* ]]; then
    local target=${path#help:} h
    for h in "${helpwords[@]}"; do
      if [[ " $(_vevivivuve_subcommands "$target") " != *" $h "* || $h == help ]]; then
        return 0
      fi
      if [[ $target == top ]]; then target=$h; else target="$target $h"; fi
    done
    local subs=$(_vevivivuve_subcommands "$target")
    COMPREPLY=($(compgen -W "${subs/help/}" -- "$cur"))
    return 0
  fi
  [[ $path == cexec:args ]] && return 0

  # The value of an option: after it, or after its "=".
  if [[ -n $want ]]; then
    _vevivivuve_reply_values "$(_vevivivuve_values "$path:$want")" "$cur"
    return 0
  fi
  if [[ $cur == --*=* || $cur == -[!-]=* ]]; then
    _vevivivuve_reply_values "$(_vevivivuve_values "$path:${cur%%=*}")" "${cur#*=}"
    return 0
  fi
  # A value typed onto its short option (-tsw): the whole word is replaced.
  if [[ $cur == -[!-]?* ]]; then
    local values=$(_vevivivuve_values "$path:${cur:0:2}")
    if [[ -n $values && $values != "@file" ]]; then
      COMPREPLY=($(compgen -P "${cur:0:2}" -W "$values" -- "${cur:2}"))
      return 0
    fi
  fi

  if [[ $cur == -* ]]; then
    local entry o opts=""
    for entry in $(_vevivivuve_option_table "$path"); do
      [[ $used == *" ${entry%|*} "* ]] && continue
      entry=${entry%|*}
      for o in ${entry//|/ }; do opts+="$o "; done
    done
    COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    return 0
  fi
  COMPREPLY=($(compgen -W "$(_vevivivuve_subcommands "$path")" -- "$cur"))
  return 0
}

complete -F _vevivivuve vevivivuve
