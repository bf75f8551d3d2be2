// What the program does when its memory runs out: its own message, and a non-zero exit code.
#pragma once

// The process's exit code after memory ran out.
inline constexpr int kExitOutOfMemory = 3;

// Shows "内存不足，程序将退出。" in a box without an owner.
void ShowOutOfMemoryMessage();

// Shows the message and ends the process at once, from inside a handler of the event loop too,
// through which no exception may pass. Every change the user made is in the data file already:
// nothing else is left to save.
[[noreturn]] void EndForLackOfMemory();
