#pragma once

// The program's entry: reads the command line and starts the window or the comparison without one.
namespace Cli {

int Main(int argc, char *argv[]);

} // namespace Cli
