# Bash completion for zodadudi: its switches, then the source files whose
# extension has a row in the table in force, as "zodadudi /S /Q-" lists it.
# Plain bash (complete, compgen, compopt): the bash-completion package loads
# it by itself; without it, source this file from ~/.bashrc.

# Sets _zodadudi_exts to the extensions of the table that PROGRAM shows, in
# lower case, each between blanks (" c pas f90 "); those of the special rows
# (/1 to /9) match no file. Fails when the program cannot be run or refuses.
_zodadudi_extensions() {
  local out line state=head re='^ {3,5}([^ ]+) {6}'
  out=$("$1" /S /Q- </dev/null 2>/dev/null) || return 1
  _zodadudi_exts=' '
  while IFS= read -r line; do
    case $state in
      head) [[ $line == 'Extension   Command Line' ]] && state=rule ;;
      rule) state=rows ;;
      rows)
        [[ -z $line ]] && break
        # A row: "   " and the extension right-aligned in 3 columns, 6
        # blanks, the command line; a row's second line is indented 12.
        [[ $line =~ $re ]] && _zodadudi_exts+="${BASH_REMATCH[1],,} "
        ;;
    esac
  done <<<"$out"
  return 0
}

# Adds the files and folders that begin with WORD, the files only where
# EXTS (as above) holds their extension, or all of them when EXTS is empty.
# Bash quotes them and marks the folders; with PLAIN set (beside switches,
# which are no file names) they are quoted here, each folder with its "/".
_zodadudi_files() {
  local word=$1 exts=$2 plain=$3 f name
  [[ -z $plain ]] && compopt -o filenames 2>/dev/null
  while IFS= read -r f; do
    if [[ -n $exts && ! -d $f ]]; then
      # The extension follows the last dot of the last part; a leading dot
      # belongs to the name (.profile has none).
      name=${f##*/}
      name=${name#.}
      [[ $name == *.* ]] || continue
      name=${name##*.}
      [[ $exts == *" ${name,,} "* ]] || continue
    fi
    if [[ -n $plain ]]; then
      [[ -d $f ]] && f+=/
      printf -v f '%q' "$f"
    fi
    COMPREPLY+=("$f")
  done < <(compgen -f -- "$word")
}

# True when WORD, which starts with '/', is a file name: its first part
# names an entry of the root folder (/home/me/x.c), as the program decides.
_zodadudi_rooted() {
  local first=${1#/}
  first=${first%%/*}
  [[ -n $first && ( -e /$first || -L /$first ) ]]
}

# Adds the switches that begin with WORD, the letter in either case, spelt
# as WORD begins ("/g" gives /g+ and /g-, "-" the switches with "-").
_zodadudi_switches() {
  local word=$1 s lead=${1:0:1} f
  for s in /S /G+ /G- /Q+ /Q- /B+ /B- /W+ /W- /P+ /P- /I /O /M /1 /2 /3 /4 /5 /6 /7 /8 /9; do
    s=$lead${s:1}
    [[ ${s,,} == "${word,,}"* ]] && COMPREPLY+=("$word${s:${#word}}")
  done
  if [[ $lead == - ]]; then
    for s in --help --version --; do
      [[ $s == "$word"* ]] && COMPREPLY+=("$s")
    done
  fi
  # /Ofile and /Mfile: a file name right behind the letter.
  if [[ $word == [/-][OoMm]?* ]]; then
    while IFS= read -r f; do
      [[ -d $f ]] && f+=/
      printf -v f '%q' "$f"
      COMPREPLY+=("${word:0:2}$f")
    done < <(compgen -f -- "${word:2}")
  fi
}

# No blank after the one completion when a value follows it: a switch
# /I, /O or /M, or a folder.
_zodadudi_nospace() {
  ((${#COMPREPLY[@]} == 1)) && [[ ${COMPREPLY[0]} == [/-][IiOoMm] || ${COMPREPLY[0]} == */ ]] &&
    compopt -o nospace 2>/dev/null
  return 0
}

_zodadudi() {
  local word=${COMP_WORDS[COMP_CWORD]} program=${COMP_WORDS[0]} w i
  local ended=0 file=0 special=0 plain=
  COMPREPLY=()
  [[ $program == '~/'* ]] && program=$HOME/${program#'~/'}

  # Switches come before FILE; "--" ends them, and the word after it is FILE.
  for ((i = 1; i < COMP_CWORD; i++)); do
    w=${COMP_WORDS[i]}
    [[ -z $w ]] && continue
    if ((ended)) || [[ $w != [/-]* ]] || { [[ $w == /* ]] && _zodadudi_rooted "$w"; }; then
      file=1
      break
    fi
    case $w in
      --) ended=1 ;;
      [/-][1-9]) special=1 ;;
    esac
  done

  # After FILE come the compiler's options: any file.
  if ((file)); then
    _zodadudi_files "$word" ''
    return 0
  fi

  # A word with '-' is a switch; one with '/' is a switch or a file name.
  if ((!ended)) && [[ $word == [/-]* ]]; then
    _zodadudi_switches "$word"
    if [[ $word == -* ]]; then
      _zodadudi_nospace
      return 0
    fi
    ((${#COMPREPLY[@]} > 0)) && plain=1
  fi

  # FILE: with a special row /1 to /9 any file, else those of the table.
  local _zodadudi_exts=''
  if ((!special)) && _zodadudi_extensions "$program" && [[ $_zodadudi_exts != ' ' ]]; then
    _zodadudi_files "$word" "$_zodadudi_exts" "$plain"
  else
    _zodadudi_files "$word" '' "$plain"
  fi
  _zodadudi_nospace
  return 0
}

complete -F _zodadudi zodadudi
