#pragma once

#include "cli/command_line.h"

namespace Cli {

// Runs `vantorel compare` (one pair, many pairs or one page text) and returns the exit status. It
// writes to standard output and standard error only. Needs the application object.
int RunCompare(const Request &request);

} // namespace Cli
