#pragma once
// Marks what the shared GUI library exports.
#define RKGUI_API __attribute__((visibility("default")))
