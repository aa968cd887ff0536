#pragma once

#include <functional>

// Starting the program: the application object, the main window and its event loop.
class Form1;

namespace App {

// Starts the window; `afterStart`, when given, runs once the event loop has begun.
int run(int argc, char *argv[], std::function<void(Form1 &)> afterStart = {});

// Puts the rules kept from an earlier run in force, runs the window's start-up sequence, then
// shows it centred on the screen: any message that start-up raises comes before the window.
void Start(Form1 &form);

// Ends the program at once with the exit code. Whatever handler is waiting in a yield to the
// event loop never resumes, and no window, question or clean-up of ours runs; the web engine's
// helper processes see their link to us close and end by themselves. Only when the program owns
// the clipboard does it first hand the content to the desktop's clipboard manager, for at most
// about a second.
void EndProgram(int exitCode);

// Replaces how the program ends, so a test can see the end without losing its own process. An
// empty function restores the real end.
using EndProgramHandler = std::function<void(int exitCode)>;
void SetEndProgram(EndProgramHandler handler);

} // namespace App
