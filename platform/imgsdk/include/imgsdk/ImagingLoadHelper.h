#pragma once
// Load helpers: loads of picture files from a path into a box (thumbnails,
// previews; a full-size picture costs more to pass back than to decode)
// of the kinds the codec engine decodes (JPEG, PNG, TIFF, WebP) run in
// helper processes of the imaging SDK, so that threads loading side by side
// share none of the codec engine's process-wide locks, and a file that
// crashes its decoder fails only its own load, not the program. The helper
// passes the load's progress reports to the session's callback, and an
// abort asked for ends its load, as in the process. Loads from memory and
// of other kinds stay in the process, as does every load when the helper
// program cannot be started (said once on standard error).
//
// The pool keeps at most as many helpers as the affinity mask has
// processors (at least two) and no more than six (about 40 MB each), each
// started on first need and kept for the next load; a caller waits for a
// free one. A helper that dies, or that neither reports progress nor
// answers within its bound (two minutes), fails that one load with a text,
// as a failing load does, and the next load starts another. Helpers end
// when their input closes: EndLoadHelpers and the end of the process close
// it and reap them.
#include <sys/types.h>

#include <string>
#include <vector>

#include "imgsdk/ImagingExport.h"
#include "imgsdk/ImagingSdk.h"

namespace plat::img {

// The helper program's loop: answers requests from `input` on `output`
// until the input ends; gives the program's exit code.
IMAGING_API int ServeLoadRequests(int input, int output);

// Ends the helpers that are not loading now (those that are end when their
// load returns); later loads start new ones.
IMAGING_API void EndLoadHelpers();

// While one of these lives, every load runs in the process.
class IMAGING_API LoadHelpersOffForTesting {
 public:
  LoadHelpersOffForTesting();
  ~LoadHelpersOffForTesting();
  LoadHelpersOffForTesting(const LoadHelpersOffForTesting&) = delete;
  LoadHelpersOffForTesting& operator=(const LoadHelpersOffForTesting&) = delete;
};

// While one of these lives, helpers are started from `program` in place of
// the one built beside the library, and a load waits at most `waitMs` for
// its helper's answer; `hold` makes each helper wait without answering
// until it is killed (a helper that hangs).
class IMAGING_API LoadHelperSetupForTesting {
 public:
  LoadHelperSetupForTesting(const std::string& program, int waitMs, bool hold);
  ~LoadHelperSetupForTesting();
  LoadHelperSetupForTesting(const LoadHelperSetupForTesting&) = delete;
  LoadHelperSetupForTesting& operator=(const LoadHelperSetupForTesting&) = delete;
};

// The process ids of the helpers running now: idle ones and those loading.
IMAGING_API std::vector<pid_t> LoadHelperPidsForTesting();
// The session's whole picture as the helpers pass it (pixels, table, mask,
// record values, metadata); empty without picture.
IMAGING_API std::vector<unsigned char> PictureBytesForTesting(Session session);
// The helpers' program as found beside the library (empty when missing).
IMAGING_API std::string LoadHelperProgramForTesting();

}  // namespace plat::img
