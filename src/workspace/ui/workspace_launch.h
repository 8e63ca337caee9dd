#pragma once
// How the program was started, as far as the workspace cares.

#include <string>

#include "engine/model_choice.h"

namespace lumivane {

struct WorkspaceLaunch {
    bool integrated_mode = false;
    std::string output_path;  // integrated mode: where Apply writes the PNG; empty: ask
    ModelLocation model{};    // where the denoiser's network is looked for
};

}  // namespace lumivane
