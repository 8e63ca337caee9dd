// Entry of the desktop program.
#include "app/startup.h"

int main(int argc, char** argv) {
    return lumivane::run_lumivane(argc, argv);
}
