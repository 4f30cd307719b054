// StreamCapture fed directly, read by read, so each boundary (its growth
// steps, the cap inside a read, a zero cap) can be hit exactly.
#include "process/stream_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "probe/probe_protocol.h"

namespace suite {
namespace {

constexpr std::size_t KiB = 1024;

TEST(StreamCaptureTest, StoresExactlyUpToTheCapThenKeepsHeadAndTail) {
  static const struct {
    const char* name;
    std::size_t cap;
    std::size_t written;
    std::size_t largest_read;  // a read takes at most this much of its room
  } kCases[] = {
      {"nothing written", 1000, 0, 64 * KiB},
      {"small output, one read", 64 * KiB, 100, 64 * KiB},
      {"one byte reads", 1000, 999, 1},
      {"exactly the cap", 1000, 1000, 7},
      {"one byte over the cap", 1000, 1001, 64 * KiB},
      {"cap reached inside a read", 5000, 9000, 4096},
      {"across several growth steps", 64 << 20, 3 * 1024 * KiB + 17, 1024 * KiB},
      {"past the cap for many reads", 100 * KiB, 5 * 1024 * KiB, 64 * KiB},
      {"zero cap", 0, 5000, 64 * KiB},
      {"cap of one byte", 1, 5000, 3},
      {"odd cap, the tail wraps many times", 1001, 100 * KiB, 333},
      {"tail ends exactly at the ring's end", 1000, 1500, 500},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string data = probe::pattern(c.written, probe::kStdoutSeed);
    StreamCapture capture(c.cap);
    std::size_t done = 0;
    bool room_overshot_cap = false;
    while (done < data.size()) {
      const std::span<char> room = capture.room();
      ASSERT_FALSE(room.empty());
      if (done < c.cap && room.size() > c.cap - done) room_overshot_cap = true;
      const std::size_t n = std::min({room.size(), c.largest_read, data.size() - done});
      std::memcpy(room.data(), data.data() + done, n);
      capture.commit(n);
      done += n;
    }
    EXPECT_FALSE(room_overshot_cap) << "room below the cap reached past it";
    EXPECT_EQ(capture.cut(), c.written > c.cap);
    const StreamCapture::Taken taken = capture.take();
    EXPECT_EQ(taken.cut, c.written > c.cap) << "take() lost the cut flag";
    // Past the cap: the first half of the cap, the note, the last bytes.
    const std::string expected =
        c.written <= c.cap
            ? data
            : data.substr(0, c.cap / 2) + "\n[capture cut: " + std::to_string(c.written - c.cap) +
                  " of " + std::to_string(c.written) + " bytes not kept]\n" +
                  data.substr(c.written - (c.cap - c.cap / 2));
    EXPECT_TRUE(taken.bytes == expected)
        << "kept " << taken.bytes.size() << " bytes, not the expected " << expected.size();
    const StreamCapture::Taken again = capture.take();
    EXPECT_TRUE(again.bytes.empty()) << "take() left bytes behind";
    EXPECT_FALSE(again.cut) << "take() left the cut flag behind";
  }
}

// A read that returns nothing (end of stream) changes nothing.
TEST(StreamCaptureTest, AnEmptyCommitKeepsTheRoom) {
  StreamCapture capture(10);
  const std::span<char> first = capture.room();
  capture.commit(0);
  const std::span<char> second = capture.room();
  EXPECT_EQ(first.data(), second.data());
  EXPECT_EQ(second.size(), 10u);
  EXPECT_FALSE(capture.cut());
}

}  // namespace
}  // namespace suite
