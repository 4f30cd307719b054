// One output stream of a child process as it is read, shared by both
// platforms' process layers. Reads go straight into the string the run
// returns: nothing captured is ever copied again, and each page of it is
// first touched once. Both matter for a tool that writes a lot, since a
// string grown by doubling copies everything it holds into fresh memory at
// every step, and first touches of memory are dear.
//
//   StreamCapture capture(cap);
//   for (;;) {
//     std::span<char> room = capture.room();
//     n = read(fd, room.data(), room.size());  // n <= room.size()
//     if (n <= 0) break;
//     capture.commit(n);
//   }
//   StreamCapture::Taken taken = capture.take();  // the bytes and the cut flag
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "process/subprocess.h"

namespace suite {

class StreamCapture {
 public:
  // Stores at most `cap` bytes. Past the cap it keeps the first half of the
  // cap and, from then on, the last bytes read in the other half, so a
  // marker a tool writes last is still there; the middle is dropped.
  explicit StreamCapture(std::size_t cap) : cap_(cap), head_(cap / 2) {}

  // Where the next read puts its bytes: free room in the stored bytes while
  // below the cap, past it the next stretch of the kept tail (or, for a cap
  // too small to keep a tail, a scratch area whose contents are dropped).
  // Never empty. Valid until the next call of room() or commit().
  std::span<char> room();
  // `count` bytes (at most the size room() gave) were read into that room.
  void commit(std::size_t count);

  // Bytes read so far, kept or not.
  std::uint64_t total() const { return total_; }

  // True once more than the cap was read.
  bool cut() const { return cut_; }

  struct Taken {
    // Exact up to the cap. Past it: the first cap/2 bytes, the line of
    // capture_cut_note, and the last cap - cap/2 bytes.
    std::string bytes;
    bool cut = false;  // more than the cap was read
  };
  // What was captured; the capture is empty afterwards, its cut flag
  // cleared with it.
  Taken take();

 private:
  void grow();

  std::size_t cap_;
  std::size_t head_;         // bytes kept from the start once cut
  std::size_t ring_at_ = 0;  // next write in [head_, cap_) once full
  std::uint64_t total_ = 0;  // bytes read, kept or not
  std::string bytes_;        // [0, stored_) read; [stored_, size()) zeroed room
  std::size_t stored_ = 0;
  std::size_t step_ = 0;
  bool cut_ = false;
  bool in_scratch_ = false;  // the last room() was the scratch area
  std::unique_ptr<char[]> scratch_;
};

// The line a cut capture holds where its middle was dropped:
// "\n[capture cut: N of M bytes not kept]\n".
std::string capture_cut_note(std::uint64_t not_kept, std::uint64_t total);

// Hands both streams' captures to `run`. A stream whose reading failed is
// reported empty rather than partial.
void hand_over_streams(ToolRun& run, StreamCapture& out, bool out_failed, StreamCapture& err,
                       bool err_failed);

}  // namespace suite
