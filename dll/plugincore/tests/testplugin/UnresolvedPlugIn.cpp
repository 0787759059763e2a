// A library that needs a function no loaded library has: the loader refuses it.
extern "C" int VXPI_NowhereDefined();
extern "C" __attribute__((visibility("default"))) int VXPI_CreatePlugIn() { return VXPI_NowhereDefined(); }
