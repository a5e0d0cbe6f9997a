/*
 * Passes unsigned numbers to WriteDecimal, which handles the formatting and output.
 */
#include "textio/SWholeIO.h"

#include "textio/Decimal.h"

namespace SWholeIO {
void WriteCard(std::uint32_t n, std::uint32_t w) { WriteDecimal(false, n, w); }
}
