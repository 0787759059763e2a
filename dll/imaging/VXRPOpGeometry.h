#pragma once
// The render operations that change a picture's geometry or colour space:
// rotation and mirroring, cropping, masking and the colour profile.
#include "imaging/VXRPOpRotate.h"
#include "imaging/VXRPOpCrop.h"
#include "imaging/VXRPOpMask.h"
#include "imaging/VXRPOpICC.h"
