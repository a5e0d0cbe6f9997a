" PL/0: comments for commands that add them, and korvel fmt for gq over a
" whole program (gggqG).
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

setlocal comments=s1:(*,mb:*,ex:*),s:{,e:} commentstring=(*\ %s\ *)
setlocal expandtab shiftwidth=2 softtabstop=2
if executable('korvel')
  setlocal formatprg=korvel\ fmt
endif
let b:undo_ftplugin = 'setlocal comments< commentstring< expandtab< shiftwidth< softtabstop< formatprg<'
