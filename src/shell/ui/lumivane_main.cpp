// Entry of the desktop program.
#include "shell/ui/startup.h"

int main(int argc, char** argv) {
    return lumivane::run_lumivane(argc, argv);
}
