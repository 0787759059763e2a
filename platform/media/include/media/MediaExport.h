#pragma once
// Marks what the media layer exports; everything else stays hidden.
#define MEDIAP_API __attribute__((visibility("default")))
