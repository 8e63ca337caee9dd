#pragma once
// ONNX Runtime as the program's session runtime. Needs load_onnx_runtime to have succeeded.

#include "engine/inference_session.h"

namespace lumivane {

// The process-wide runtime; its environment keeps ONNX Runtime's own log output away from stderr.
SessionRuntime& onnx_session_runtime();

// The session options as ONNX Runtime takes them, with the providers appended in order. A
// provider that cannot be set up throws here.
Ort::SessionOptions make_ort_session_options(const SessionCreationArguments& arguments);

}  // namespace lumivane
