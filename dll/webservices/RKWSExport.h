#pragma once
// Marks what the web-services library exports.
#define RKWS_API __attribute__((visibility("default")))
