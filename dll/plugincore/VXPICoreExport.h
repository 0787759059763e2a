#pragma once
// Marks the classes and functions the plug-in core exports.
#define VXPICORE_API __attribute__((visibility("default")))
