// A library in the plug-in's form whose one export has another name.
extern "C" __attribute__((visibility("default"))) int VXPI_SomethingElse() { return 1; }
