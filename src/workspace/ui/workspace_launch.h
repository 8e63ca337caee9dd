#pragma once
// How the program was started, as far as the workspace cares.

#include <string>

namespace lumivane {

struct WorkspaceLaunch {
    bool integrated_mode = false;
    std::string output_path;  // integrated mode: where Apply writes the PNG; empty: ask
};

}  // namespace lumivane
