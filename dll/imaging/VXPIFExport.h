#pragma once
// Marks the classes and functions the image layer exports.
#define VXPIF_API __attribute__((visibility("default")))
