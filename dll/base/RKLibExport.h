#pragma once
// Marks the classes and functions the base library exports.
#define RKLIB_API __attribute__((visibility("default")))
