/*
 * Passes the command line to Cli::Main and returns its result.
 */
#include "cli/cli_main.h"

int main(int argc, char *argv[]) { return Cli::Main(argc, argv); }
