#pragma once

#include "tree/Syntax.h"

// `korvel tree`: one node a line on standard output, indented two spaces a
// level: its kind, its LINE:COL, and its name or value where it has one.
// Sequences show as their items, one level below the node that holds them;
// an absent part (the empty statement) shows as "empty".
void ListTree(const Syntax::ProcedureNode* program);

// `korvel tree --dot`: the same nodes as a Graphviz digraph, one graph node
// a tree node, labelled with its kind, name or value, and LINE:COL; the
// edges go from a node to its parts in order, labelled with the part's role
// where a node has parts of several roles (condition, then, else, body).
void ListTreeDot(const Syntax::ProcedureNode* program);

// `korvel tree --json`: the program's node as a JSON object, each node with
// "kind", "line", "column", "endLine", "endColumn", its "name" or "value"
// where it has one (a variable its "level" and "address", a block its
// "level"), and its parts under their roles ("declarations" and
// "statements" arrays; "body", "value", "condition", "then", "else",
// "operand", "left", "right"); the empty statement is {"kind":"empty"}.
void ListTreeJson(const Syntax::ProcedureNode* program);
