#pragma once
// Marks what the imaging layer exports; everything else stays hidden.
#define IMAGING_API __attribute__((visibility("default")))
