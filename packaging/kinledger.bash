# Bash completion of kinledger: its options and their arguments.
# Installed as share/bash-completion/completions/kinledger. A new option goes
# into _kinledger_options (or the options of the command it follows, in
# _kinledger_following) and, when it takes arguments, into
# _kinledger_arguments; a test holds the lists against "kinledger --help".

# The options that start a command; one of them goes first.
_kinledger_options='--init --demo --check --backup --export-gedcom --import-gedcom --chart --verify --relationship --duplicates --web -h --help --version'

# The options that may follow a command.
_kinledger_following() {
  case $1 in
    --chart) echo --generations --paper --landscape --fan --dpi --blank ;;
    --export-gedcom | --web) echo --living ;;
    --verify) echo --min-parent-age --max-mother-age --father-dead-months --min-marriage-age --max-age --min-birth-gap-months ;;
  esac
}

# The kinds of the arguments an option takes, in order: dir (a directory),
# ged (a GEDCOM file), chart (a .pdf, .svg or .png file), kind (a kind of
# chart), paper (a paper name), circle (a fan's angle), living (what becomes
# of the living), any (nothing to offer).
_kinledger_arguments() {
  case $1 in
    --init | --demo | --check) echo dir ;;
    --backup) echo dir dir ;;
    --export-gedcom) echo dir ged ;;
    --import-gedcom) echo ged dir ;;
    --chart) echo kind dir any chart ;;
    --relationship) echo dir any any ;;
    --duplicates) echo dir ;;
    --web) echo dir dir ;;
    --generations | --dpi) echo any ;;
    --fan) echo circle ;;
    --paper) echo paper ;;
    --living) echo living ;;
    --min-parent-age | --max-mother-age | --father-dead-months | --min-marriage-age | --max-age | --min-birth-gap-months) echo any ;;
  esac
}

# Adds the lines of compgen's answer to COMPREPLY (names may hold blanks).
_kinledger_add() {
  local line
  while IFS= read -r line; do
    COMPREPLY+=("$line")
  done < <(compgen "$@")
}

_kinledger() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local -a pending=()
  local i command=''
  # Walk the words before the cursor: an option's arguments are taken up by
  # it, in order; what is left pending is what the cursor's word is.
  for ((i = 1; i < COMP_CWORD; i++)); do
    if ((${#pending[@]})); then
      pending=("${pending[@]:1}")
    else
      ((i == 1)) && command=${COMP_WORDS[i]}
      read -ra pending <<<"$(_kinledger_arguments "${COMP_WORDS[i]}")"
    fi
  done
  COMPREPLY=()
  if ((${#pending[@]})); then
    case ${pending[0]} in
      dir | ged | chart) compopt -o filenames 2>/dev/null ;;
    esac
    case ${pending[0]} in
      dir) _kinledger_add -d -- "$cur" ;;
      ged)
        _kinledger_add -d -- "$cur"
        _kinledger_add -f -X '!*.[gG][eE][dD]' -- "$cur"
        ;;
      chart)
        _kinledger_add -d -- "$cur"
        _kinledger_add -f -X '!*.[pP][dD][fF]' -- "$cur"
        _kinledger_add -f -X '!*.[sS][vV][gG]' -- "$cur"
        _kinledger_add -f -X '!*.[pP][nN][gG]' -- "$cur"
        ;;
      kind) _kinledger_add -W 'pedigree descendants fan' -- "$cur" ;;
      circle) _kinledger_add -W '180 360' -- "$cur" ;;
      paper) _kinledger_add -W 'a4 letter a3' -- "$cur" ;;
      living) _kinledger_add -W 'private omit' -- "$cur" ;;
    esac
  elif ((COMP_CWORD == 1)); then
    _kinledger_add -W "$_kinledger_options" -- "$cur"
  elif [[ -n $command ]]; then
    _kinledger_add -W "$(_kinledger_following "$command")" -- "$cur"
  fi
}

complete -F _kinledger kinledger
