// The imaging SDK's load helper: decodes the picture files its parent asks
// for, one request at a time, until its input ends.
#include "imgsdk/ImagingLoadHelper.h"

int main() { return plat::img::ServeLoadRequests(0, 1); }
