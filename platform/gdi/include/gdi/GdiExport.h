#pragma once
// Marks what the drawing layer exports; everything else stays hidden.
#define GDIP_API __attribute__((visibility("default")))
