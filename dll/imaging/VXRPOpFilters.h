#pragma once
// The render operations that filter a picture: sharpening, noise removal
// and the display of clipped highlights and shadows.
#include "imaging/VXRPOpUSM.h"
#include "imaging/VXRPOpNoiseRemoval.h"
#include "imaging/VXRPOpClipping.h"
