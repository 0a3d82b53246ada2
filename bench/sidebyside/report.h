// The tables the side-by-side benchmark prints, and the data lines its plot script reads.
#pragma once

#include "options.h"
#include "rounds.h"

#include <cstdio>

namespace sidebyside
{

// Prints the report; returns false when a renderer failed (its cells show no time).
bool PrintReport(const Options& o, const Results& r, std::FILE* out);

} // namespace sidebyside
