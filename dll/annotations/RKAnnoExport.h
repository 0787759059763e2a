#pragma once
// Marks what the annotation library exports.
#define RKANNO_API __attribute__((visibility("default")))
