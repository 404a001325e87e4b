// SPDX-License-Identifier: MIT
// The two sides of the encoders' byte sink: the file side's gathering of small pieces, and a
// file that appears under its name whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "core/byte_sink.h"
#include "core/exceptions.h"
#include "core/files.h"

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
  OutputFile file = OutputFile::CreateNew(path.string());
  FileSink sink(file);
  // Until it is complete the file has no name.
  const auto written = [&] {
    struct stat info;
    return ::fstat(file.Descriptor(), &info) == 0 ? size_t(info.st_size) : size_t(-1);
  };
  MemorySink memory;
  Bytes expected;
  uint8_t next = 0;
  for (const Call& call : calls) {
    std::vector<Bytes> data;
    std::vector<ByteSpan> pieces;
    for (const size_t size : call.pieces) {
      Bytes& d = data.emplace_back(size);
      for (uint8_t& b : d) b = next++;
      expected.insert(expected.end(), d.begin(), d.end());
    }
    for (const Bytes& d : data) pieces.push_back(BytesOf(d.data(), d.size()));
    sink.WritePieces(pieces);
    memory.WritePieces(pieces);
    EXPECT_EQ(written(), call.onDisk) << expected.size();
    EXPECT_FALSE(fs::exists(path));
  }
  sink.Flush();
  file.Commit();
  EXPECT_EQ(ReadFile(path), expected);
  EXPECT_EQ(memory.Bytes(), expected);
}

// Whatever happens during the encoding, the folder holds the complete file under its name or
// nothing of it, and a file of that name, there before or come meanwhile, is never replaced.
TEST_F(ByteSinkTest, AFileAppearsWholeOrNotAtAll) {
  const fs::path path = dir_ / "shot";
  const auto folderHolds = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    return names;
  };
  const auto say = [](const char* text) {
    return
        [text](ByteSink& sink) { sink.Write(std::as_bytes(std::span(text, std::strlen(text)))); };
  };

  // A failed encoding leaves nothing, not even its bytes under another name.
  const auto failing = [&](ByteSink& sink) {
    say("gathered")(sink);
#ifndef _WIN32
    // Windows has no unnamed files: there the bytes wait under a hidden name.
    EXPECT_TRUE(folderHolds().empty());
#endif
    throw EJPEG(41);
  };
  EXPECT_THROW(EncodeToFile(path.string(), failing), EJPEG);
  EXPECT_TRUE(folderHolds().empty());

  EncodeToFile(path.string(), say("ok"));
  EXPECT_EQ(ReadFile(path), (Bytes{'o', 'k'}));

  // A name taken is refused before anything is encoded, and the file there is kept.
  bool encoded = false;
  try {
    EncodeToFile(path.string(), [&](ByteSink&) { encoded = true; });
    ADD_FAILURE() << "a file was replaced";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + path.string() + "\". File exists");
  }
  EXPECT_FALSE(encoded);
  EXPECT_EQ(ReadFile(path), (Bytes{'o', 'k'}));

  // A file that takes the name while the shot is encoded is kept as well.
  const fs::path other = dir_ / "other";
  EXPECT_THROW(EncodeToFile(other.string(),
                            [&](ByteSink& sink) {
                              std::ofstream(other) << "theirs";
                              say("mine")(sink);
                            }),
               EFCreateError);
  EXPECT_EQ(ReadFile(other), (Bytes{'t', 'h', 'e', 'i', 'r', 's'}));
  EXPECT_EQ(folderHolds().size(), 2u);

  // A missing folder is told before anything is encoded.
  EXPECT_THROW(
      EncodeToFile((dir_ / "missing" / "shot").string(), [&](ByteSink&) { encoded = true; }),
      EFCreateError);
  EXPECT_FALSE(encoded);
}

}  // namespace
}  // namespace pruvo
