// The program's entry point; everything else starts in RunProgram.
#include "app/Startup.h"

int main(int argc, char* argv[])
{
    return RunProgram(argc, argv);
}
