#pragma once
// Marks what the audio tag library exports; everything else stays hidden.
#define AUDIOTAGP_API __attribute__((visibility("default")))
