#include "process/stream_capture.h"

#include <algorithm>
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
  in_scratch_ = stored_ >= cap_;
  if (!in_scratch_) {
    if (stored_ == bytes_.size()) grow();
    return {bytes_.data() + stored_, bytes_.size() - stored_};
  }
  if (!scratch_) scratch_ = std::make_unique_for_overwrite<char[]>(kScratchSize);
  return {scratch_.get(), kScratchSize};
}

void StreamCapture::commit(std::size_t count) {
  if (in_scratch_) {
    cut_ = cut_ || count > 0;
  } else {
    stored_ += count;
  }
}

StreamCapture::Taken StreamCapture::take() {
  bytes_.resize(stored_);
  // A small capture gives back its room; a large one keeps its reservation
  // rather than being copied (untouched reserved memory costs nothing).
  if (stored_ <= kFirstStep) bytes_.shrink_to_fit();
  Taken taken{std::move(bytes_), cut_};
  bytes_ = std::string();
  stored_ = 0;
  step_ = 0;
  cut_ = false;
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
