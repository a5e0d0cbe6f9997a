" PL/0 sources: *.pl0
autocmd BufNewFile,BufRead *.pl0 setfiletype pl0
