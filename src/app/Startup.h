// Assembles the program: start-up, the main window, the event loop and the exit.
#pragma once

#include <QString>

// Runs the whole program: creates the application and the main window, runs the event loop
// and returns the process's exit code (0 after the user has closed the main window).
int RunProgram(int argc, char* argv[]);

// The directory of the running executable (see ProgramDirectoryOf).
QString ReadProgramDirectory();

// Runs once at a normal end, after the event loop has returned.
void OnProgramExit();
