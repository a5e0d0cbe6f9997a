#!/usr/bin/env python3
"""Disassembles a program's character loop and tells what it costs a character.

Usage: loop_check.py PROGRAM FUNCTION

The loop is the innermost one around the store of a character to the output
buffer (a byte register stored through a register). A per-character copy needs
three compares (the end of the input buffer, the line mark, the end of the
output buffer), no jump on the line mark (its count is a flag added up: a
jump there is mispredicted at most lines) and no access to the stack; a compiler that keeps one value
more than it has registers for spills it to the stack, and a test that the
inlining did not fold adds a compare: either costs a large part of the loop's
time without changing what it does. Prints one line; exits 1 when the loop
has more compares or touches the stack, 2 when it cannot find the loop.
"""
import re
import subprocess
import sys

BYTE_REGS = r"(?:[abcd]l|sil|dil|bpl|r(?:8|9|1[0-5])b)"
STORE = re.compile(r"^mov\s+%" + BYTE_REGS + r",(?:0x0)?\(%r(?!sp)[a-z0-9]+\)$")
LINE = re.compile(r"^\s*([0-9a-f]+):\s+(\S+)\s*(.*?)\s*(?:#.*)?$")


def instructions(program, function):
    out = subprocess.run(["objdump", "-d", "--no-show-raw-insn", "-C", program],
                         check=True, capture_output=True, text=True).stdout
    body, inside = [], False
    for line in out.splitlines():
        if line.endswith(">:"):
            inside = line.split("<", 1)[1][:-2] == function
            continue
        m = LINE.match(line) if inside else None
        if m:
            body.append((int(m.group(1), 16), m.group(2), m.group(3)))
    return body


def innermost_loop(body):
    best = None
    for i, (at, op, args) in enumerate(body):
        if op != "mov" or not STORE.match(op + " " + args):
            continue
        for at2, op2, args2 in body[i:]:
            if op2.startswith("j") and re.fullmatch(r"[0-9a-f]+", args2.split()[0] if args2 else ""):
                target = int(args2.split()[0], 16)
                if target <= at and (best is None or at2 - target < best[1] - best[0]):
                    best = (target, at2)
    return best


def main():
    program, function = sys.argv[1], sys.argv[2]
    body = instructions(program, function)
    loop = innermost_loop(body)
    if not loop:
        print(f"no character loop found in {function}")
        return 2
    ins = [(at, op, args) for at, op, args in body if loop[0] <= at <= loop[1] and not op.startswith(("nop", "cs", "xchg"))]
    compares = sum(op.startswith(("cmp", "test")) for _, op, _ in ins)
    branches = sum(op.startswith("j") and op != "jmp" for _, op, _ in ins)
    frame = any(op == "mov" and args == "%rsp,%rbp" for _, op, args in body[:12])
    stack = [f"{op} {args}" for _, op, args in ins if "(%rsp)" in args or (frame and "(%rbp)" in args)]
    # A jump on the compare with the line mark is a branch that the data decides.
    mark_jumps = sum(op.startswith("cmp") and args.startswith("$0xa,") and nxt[1].startswith("j")
                     for (_, op, args), nxt in zip(ins, ins[1:]))
    calls = sum(op.startswith("call") for _, op, _ in ins)
    extra = compares - 3
    verdict = "clean" if extra <= 0 and not stack and not mark_jumps else "SLOW"
    print(f"{len(ins)} instructions, {compares} compares ({max(extra, 0)} extra), {branches} conditional jumps, "
          f"{mark_jumps} on the line mark, {len(stack)} stack accesses{', ' + str(calls) + ' calls' if calls else ''}, "
          f"{loop[1] - loop[0]} bytes at {loop[0]:#x} (offset {loop[0] % 64} in its cache line): {verdict}"
          + (f" [{'; '.join(stack)}]" if stack else ""))
    return 0 if verdict == "clean" else 1


if __name__ == "__main__":
    sys.exit(main())
