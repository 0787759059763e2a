#pragma once
// Marks what the scripting library exports.
#define SCRIPT_API __attribute__((visibility("default")))
