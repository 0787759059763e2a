#pragma once
// Marks what the resource manager library exports.
#define VXRESMGR_API __attribute__((visibility("default")))
