#pragma once

namespace kiln {
// Makes the field's components known to layouts: "PlayLine", "Bezier_Spline", "YardLine",
// "PointA", "PointB", "PointC", "TouchDown", "ImageAnimation".
void RegisterFieldTypes();
}  // namespace kiln
