# SPDX-License-Identifier: GPL-3.0-or-later
# Bash completion for zelmor-cli: options, the values they take, and files.

_zelmor_cli() {
  local cur prev words cword
  _init_completion -s || return

  case $prev in
    -s | --sizes)
      COMPREPLY=($(compgen -W 'all windows favicon 16 24 32 48 64 96 128 256' -- "$cur"))
      return
      ;;
    -d | --depth)
      COMPREPLY=($(compgen -W '4 8 24 32' -- "$cur"))
      return
      ;;
    --fit)
      COMPREPLY=($(compgen -W 'stretch contain cover' -- "$cur"))
      return
      ;;
    --palette)
      COMPREPLY=($(compgen -W 'fixed adaptive' -- "$cur"))
      return
      ;;
    --dither)
      COMPREPLY=($(compgen -W 'none fs' -- "$cur"))
      return
      ;;
    --png)
      COMPREPLY=($(compgen -W '1 256' -- "$cur"))
      return
      ;;
    -o | --output | --preview)
      _filedir
      return
      ;;
    --extract | --favicon)
      _filedir -d
      return
      ;;
    -l | --lines | -c | --color | --seed | -j | --jobs | --hotspot | --background)
      return
      ;;
  esac

  $split && return

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '-o --output -s --sizes -d --depth --png --fit
      --palette --dither -m --merge -l --lines -c --color --seed -j --jobs
      --hotspot -h --help --version --inspect --json --preview --extract
      --favicon --background' -- "$cur"))
    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    return
  fi
  _filedir
}
complete -F _zelmor_cli zelmor-cli
