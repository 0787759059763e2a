#pragma once
// Marks what the XML library exports; everything else stays hidden.
#define XMLP_API __attribute__((visibility("default")))
