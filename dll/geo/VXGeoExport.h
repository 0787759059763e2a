#pragma once
// Marks what the geocoding library exports.
#define VXGEO_API __attribute__((visibility("default")))
