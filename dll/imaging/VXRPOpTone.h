#pragma once
// The render operations that correct tone and colour: HSV and RGB
// adjustments, brightness, contrast, levels, white balance, automatic
// enhancement, tint, exposure and grey scale.
#include "imaging/VXRPOpHSVAdjust.h"
#include "imaging/VXRPOpRGBAdjust.h"
#include "imaging/VXRPOpBrightness.h"
#include "imaging/VXRPOpContrast.h"
#include "imaging/VXRPOpLevels.h"
#include "imaging/VXRPOpWhiteBalance.h"
#include "imaging/VXRPOpAutoEnhance.h"
#include "imaging/VXRPOpTint.h"
#include "imaging/VXRPOpExposure.h"
#include "imaging/VXRPOpGrayscale.h"
