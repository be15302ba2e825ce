#pragma once

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <string>

#include "engine/face/FaceModels.h"

namespace engine::face::testing {

inline FaceModelFiles Models() { return FaceModelFiles::In(FACE_TEST_MODELS); }

inline cv::Mat Photo(const std::string& name) {
  cv::Mat m = cv::imread(std::string(FACE_TEST_DATA) + "/" + name, cv::IMREAD_COLOR);
  EXPECT_FALSE(m.empty()) << name;
  return m;
}

// The models come from tools/fetch_face_models.sh, which the build runs; without them a
// test cannot say anything, so it fails and says why.
#define REQUIRE_FACE_MODELS()                                                                 \
  do {                                                                                        \
    const auto missing = ::engine::face::testing::Models().FirstMissing();                    \
    ASSERT_TRUE(missing.empty()) << missing << " is missing: run tools/fetch_face_models.sh"; \
  } while (0)

}  // namespace engine::face::testing
