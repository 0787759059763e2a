#pragma once
// Marks what the web library exports; everything else stays hidden.
#define WEBP_API __attribute__((visibility("default")))
