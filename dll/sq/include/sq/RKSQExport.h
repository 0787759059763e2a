#pragma once
// Marks what the database library exports; everything else stays hidden.
#define RKSQ_API __attribute__((visibility("default")))
