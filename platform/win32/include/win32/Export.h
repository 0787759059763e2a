#pragma once
// Marks what the platform library exports; everything else stays hidden.
#define WIN32P_API __attribute__((visibility("default")))
