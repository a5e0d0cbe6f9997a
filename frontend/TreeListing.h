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

// `korvel tree --json`: the program's node as a JSON object on one line,
// each node with "kind", "line", "column", "endLine", "endColumn", its
// "name" or "value" where it has one (the place of the name an assignment,
// call or read uses as "nameLine" and "nameColumn"; a variable's "level" and
// "address", a block's "level"), then its parts under their roles, in the
// order of the text listing ("declarations" and "statements" arrays; "body",
// "expression", "condition", "then", "else", "operand", "left", "right").
// The empty statement is {"kind":"empty"}.
void ListTreeJson(const Syntax::ProcedureNode* program);
