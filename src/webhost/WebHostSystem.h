#pragma once
// What orvida-web needs of the operating system that no platform call of the
// system stands for: the signals that stop it, the terminal, the data folders'
// search list and files made private from their first byte. POSIX paths only; the rest
// of the program works in the system's Windows paths.
//
// Error rule: calls that make or write something answer with bool and leave
// errno; nothing throws.
#include <string>

namespace webhost {

// SIGINT and SIGTERM are blocked in every thread and taken by one watcher
// thread; call in main before any other thread starts. The first
// signal runs onFirst (on the watcher's thread); any later one ends the
// program at once with 130.
void WatchStopSignals(void (*onFirst)());

// Keeps the heap to a few arenas while the run catalogues folders: the
// update queue's workers, two a processor, would each get one of their
// own, and each arena keeps what its thread once needed (measured: 850 MB
// resident for 250 MB in use at the end of a first catalogue of 2,000
// camera pictures on 15 processors); four then. A run that only serves a
// catalogue gets sixteen: a worker thread stays with its arena and waits
// for its lock, and with four a hundred kept-alive connections' threads
// queued there (the default-fields list at 1,000,000 files on 6
// processors: 3,100-3,400 requests a second, 1.12-1.29 ms of processor a
// request; with eight 4,000 and 1.19 ms; with sixteen 4,100-5,300 and
// 0.98-1.07 ms; thirty-two gave no more). Call before any other thread
// starts.
void LimitHeapArenas(bool cataloguing);
// Puts the folder first in XDG_DATA_DIRS of this process.
void PrependDataDir(const std::string& folder);
// The folder holding this program.
std::string ProgramFolder();
bool MakeFolders(const std::string& folder);
bool Exists(const std::string& path);
// A new file of mode 0600 with the text; false when it exists already.
bool WriteNewPrivateFile(const std::string& path, const std::string& text);
// A new, empty file of mode 0600; false when it exists already.
bool MakeEmptyPrivateFile(const std::string& path);
// An absolute, normalised form of a path typed on the command line.
std::string AbsolutePath(const std::string& path);
bool IsTerminal(int fd);
// One line from standard input, without its line break; without echo when
// standard input is a terminal.
bool ReadSecretLine(std::string& line);

}  // namespace webhost
