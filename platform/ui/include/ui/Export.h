#pragma once
// Marks what the USER layer exports; everything else stays hidden.
#define UIP_API __attribute__((visibility("default")))
