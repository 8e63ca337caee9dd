#pragma once
// How a job's worker thread reaches the UI thread.

#include <functional>
#include <string>

namespace lumivane {

// Runs a task on the UI thread after the tasks posted before it, or drops it once there is no UI
// thread to run it. Called on a worker thread; the name tells a failing task apart.
using PostToUi = std::function<void(std::function<void()> task, std::string name)>;

}  // namespace lumivane
