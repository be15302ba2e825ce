/*
 * Registers the field's components with the type registry, each under the spelling of its class.
 * Layouts refer to these strings, so renaming a class must leave its string alone, and a further
 * component needs its own entry here before a layout can name it.
 */
#include "module/tracker/field/FieldTypes.h"

#include "engine/core/TypeRegistry.h"
#include "module/tracker/field/Bezier_Spline.h"
#include "module/tracker/field/DirectionOfPlay.h"
#include "module/tracker/field/ImageAnimation.h"
#include "module/tracker/field/PlayLine.h"
#include "module/tracker/field/PointA.h"
#include "module/tracker/field/PointB.h"
#include "module/tracker/field/PointC.h"
#include "module/tracker/field/TouchDown.h"
#include "module/tracker/field/YardLine.h"

namespace kiln {
void RegisterFieldTypes() {
  engine::TypeRegistry::Register<PlayLine>("PlayLine");
  engine::TypeRegistry::Register<Bezier_Spline>("Bezier_Spline");
  engine::TypeRegistry::Register<YardLine>("YardLine");
  engine::TypeRegistry::Register<PointA>("PointA");
  engine::TypeRegistry::Register<PointB>("PointB");
  engine::TypeRegistry::Register<PointC>("PointC");
  engine::TypeRegistry::Register<TouchDown>("TouchDown");
  engine::TypeRegistry::Register<ImageAnimation>("ImageAnimation");
  engine::TypeRegistry::Register<DirectionOfPlay>("DirectionOfPlay");
}
}  // namespace kiln
