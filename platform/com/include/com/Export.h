#pragma once
// The COM layer is header-only so far; its classes still carry default
// visibility so that exceptions and type information are one across libraries.
#define COMP_API __attribute__((visibility("default")))
