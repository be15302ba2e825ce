#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace kiln {

// Asks the platform for a target frame rate, 60 unless the layout sets another.
class SetTargetFramerate : public engine::Component {
 public:
  std::int32_t m_TargetFrameRate = 60;

  // The property: reading gives the field; writing stores and applies at once.
  std::int32_t targetFrameRate() const { return m_TargetFrameRate; }
  void set_targetFrameRate(std::int32_t value);

  void Start() override;
  void SetFrameRate();

  static void Declare(engine::Declaration<SetTargetFramerate>& d) {
    d.Field("m_TargetFrameRate", &SetTargetFramerate::m_TargetFrameRate);
    d.Operation("SetFrameRate", &SetTargetFramerate::SetFrameRate);
  }
};

}  // namespace kiln
