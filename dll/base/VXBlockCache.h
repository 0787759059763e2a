#pragma once
// VXBlockCache: the blocks of one class's objects freed on a thread, kept
// for the next objects that thread makes of it. Trees of a thousand nodes
// are built and freed at every click in a view; a node taken back from the
// cache costs no search of the global allocator.
//
// Invariants: only blocks of exactly sizeof(Object) are kept, at most kMost
// of them per thread (a few hundred kilobytes for the program's nodes).
// Once the thread's cache is destroyed (a tree held by a static object
// freed at exit), blocks go straight to the global allocator. Any thread
// may free a block any thread made: each gives to its own cache. Under the
// address checker nothing is kept: its quarantine keeps a freed block from
// being reused at once, so that a pointer followed after its object went is
// caught (a kept block would be the next object of the class, alive).
//
// Error rule: Take throws std::bad_alloc as operator new does; Give never
// throws and never allocates (a delete must not).
#include <cstddef>
#include <new>
#include <vector>

template <typename Object, size_t kMost>
class VXBlockCache {
 public:
  // A block for an object of size bytes: a kept one where it is of the class's size.
  static void* Take(size_t size) {
    if (kKeeps && size == sizeof(Object) && !Gone()) {
      std::vector<void*>& blocks = Blocks().blocks;
      if (!blocks.empty()) {
        void* block = blocks.back();
        blocks.pop_back();
        return block;
      }
    }
    return ::operator new(size);
  }

  static void* TakeNoThrow(size_t size) noexcept {
    try {
      return Take(size);
    } catch (...) {
      return nullptr;
    }
  }

  // The block of a freed object of size bytes, kept or given back.
  static void Give(void* block, size_t size) noexcept {
    if (block == nullptr) return;
    if (kKeeps && size == sizeof(Object) && !Gone()) {
      std::vector<void*>& blocks = Blocks().blocks;
      if (blocks.size() < kMost) {
        // Room for them all at once: the push below never allocates.
        if (blocks.capacity() == 0) {
          try {
            blocks.reserve(kMost);
          } catch (...) {
            ::operator delete(block);
            return;
          }
        }
        blocks.push_back(block);
        return;
      }
    }
    ::operator delete(block);
  }

 private:
#if defined(__SANITIZE_ADDRESS__)
  static constexpr bool kKeeps = false;
#else
  static constexpr bool kKeeps = true;
#endif

  struct SBlocks {
    std::vector<void*> blocks;
    ~SBlocks() {
      Gone() = true;
      for (void* block : blocks) ::operator delete(block);
    }
  };

  static bool& Gone() {
    thread_local bool gone = false;
    return gone;
  }
  static SBlocks& Blocks() {
    thread_local SBlocks blocks;
    return blocks;
  }
};
