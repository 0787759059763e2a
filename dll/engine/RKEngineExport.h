#pragma once
// Marks the classes and functions the engine library exports.
#define RKENGINE_API __attribute__((visibility("default")))
