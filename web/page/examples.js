// The examples menu: the shipped example, and a few programs that show
// recursion, nested procedures reaching outer variables, and input.
import shipped from '../../examples/test1.pl0';

export const examples = [
  { name: 'Primes below 100 (the shipped example)', code: shipped },
  {
    name: 'Recursion: factorials',
    code: `{ n! for n = 1 .. 10, by a procedure that calls itself }
var n, f;

procedure factorial;
begin
  if n = 0 then f := 1
  else
  begin
    n := n - 1;
    call factorial;
    n := n + 1;
    f := f * n
  end
end;

begin
  n := 1;
  while n <= 10 do
  begin
    call factorial;
    ! f;
    n := n + 1
  end
end.
`,
  },
  {
    name: 'Nested procedures reaching outer variables',
    code: `{ each procedure is declared inside the one before, and changes the
  variables of the blocks around it through its static links }
var total;

procedure outer;
var a;

  procedure middle;
  var b;

    procedure inner;
    begin
      total := total + a + b;
      ! total
    end;

  begin
    b := 20;
    call inner;
    a := a + 1
  end;

begin
  a := 1;
  call middle;
  call middle
end;

begin
  total := 100;
  call outer;
  ! total
end.
`,
  },
  {
    name: 'Input: the sum of numbers, 0 ends',
    code: `{ reads whole numbers until a 0, then writes their sum and count;
  type them in the input box, or at the prompt as the program asks }
var x, sum, count;
begin
  sum := 0;
  count := 0;
  ? x;
  while x # 0 do
  begin
    sum := sum + x;
    count := count + 1;
    ? x
  end;
  ! sum;
  ! count
end.
`,
    input: '4 8 15 16 23 42 0\n',
  },
];
