// A "Scanner" of the test's own, which looks at the tree module before the
// module starts. It is built as a library that links after the tree module's,
// so it registers after "Belvano": only Belvano's import can start it first.
#pragma once

namespace TestScanner {

extern bool started;
extern bool sawNullSentinels;  // all three accessors gave null at its start-up

// Fresh storage is zero, which would hide a field left unset: this fills the
// unused part of the storage's current chunk, where the next blocks come from,
// with a pattern.
void PoisonUpcomingStorage();

}  // namespace TestScanner
