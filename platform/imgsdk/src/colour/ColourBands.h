#pragma once
// Rows of a picture worked in bands on all cores.
#include <functional>

namespace plat::img::colour {

// Calls work(first, end) for bands of the rows 0..rows-1, from worker
// threads and the calling thread. The calling thread alone calls
// progress(rows done), between its bands; false stops the run: no new band
// starts, and the result is false.
bool RunInBands(int rows, const std::function<void(int first, int end)>& work,
                const std::function<bool(int done)>& progress);

}  // namespace plat::img::colour
