#pragma once
// CRKIEManager: the import/export manager. This header holds what its
// callers need of it so far: the resolution of an execution context into
// the file ids it stands for, which the drop context of scripts and the
// modules share.
//
// Used on the user-interface thread (or a script engine's), with the
// engine's own locks; it holds no lock.
#include <vector>

#include "src/app/atlclasses/ExecutionContext.h"
#include "win32/WinTypes.h"

class CRKIEManager {
 public:
  // ResolveContextFiles's flag: sub-folders and sub-categories are followed
  // whatever the record's recursive code.
  enum : int { eResolveRecursive = 1 };

  // The list is emptied, then holds the files the record stands for, read
  // from the running application's open database (none without one):
  //   exctDB          every file of the catalogue, ascending;
  //   exctFolder      each folder's files in the record's order, appended
  //                   (each folder's ascending; with its sub-folders' when
  //                   recursive); a folder the catalogue lacks adds nothing;
  //   exctCategory    the union of the categories' files, ascending: the
  //                   computed set when recursive (assigned, formula and
  //                   sub-categories), else the hand-assigned files; the
  //                   all-files category gives every file and ends the walk;
  //   exctCollection  the union of the collections' files, ascending;
  //   exctFile        the ids as they stand, order and repetitions kept;
  //   anything else   nothing (the paths of exctHDROP are no catalogue files).
  // Recursive means the flag eResolveRecursive or the recursive code 1; the
  // code 0 of a new record is not recursive. An id the engine does not know
  // adds nothing. The manager is the caller's (null from the script objects);
  // the resolution reads only the engine.
  static void ResolveContextFiles(CRKIEManager* manager, const SExecutionContext& context, std::vector<UINT>& files,
                                  int flag);
};
