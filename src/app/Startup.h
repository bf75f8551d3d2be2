// Assembles the program: start-up, the main window, the event loop and the exit.
#pragma once

// Runs the whole program: creates the application and the main window, runs the event loop
// and returns the process's exit code (0 after the user has closed the main window).
int RunProgram(int argc, char* argv[]);
