// The first bytes of a file, read before the printer is touched, are handed on first: the job is
// exactly the file, whatever the sizes of the head, the file and the pieces.
#include "printing/peeked_source.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_print_source.h"

namespace vantrelo {
namespace {

std::string Bytes(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

TEST(PeekedSource, TheJobIsTheFileWhateverTheSizes) {
  const struct {
    std::size_t file, head, piece;
  } cases[] = {{1, 16, 8}, {16, 16, 8}, {17, 16, 8}, {100, 16, 8}, {100, 16, 40}, {100, 16, 16}, {5, 0, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.file << " bytes, head " << c.head << ", pieces of " << c.piece);
    TFakePrintSource file(Bytes(c.file));
    TPeekedSource source(file, c.head);
    EXPECT_EQ(source.Head(), Bytes(c.file).substr(0, c.head));
    EXPECT_EQ(source.Size(), c.file);
    std::string job;
    std::string piece(c.piece, '\0');
    for (std::uint64_t left = source.Size(); left > 0;) {
      const std::size_t n = source.ReadPiece(reinterpret_cast<unsigned char*>(piece.data()), piece.size());
      ASSERT_EQ(n, std::min<std::uint64_t>(left, c.piece));  // exactly a piece, as every source gives
      job.append(piece, 0, n);
      left -= n;
    }
    EXPECT_EQ(job, Bytes(c.file));
  }
}

}  // namespace
}  // namespace vantrelo
