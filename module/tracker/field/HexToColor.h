#pragma once

// The field reads team colours through the shared helper.
#include "module/common/HexToColor.h"
