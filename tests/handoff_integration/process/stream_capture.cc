#include "process/stream_capture.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

namespace suite {
namespace {

// The room made at a time starts small (most runs print a few lines) and
// doubles up to a size that stays in the cache between being zeroed and
// being read into.
constexpr std::size_t kFirstStep = std::size_t{16} << 10;
constexpr std::size_t kLargestStep = std::size_t{1} << 20;
// Once a stream outgrows its first step, the string reserves its whole cap
// (up to this much) at once: untouched reserved memory costs nothing, and a
// string that does not reallocate does not copy what it holds. Past this,
// the string grows as strings do.
constexpr std::size_t kLargestReservation = std::size_t{1} << 30;
// Past the cap, the bytes land here and are dropped.
constexpr std::size_t kScratchSize = std::size_t{1} << 20;

}  // namespace

void StreamCapture::grow() {
  const bool first = step_ == 0;
  step_ = first ? kFirstStep : std::min(step_ * 2, kLargestStep);
  if (!first) {
    const std::size_t wanted = std::min(cap_, kLargestReservation);
    if (bytes_.capacity() < wanted) bytes_.reserve(wanted);
  }
  bytes_.resize(std::min(cap_, bytes_.size() + step_));
}

std::span<char> StreamCapture::room() {
  in_scratch_ = false;
  if (stored_ < cap_) {
    if (stored_ == bytes_.size()) grow();
    return {bytes_.data() + stored_, bytes_.size() - stored_};
  }
  // Full: the tail half is a ring, overwritten oldest first.
  if (cap_ > head_) {
    if (ring_at_ < head_ || ring_at_ == cap_) ring_at_ = head_;
    return {bytes_.data() + ring_at_, cap_ - ring_at_};
  }
  in_scratch_ = true;
  if (!scratch_) scratch_ = std::make_unique_for_overwrite<char[]>(kScratchSize);
  return {scratch_.get(), kScratchSize};
}

void StreamCapture::commit(std::size_t count) {
  total_ += count;
  if (stored_ < cap_) {
    stored_ += count;
    return;
  }
  cut_ = cut_ || count > 0;
  if (!in_scratch_) ring_at_ += count;
}

std::string capture_cut_note(std::uint64_t not_kept, std::uint64_t total) {
  return "\n[capture cut: " + std::to_string(not_kept) + " of " + std::to_string(total) +
         " bytes not kept]\n";
}

StreamCapture::Taken StreamCapture::take() {
  bytes_.resize(stored_);
  if (cut_) {
    // The ring's oldest bytes start where the next write would have gone.
    if (cap_ > head_ && ring_at_ >= head_) {
      std::rotate(bytes_.begin() + static_cast<std::ptrdiff_t>(head_),
                  bytes_.begin() + static_cast<std::ptrdiff_t>(ring_at_), bytes_.end());
    }
    bytes_.insert(head_, capture_cut_note(total_ - stored_, total_));
  }
  // A small capture gives back its room; a large one keeps its reservation
  // rather than being copied (untouched reserved memory costs nothing).
  if (stored_ <= kFirstStep) bytes_.shrink_to_fit();
  Taken taken{std::move(bytes_), cut_};
  bytes_ = std::string();
  stored_ = 0;
  step_ = 0;
  cut_ = false;
  ring_at_ = 0;
  total_ = 0;
  return taken;
}

void hand_over_streams(ToolRun& run, StreamCapture& out, bool out_failed, StreamCapture& err,
                       bool err_failed) {
  StreamCapture::Taken taken_out = out_failed ? StreamCapture::Taken{} : out.take();
  StreamCapture::Taken taken_err = err_failed ? StreamCapture::Taken{} : err.take();
  run.stdout_bytes = std::move(taken_out.bytes);
  run.stdout_cut = taken_out.cut;
  run.stderr_bytes = std::move(taken_err.bytes);
  run.stderr_cut = taken_err.cut;
}

}  // namespace suite
