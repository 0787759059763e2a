#pragma once
// The spelling library exports its classes through this macro; it is built with hidden visibility.
#define VXSPELL_API __attribute__((visibility("default")))
