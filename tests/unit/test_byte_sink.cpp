// The two sides of the encoders' byte sink: the file side's gathering of small pieces, and the
// file made before anything is encoded into it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "platform/core/byte_sink.h"
#include "platform/core/exceptions.h"
#include "platform/core/files.h"

namespace pruvo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ByteSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("sink-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Piece sizes of one WritePieces call each, and how many bytes are in the file after it: small
// pieces wait in the 4096-byte gathering buffer and leave with the next piece that does not fit.
TEST_F(ByteSinkTest, FileSideGathersSmallPiecesAndKeepsTheOrder) {
  struct Call {
    std::vector<size_t> pieces;
    size_t onDisk;
  };
  const Call calls[] = {
      {{8, 0, 13, 4}, 0},  // a chunk's framing: gathered
      {{4096 - 25}, 0},    // exactly fills the buffer
      {{1}, 4097},         // no room: the buffer and the byte leave together
      {{20}, 4097},
      {{8, 70000, 4}, 4097 + 20 + 70012},  // a large piece takes the gathered bytes along
      {{5}, 74129},
      {std::vector<size_t>(9, 500), 78634},  // many pieces: after the gathered ones, as they are
      {{5}, 78634},
  };
  const fs::path path = dir_ / "pieces";
  OutputFile file = OutputFile::CreateAlways(path.string());
  FileSink sink(file);
  MemorySink memory;
  Bytes expected;
  uint8_t next = 0;
  for (const Call& call : calls) {
    std::vector<Bytes> data;
    std::vector<struct iovec> pieces;
    for (const size_t size : call.pieces) {
      Bytes& d = data.emplace_back(size);
      for (uint8_t& b : d) b = next++;
      expected.insert(expected.end(), d.begin(), d.end());
    }
    for (Bytes& d : data) pieces.push_back({d.data(), d.size()});
    sink.WritePieces(pieces);
    memory.WritePieces(pieces);
    EXPECT_EQ(fs::file_size(path), call.onDisk) << expected.size();
  }
  sink.Flush();
  file.Close();
  EXPECT_EQ(ReadFile(path), expected);
  EXPECT_EQ(memory.Bytes(), expected);
}

TEST_F(ByteSinkTest, TheFileIsMadeBeforeTheEncoderRunsAndKeepsWhatReachedIt) {
  const fs::path path = dir_ / "shot";
  std::ofstream(path) << std::string(10000, 'x');
  EXPECT_THROW(EncodeToFile(path.string(),
                            [&](ByteSink& sink) {
                              EXPECT_EQ(fs::file_size(path), 0u);
                              sink.Write(std::as_bytes(std::span("gathered", 8)));
                              throw EJPEG(41);
                            }),
               EJPEG);
  EXPECT_EQ(fs::file_size(path), 0u);

  EncodeToFile(path.string(),
               [](ByteSink& sink) { sink.Write(std::as_bytes(std::span("ok", 2))); });
  EXPECT_EQ(ReadFile(path), (Bytes{'o', 'k'}));

  bool encoded = false;
  EXPECT_THROW(
      EncodeToFile((dir_ / "missing" / "shot").string(), [&](ByteSink&) { encoded = true; }),
      EFCreateError);
  EXPECT_FALSE(encoded);

  if (access("/dev/full", W_OK) == 0) {
    // The bytes still gathered at the end leave, and their failure is reported.
    EXPECT_THROW(EncodeToFile("/dev/full",
                              [](ByteSink& sink) { sink.Write(std::as_bytes(std::span("a", 1))); }),
                 EWriteError);
  }
}

}  // namespace
}  // namespace pruvo
