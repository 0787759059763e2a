#pragma once
// The vision library exports its classes through this macro; it is built with hidden visibility.
#define VXVISION_API __attribute__((visibility("default")))
