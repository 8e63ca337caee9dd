#include <gtest/gtest.h>

#include "shell/paths.h"

TEST(PathsHeader, NamesTheModelFile) { EXPECT_EQ(lumivane::VREL_AI_FILE, "SCUNet-GAN.onnx"); }
