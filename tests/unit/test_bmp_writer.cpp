// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/exceptions.h"
#include "core/pixel_buffer.h"
#include "formats/bmp/bmp_writer.h"
#include "tests/support/format_files.h"

namespace pruvo {
namespace {

// Writes bitmaps of several pixel formats with WriteBmpFile and checks the files byte by byte
// against the BMP layout: a 14-byte file header, a 40-byte information header, an optional colour
// table, then rows stored bottom up and padded to a multiple of four bytes. The tests share a
// fixture that gives each one its own scratch folder, a helper that paints a small known picture,
// and little-endian readers for the header fields. The last tests cover empty bitmaps, a name
// already taken and a missing folder.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The top byte is widened before its shift, because a byte of 128 or more shifted by 24 would run
// into the sign bit of int. The caller must make sure that at + 3 lies inside the vector.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// The process id and the test's name go into the folder name, so tests running side by side, in
// one run or several, do not meet each other's files.
class BmpWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("bmp-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

// A 3 x 2 picture whose pixels all differ, in its own format.
TBitmap Pattern(PixelFormat format, std::vector<RgbQuad> palette = {}) {
  // An indexed format needs its palette here, since PixelOf below picks the pixel values from it.
  TBitmap b(format, std::move(palette));
  b.SetSize(3, 2);
  const Rgb colours[2][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                             {{255, 255, 255}, {0, 0, 0}, {128, 64, 32}}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.SetPixel(x, y, b.PixelOf(colours[y][x]));
  return b;
}

// A picture whose memory comes from elsewhere (the display's shared segment) may carry any bytes
// in its row padding: the file's padding is zero all the same.
TEST_F(BmpWriter, RowPaddingIsZeroOverDirtyMemory) {
  // pixelBytes is the part of a row that holds pixels; the rest up to the next multiple of four is
  // padding: 3 + 1, 2 + 2 and 5 + 3 bytes.
  struct Case {
    PixelFormat format;
    int width;
    size_t pixelBytes;
  };
  const Case cases[] = {{PixelFormat::Indexed(8), 3, 3},
                        {PixelFormat::Rgb555(), 1, 2},
                        {PixelFormat::Indexed(8), 5, 5}};
  for (const Case& c : cases) {
    TBitmap b(c.format, std::vector<RgbQuad>(256));
    // The size is set first because ByteSize, which measures the replacement buffer, depends on
    // it.
    b.SetSizeUnfilled(c.width, 4);
    PixelBuffer dirty(b.ByteSize());
    std::memset(dirty.data(), 0xAB, dirty.size());
    b.UseRows(std::move(dirty));
    // The writer refuses a name that exists, so the file of the previous case has to go before the
    // same name is used again.
    std::filesystem::remove(Path("p.bmp"));
    WriteBmpFile(b, Path("p.bmp"));
    const std::vector<uint8_t> file = ReadFile(Path("p.bmp"));
    const size_t rowBytes = b.RowBytes();
    // The header field at offset 10 says where the pixels start, which differs by case: 54 without
    // a colour table, 54 + 4 * 256 = 1078 with one.
    const size_t first = Le32(file, 10);
    ASSERT_EQ(file.size(), first + rowBytes * 4);
    for (size_t row = 0; row < 4; ++row) {
      for (size_t i = 0; i < rowBytes; ++i) {
        EXPECT_EQ(file[first + row * rowBytes + i], i < c.pixelBytes ? 0xAB : 0)
            << "width " << c.width << " row " << row << " byte " << i;
      }
    }
  }
}

TEST_F(BmpWriter, GoldenBytesAt32Bits) {
  const TBitmap b = Pattern(PixelFormat::Rgb32());
  WriteBmpFile(b, Path("a.bmp"));
  // The file size is 54 + 3 * 2 * 4 = 78, and the 24 in the information header is the pixel data
  // alone. Each pixel is blue, green, red and a zero byte, so (128, 64, 32) reads 32, 64, 128, 0.
  const std::vector<uint8_t> expected = {
      'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
      40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // information header
      // bottom row first: white, black, (128, 64, 32); then red, green, blue
      255, 255, 255, 0, 0, 0, 0, 0, 32, 64, 128, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
  EXPECT_EQ(ReadFile(Path("a.bmp")), expected);
}

TEST_F(BmpWriter, RowPaddingAtEveryDepth) {
  // rowBytes is written out by hand instead of being taken from the bitmap: 1365 pixels of 16 bits
  // are 2730 bytes, padded to 2732, while 1366 fill 2732 exactly.
  struct Case {
    PixelFormat format;
    int width, height;
    size_t rowBytes;
    int fileBits;
  };
  std::vector<RgbQuad> grey(256);
  for (int i = 0; i < 256; ++i) grey[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
  const Case cases[] = {
      {PixelFormat::Rgb32(), 1920, 1080, 7680, 32}, {PixelFormat::Bgr24(), 1, 3, 4, 24},
      {PixelFormat::Rgb565(), 1366, 2, 2732, 16},   {PixelFormat::Rgb565(), 1365, 2, 2732, 16},
      {PixelFormat::Rgb555(), 1365, 2, 2732, 16},   {PixelFormat::Indexed(8), 800, 600, 800, 8},
      {PixelFormat::Indexed(8), 3, 1, 4, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format.bitsPerPixel) + " bits, width " + std::to_string(c.width));
    TBitmap b(c.format, c.format.IsIndexed() ? grey : std::vector<RgbQuad>{});
    // Nothing is painted afterwards: the white checked below is what SetSize leaves in a new
    // bitmap.
    b.SetSize(c.width, c.height);
    std::filesystem::remove(Path("p.bmp"));
    WriteBmpFile(b, Path("p.bmp"));
    const std::vector<uint8_t> f = ReadFile(Path("p.bmp"));
    const size_t colours = c.fileBits <= 8 ? 256 : 0;
    const size_t offset = 54 + 4 * colours;
    ASSERT_EQ(f.size(), offset + c.rowBytes * c.height);
    EXPECT_EQ(Le32(f, 2), f.size());
    EXPECT_EQ(Le32(f, 10), offset);
    EXPECT_EQ(Le32(f, 18), uint32_t(c.width));
    EXPECT_EQ(Le32(f, 22), uint32_t(c.height));
    EXPECT_EQ(Le16(f, 28), c.fileBits);
    EXPECT_EQ(Le32(f, 30), 0u);
    EXPECT_EQ(Le32(f, 34), c.rowBytes * c.height);
    EXPECT_EQ(Le32(f, 46), colours);
    // Every pixel is white; padding bytes are zero.
    const size_t used = size_t(c.width) * c.fileBits / 8;
    for (int row = 0; row < c.height; ++row) {
      const uint8_t* r = f.data() + offset + c.rowBytes * row;
      for (size_t i = used; i < c.rowBytes; ++i) ASSERT_EQ(r[i], 0) << "padding byte " << i;
    }
    const uint8_t* first = f.data() + offset;
    if (c.fileBits == 16) {
      // A 5-6-5 white copied unconverted would be 0xFFFF, so this also proves the conversion for
      // the Rgb565 cases.
      EXPECT_EQ(first[0] | first[1] << 8, 0x7FFF);  // 5-5-5 white
    } else if (c.fileBits == 24) {
      // The AND is 255 only if all three bytes are.
      EXPECT_EQ(first[0] & first[1] & first[2], 255);
    } else if (c.fileBits == 8) {
      EXPECT_EQ(first[0], 255);  // nearest entry to white
    }
  }
  // The 1080p desktop of the description: 8,294,454 bytes.
  EXPECT_EQ(54 + 7680 * 1080, 8294454);
}

TEST_F(BmpWriter, SixteenBitDisplaysAreWrittenFiveFiveFive) {
  for (const PixelFormat format : {PixelFormat::Rgb565(), PixelFormat::Rgb555()}) {
    const TBitmap b = Pattern(format);
    std::filesystem::remove(Path("s.bmp"));
    WriteBmpFile(b, Path("s.bmp"));
    const std::vector<uint8_t> f = ReadFile(Path("s.bmp"));
    // Three pixels take 6 bytes, padded to 8 per row.
    ASSERT_EQ(f.size(), 54u + 8 * 2);
    // Bottom row: white, black, (128, 64, 32) -> 5-bit 16, 8, 4; top row: red, green, blue.
    const uint16_t expected[2][3] = {{0x7FFF, 0x0000, 16 << 10 | 8 << 5 | 4},
                                     {0x7C00, 0x03E0, 0x001F}};
    for (int row = 0; row < 2; ++row)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(Le16(f, 54 + 8 * row + 2 * x), expected[row][x]) << row << "," << x;
  }
}

TEST_F(BmpWriter, PaletteBecomesTheColourTable) {
  std::vector<RgbQuad> palette(256);
  for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(255 - i), uint8_t(i / 2), uint8_t(i), 0};
  const TBitmap b = Pattern(PixelFormat::Indexed(8), palette);
  WriteBmpFile(b, Path("i.bmp"));
  const std::vector<uint8_t> f = ReadFile(Path("i.bmp"));
  // Pixels start at 54 + 1024 = 1078, and each row is three indexes and one padding byte, so the
  // top row starts at 1078 + 4.
  ASSERT_EQ(f.size(), 54u + 1024 + 4 * 2);
  EXPECT_EQ(Le32(f, 46), 256u);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(f[54 + 4 * i], palette[i].blue);
    EXPECT_EQ(f[54 + 4 * i + 1], palette[i].green);
    EXPECT_EQ(f[54 + 4 * i + 2], palette[i].red);
    EXPECT_EQ(f[54 + 4 * i + 3], 0);
  }
  // The top row (red, green, blue) is stored last, as the nearest palette indexes.
  EXPECT_EQ(f[1078 + 4], b.PixelOf({255, 0, 0}));
  EXPECT_EQ(f[1078 + 5], b.PixelOf({0, 255, 0}));
}

TEST_F(BmpWriter, EmptyBitmapGivesAnEmptyFile) {
  for (const auto& [w, h] : {std::pair{0, 0}, {5, 0}, {0, 5}}) {
    TBitmap b;
    b.SetSize(w, h);
    // With either side zero the writer still creates the file, without even a header; file_size
    // would throw if there were none.
    WriteBmpFile(b, Path("e.bmp"));
    EXPECT_EQ(std::filesystem::file_size(Path("e.bmp")), 0u);
    std::filesystem::remove(Path("e.bmp"));
  }
}

TEST_F(BmpWriter, NeverReplacesAFile) {
  { std::ofstream(Path("r.bmp")) << std::string(100000, 'x'); }
  // Only EFCreateError is caught: any other exception leaves the test body and fails it. The old
  // content is far longer than the 78 bytes of the new picture, so a file that had been truncated
  // and rewritten would show in its size.
  try {
    WriteBmpFile(Pattern(PixelFormat::Rgb32()), Path("r.bmp"));
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + Path("r.bmp") + "\". File exists");
  }
  EXPECT_EQ(std::filesystem::file_size(Path("r.bmp")), 100000u);
}

TEST_F(BmpWriter, MissingFolderIsACreateError) {
  // The writer does not create folders on the way to the file, and reports this with the same
  // exception type as a name already taken.
  EXPECT_THROW(WriteBmpFile(Pattern(PixelFormat::Rgb32()), Path("missing/x.bmp")), EFCreateError);
}

}  // namespace
}  // namespace pruvo
