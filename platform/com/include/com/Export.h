#pragma once
// Marks what the COM library exports; its header-only classes carry default
// visibility too, so that exceptions and type information are one across libraries.
#define COMP_API __attribute__((visibility("default")))
