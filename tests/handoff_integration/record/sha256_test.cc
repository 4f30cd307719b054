// The digest against the published test vectors, and the same digests fed
// in pieces that cross the 64-byte block and the padding boundaries.
#include "record/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace suite {
namespace {

struct Vector {
  std::string message;
  const char* digest;
};

std::vector<Vector> known_vectors() {
  return {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // 55 and 56 bytes: the last length that pads within the block, and
      // the first that needs another block.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
}

TEST(Sha256Test, KnownVectorsInOneCall) {
  for (const Vector& v : known_vectors()) {
    EXPECT_EQ(sha256_hex(v.message), v.digest) << "message of " << v.message.size() << " bytes";
  }
}

TEST(Sha256Test, KnownVectorsInPiecesOfEverySize) {
  for (const Vector& v : known_vectors()) {
    if (v.message.size() > 1000) {
      continue;
    }
    for (std::size_t piece = 1; piece <= 70; ++piece) {
      Sha256 hash;
      for (std::size_t at = 0; at < v.message.size(); at += piece) {
        hash.update(std::string_view(v.message).substr(at, piece));
      }
      EXPECT_EQ(hash.hex_digest(), v.digest)
          << "message of " << v.message.size() << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace suite
