#pragma once

#include "tree/Syntax.h"

// `korvel tree`: one node a line on standard output, indented two spaces a
// level: its kind, its LINE:COL, and its name or value where it has one.
// Sequences show as their items, one level below the node that holds them;
// an absent part (the empty statement) shows as "empty".
void ListTree(const Syntax::ProcedureNode* program);
