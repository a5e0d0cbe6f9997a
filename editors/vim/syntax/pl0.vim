" Vim syntax file
" Language: PL/0, as korvel compiles it
" Keywords in any case; names case-sensitive; comments (* ... *) and { ... },
" not nested.
if exists('b:current_syntax')
  finish
endif

syntax case ignore
syntax keyword pl0Declaration const var
syntax keyword pl0Declaration procedure nextgroup=pl0Function skipwhite skipempty
syntax keyword pl0Block begin end
syntax keyword pl0Conditional if then else
syntax keyword pl0Repeat while do
syntax keyword pl0Statement call nextgroup=pl0Function skipwhite skipempty
syntax keyword pl0Statement read write
syntax keyword pl0Odd odd
syntax case match

" The procedure that a declaration names or a call calls.
syntax match pl0Function /\<\a[[:alnum:]]*\>/ contained
syntax match pl0Number /\<\d\+\>/
syntax match pl0Operator /:=\|<=\|>=\|<>\|[-+*/=#<>]/
syntax match pl0InputOutput /[!?]/
syntax match pl0Delimiter /[;,]/
syntax match pl0Period /\./

syntax keyword pl0Todo TODO FIXME XXX NOTE contained
syntax region pl0Comment start=/(\*/ end=/\*)/ contains=pl0Todo,@Spell
syntax region pl0Comment start=/{/ end=/}/ contains=pl0Todo,@Spell

highlight default link pl0Declaration StorageClass
highlight default link pl0Block Statement
highlight default link pl0Conditional Conditional
highlight default link pl0Repeat Repeat
highlight default link pl0Statement Statement
highlight default link pl0Odd Operator
highlight default link pl0Function Function
highlight default link pl0Number Number
highlight default link pl0Operator Operator
highlight default link pl0InputOutput Statement
highlight default link pl0Delimiter Delimiter
highlight default link pl0Period Delimiter
highlight default link pl0Todo Todo
highlight default link pl0Comment Comment

let b:current_syntax = 'pl0'
