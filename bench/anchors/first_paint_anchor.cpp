// The whole-process benchmarks' bare GUI program: the toolkit alone opens a
// window and paints it (ui/QtGuiAnchor.h), and the program prints its age
// at that first paint ("painted after N ms") and ends: what any program of
// the toolkit takes on this display and with this user's caches, with
// nothing of ours in between.
#include <cstdio>

#include "ui/QtGuiAnchor.h"
#include "win32/ProcessAge.h"

int main(int argc, char** argv) {
  const bool painted = plat::ui::AnchorRunUntilFirstPaint(argc, argv, 1280, 800, "Orvida anchor", [] {
    std::printf("painted after %llu ms\n", static_cast<unsigned long long>(plat::ProcessAgeMilliseconds()));
    std::fflush(stdout);
  });
  return painted ? 0 : 1;
}
