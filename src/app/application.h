#pragma once

// Starting the program: the application object, the main window and its event loop.
namespace App {

int run(int argc, char *argv[]);

} // namespace App
