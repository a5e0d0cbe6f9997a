" PL/0: the comment marks, two spaces a level, and :KorvelFmt, which lays
" the buffer out with korvel fmt (the buffer is left as it is when the
" program has mistakes, which are shown instead).
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

setlocal comments=s1:(*,mb:*,ex:*),s:{,e:} commentstring=(*\ %s\ *)
setlocal expandtab shiftwidth=2 softtabstop=2
command! -buffer -bar KorvelFmt call s:KorvelFmt()
let b:undo_ftplugin = 'setlocal comments< commentstring< expandtab< shiftwidth< softtabstop<'
      \ . ' | delcommand KorvelFmt'

if exists('*s:KorvelFmt')
  finish
endif
function s:KorvelFmt() abort
  let lines = systemlist('korvel fmt', getline(1, '$'))
  if v:shell_error
    echohl ErrorMsg
    for line in lines
      echomsg line
    endfor
    echohl None
    return
  endif
  if lines ==# getline(1, '$')
    return
  endif
  let view = winsaveview()
  call setline(1, lines)
  if line('$') > len(lines)
    silent execute (len(lines) + 1) . ',$delete _'
  endif
  call winrestview(view)
endfunction
