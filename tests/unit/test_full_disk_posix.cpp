// SPDX-License-Identifier: MIT
// A full disk while a shot is written, for every writer: a write error and no file left. The
// disk is made full with a limit on the size of the files this process writes (RLIMIT_FSIZE),
// which only Linux has.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "core/byte_sink.h"
#include "core/exceptions.h"
#include "formats/bmp/bmp_writer.h"
#include "formats/jpeg/jpeg_writer.h"
#include "formats/png/png_writer.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/format_files.h"
#include "tests/support/png_support.h"
#include "tests/support/test_folder.h"

namespace pruvo {
namespace {

namespace fs = std::filesystem;

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test::MakeTestFolder("full-disk-test"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes with the file size limited to `bytes`: the write must fail as a write error and leave
  // no file of the name.
  void ExpectWriteErrorAndNoFile(rlim_t bytes, const std::string& name,
                                 const std::function<void(const std::string&)>& write) {
    const std::string path = (dir_ / name).string();
    try {
      test::FileSizeLimit full(bytes);
      write(path);
      ADD_FAILURE() << "no error for " << name;
    } catch (const EWriteError& e) {
      EXPECT_STREQ(e.what(), "Stream write error") << name;
    }
    EXPECT_FALSE(fs::exists(path)) << name;
  }

  fs::path dir_;
};

TBitmap Noise(PixelFormat format, int size) {
  TBitmap bitmap(format);
  bitmap.SetSize(size, size);
  test::PaintNoise(bitmap, 1);
  return bitmap;
}

TEST_F(FullDisk, Bmp) {
  ExpectWriteErrorAndNoFile(40, "full.bmp", [](const std::string& path) {
    WriteBmpFile(Noise(PixelFormat::Rgb565(), 3), path);
  });
}

TEST_F(FullDisk, Jpeg) {
  auto jpeg = BitmapToJpeg(Noise(PixelFormat::Rgb32(), 20), 50);
  ExpectWriteErrorAndNoFile(100, "full.jpg",
                            [&](const std::string& path) { WriteJpegFile(*jpeg, path); });
}

// A small file leaves at the final flush, a large one with its first chunk.
TEST_F(FullDisk, Png) {
  for (const int size : {3, 400}) {
    const auto png = BitmapToPng(Noise(PixelFormat::Rgb32(), size));
    ExpectWriteErrorAndNoFile(20, "full-" + std::to_string(size) + ".png",
                              [&](const std::string& path) { WritePngFile(*png, path); });
  }
}

// The bytes still gathered at the end leave, and their failure is reported.
TEST_F(FullDisk, GatheredBytesOfAnEncoding) {
  ExpectWriteErrorAndNoFile(1, "full", [](const std::string& path) {
    EncodeToFile(path, [](ByteSink& sink) {
      const char text[] = "ab";
      sink.Write(std::as_bytes(std::span(text, std::strlen(text))));
    });
  });
}

}  // namespace
}  // namespace pruvo
