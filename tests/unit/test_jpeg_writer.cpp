// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

// After <cstdio>: jpeglib.h needs FILE and size_t.
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "core/exceptions.h"
#include "formats/jpeg/jpeg_writer.h"
#include "tests/support/format_files.h"
#include "tests/support/jpeg_decode.h"

namespace pruvo {
namespace {

// Checks the path from a bitmap through BitmapToJpeg and WriteJpegFile to the bytes on disk. Small
// generated pictures are saved in a temporary folder, read back, and then examined as marker
// segments, as decoded pixels, or against a stream that libjpeg makes directly. Other tests cover
// when encoding happens, which settings it uses, what failures leave behind, and the 24-bit copy
// that is made from each display format.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The size is set before any pixel is written, and each colour goes through PixelOf, so callers
// can think in red, green and blue whatever the bitmap's pixel layout.
TBitmap Picture(int width, int height, const std::function<Rgb(int, int)>& colour) {
  TBitmap b(PixelFormat::Rgb32());
  b.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, b.PixelOf(colour(x, y)));
  return b;
}

TBitmap Plain(int width, int height, Rgb colour) {
  return Picture(width, height, [colour](int, int) { return colour; });
}

// Four flat quadrants, red, green / blue, white, on 16-pixel boundaries: a mirrored, flipped or
// channel-swapped picture shows in every quadrant.
Rgb Quadrant(int x, int y) {
  static const Rgb colours[2][2] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}};
  // The comparisons serve as indexes: (50, 10) gives colours[0][1], green. A picture no larger
  // than 48 x 32, such as the 37 x 23 and 40 x 24 ones below, is therefore red all over.
  return colours[y >= 32][x >= 48];
}

// The stream as libjpeg's own decompressor reads it.
test::DecodedJpeg Decode(const std::vector<uint8_t>& bytes) {
  test::DecodedJpeg out = test::DecodeJpeg(bytes);
  // EXPECT is used because ASSERT would need a function that returns void. The test goes on with
  // whatever was decoded.
  EXPECT_TRUE(out.Clean()) << out.problem;
  return out;
}

Rgb At(const test::DecodedJpeg& d, int x, int y) {
  // The colour is packed with red on top: 0xFF8001 splits into 255, 128 and 1.
  const uint32_t c = d.Colour(x, y);
  return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
}

// The marker segments from the start of image up to the start of scan.
struct Segment {
  uint8_t marker;
  // The bytes after the two-byte length field, which is itself left out.
  std::vector<uint8_t> body;
};

// Gives an empty list when the start-of-image marker FF D8 is absent, and stops early at a segment
// that would run past the end of the file.
std::vector<Segment> Segments(const std::vector<uint8_t>& f) {
  std::vector<Segment> out;
  if (f.size() < 2 || f[0] != 0xFF || f[1] != 0xD8) return out;
  size_t at = 2;
  while (at + 4 <= f.size() && f[at] == 0xFF) {
    // The big-endian length counts its own two bytes but not the two of the marker. A length of 16
    // means a body of 14 bytes, and the next marker lies 18 bytes further on.
    const size_t length = size_t{f[at + 2]} << 8 | f[at + 3];
    if (at + 2 + length > f.size()) break;
    out.push_back({f[at + 1], {f.begin() + at + 4, f.begin() + at + 2 + length}});
    // Compressed data follows the start of scan, so walking by lengths must end here. The segment
    // is already stored, which makes it the last one in the list.
    if (f[at + 1] == 0xDA) break;
    at += 2 + length;
  }
  return out;
}

// The example tables of the JPEG standard, Annex K.1 and K.2, in natural order.
constexpr uint16_t kAnnexLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr uint16_t kAnnexChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// libjpeg alone, fed red-first rows: what the file must hold, byte for byte.
std::vector<uint8_t> ReferenceStream(const TBitmap& b, int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // The error handler must be in place before jpeg_create_compress, which can already report
  // errors through it.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0 libjpeg allocates the memory itself. Both variables hold their
  // final values only after jpeg_finish_compress.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(b.Width());
  cinfo.image_height = static_cast<JDIMENSION>(b.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so it is set first. They also reset the quality and the
  // DCT method, so those two have to follow.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.dct_method = JDCT_FLOAT;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(b.Width()) * 3);
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      const Rgb c = b.ColourOf(b.GetPixel(x, y));
      row[3 * x] = c.red;
      row[3 * x + 1] = c.green;
      row[3 * x + 2] = c.blue;
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // jpeg_destroy_compress does not release the memory destination's buffer, so it is copied here
  // and then freed by hand.
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Gives each test a folder of its own, named after the process and the test, so that tests running
// at the same time do not touch each other's files. The folder and its contents go away in
// TearDown.
class JpegWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("jpeg-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  std::vector<uint8_t> Save(const TBitmap& b, uint8_t quality, const char* name = "shot.jpg") {
    auto jpeg = BitmapToJpeg(b, quality);
    // An older file of that name goes first, so the bytes read back can come only from this write.
    std::filesystem::remove(Path(name));
    WriteJpegFile(*jpeg, Path(name));
    return ReadFile(Path(name));
  }

  std::filesystem::path dir_;
};

TEST_F(JpegWriter, FileLayoutIsBaselineJfif) {
  const std::vector<uint8_t> file = Save(Picture(37, 23, Quadrant), 50);
  // Must stop the test when it fails, because the next lines index back from the end of the file.
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(file[file.size() - 2], 0xFF);
  EXPECT_EQ(file[file.size() - 1], 0xD9);  // end of image, nothing after it

  const std::vector<Segment> segments = Segments(file);
  ASSERT_FALSE(segments.empty());
  // JFIF 1.01, density unit 0, density 1 x 1, no thumbnail.
  EXPECT_EQ(segments[0].marker, 0xE0);
  EXPECT_EQ(segments[0].body,
            (std::vector<uint8_t>{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
  int frames = 0;
  for (const Segment& s : segments) {
    EXPECT_NE(s.marker, 0xEE) << "no Adobe marker";
    EXPECT_NE(s.marker, 0xFE) << "no comment";
    EXPECT_NE(s.marker, 0xDD) << "no restart interval";
    // The frame markers share the range C0 to CF with C4, the Huffman tables, and CC, the
    // arithmetic coding conditions. These two are let through; a frame other than baseline C0 is a
    // failure.
    if (s.marker >= 0xC1 && s.marker <= 0xCF && s.marker != 0xC4 && s.marker != 0xCC)
      ADD_FAILURE() << "frame type " << std::hex << int{s.marker};
    if (s.marker != 0xC0) continue;
    ++frames;
    // 8-bit samples, height 23, width 37, components 1 (2x2, table 0), 2 and 3 (1x1, table 1).
    EXPECT_EQ(s.body,
              (std::vector<uint8_t>{8, 0, 23, 0, 37, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
  }
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(segments.back().marker, 0xDA);

  const test::DecodedJpeg d = Decode(file);
  EXPECT_EQ(d.width, 37);
  EXPECT_EQ(d.height, 23);
  EXPECT_FALSE(d.progressive);
  // Quality 50 is the point where libjpeg scales its tables by 100 percent, so the example tables
  // must appear unchanged. Another quality in the Save above would break this comparison.
  EXPECT_TRUE(std::equal(std::begin(d.quant[0]), std::end(d.quant[0]), kAnnexLuminance));
  EXPECT_TRUE(std::equal(std::begin(d.quant[1]), std::end(d.quant[1]), kAnnexChrominance));
}

TEST_F(JpegWriter, BytesAreLibjpegsOwnFloatDctStream) {
  // Odd sizes, one of them over several 4096-byte hand-overs.
  for (auto [w, h] : {std::pair{37, 23}, std::pair{301, 257}}) {
    // The casts wrap at 256, for example x = 40, y = 0 gives red 280 - 256 = 24. The sharp jumps
    // make small differences in the encoder's arithmetic likely to show in the bytes.
    const TBitmap b = Picture(w, h, [](int x, int y) {
      return Rgb{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 5),
                 static_cast<uint8_t>((x ^ y) * 3)};
    });
    EXPECT_EQ(Save(b, 75), ReferenceStream(b, 75)) << w << " x " << h;
  }
}

TEST_F(JpegWriter, QualityIsLimitedTo1Through100) {
  const TBitmap b = Picture(40, 24, Quadrant);
  EXPECT_EQ(Save(b, 0, "q0.jpg"), Save(b, 1, "q1.jpg"));
  EXPECT_EQ(Save(b, 255, "q255.jpg"), Save(b, 100, "q100.jpg"));
  EXPECT_EQ(Save(b, 101, "q101.jpg"), Save(b, 100, "q100.jpg"));
  // Neighbouring values inside the range must still differ, or an encoder that ignored the quality
  // would pass the checks above.
  EXPECT_NE(Save(b, 50, "q50.jpg"), Save(b, 51, "q51.jpg"));

  // Reads files left by the Save calls above, so those have to run first under these names.
  const test::DecodedJpeg best = Decode(ReadFile(Path("q255.jpg")));
  const test::DecodedJpeg worst = Decode(ReadFile(Path("q0.jpg")));
  for (int t = 0; t < 2; ++t) {
    for (int i = 0; i < 64; ++i) {
      // At quality 100 libjpeg scales the tables to 0 and raises each entry to 1. At quality 1 the
      // scale is 50-fold, so even the smallest entry, 10, becomes 500 and is cut to the baseline
      // limit of 255.
      EXPECT_EQ(best.quant[t][i], 1);
      EXPECT_EQ(worst.quant[t][i], 255);
    }
  }
}

TEST_F(JpegWriter, ColoursAndOrientationSurvive) {
  const test::DecodedJpeg d = Decode(Save(Picture(96, 64, Quadrant), 90));
  ASSERT_EQ(d.width, 96);
  ASSERT_EQ(d.height, 64);
  // Inside each quadrant, away from the edges that chroma subsampling blurs.
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 96; ++x) {
      // Keeps x % 48 within 4 to 44 and y % 32 within 4 to 28, so at least three pixels next to
      // each quadrant edge are skipped.
      if (std::abs(x % 48 - 24) > 20 || std::abs(y % 32 - 16) > 12) continue;
      const Rgb want = Quadrant(x, y), got = At(d, x, y);
      ASSERT_NEAR(got.red, want.red, 8) << x << "," << y;
      ASSERT_NEAR(got.green, want.green, 8) << x << "," << y;
      ASSERT_NEAR(got.blue, want.blue, 8) << x << "," << y;
    }
  }
}

TEST_F(JpegWriter, PureRedDecodesRed) {
  const test::DecodedJpeg d = Decode(Save(Plain(16, 16, {255, 0, 0}), 50));
  ASSERT_EQ(d.components, 3);
  const Rgb c = At(d, 8, 8);
  EXPECT_GE(c.red, 245);
  EXPECT_LE(c.green, 10);
  EXPECT_LE(c.blue, 10);
}

// The picture is smaller than one coding block, so the encoder has to fill up the rest of it. The
// last column is checked to show that real pixels are kept to the edge.
TEST_F(JpegWriter, OnePixelHighIsValid) {
  const test::DecodedJpeg d = Decode(Save(Plain(5, 1, {0, 0, 255}), 50));
  EXPECT_EQ(d.width, 5);
  EXPECT_EQ(d.height, 1);
  EXPECT_GE(At(d, 4, 0).blue, 245);
}

TEST_F(JpegWriter, PictureWithoutPixelsGivesEmptyFile) {
  // One zero dimension is enough to leave no pixels, so each is tried alone as well as both
  // together.
  for (auto [w, h] : {std::pair{0, 0}, std::pair{10, 0}, std::pair{0, 10}}) {
    TBitmap b(PixelFormat::Rgb32());
    b.SetSize(w, h);
    auto jpeg = BitmapToJpeg(b, 50);
    // The write succeeds without an exception and still creates the file, with a length of 0.
    WriteJpegFile(*jpeg, Path("shot.jpg"));
    EXPECT_TRUE(jpeg->Data().empty());
    EXPECT_EQ(std::filesystem::file_size(Path("shot.jpg")), 0u) << w << " x " << h;
    std::filesystem::remove(Path("shot.jpg"));
  }
}

TEST_F(JpegWriter, OversizedPictureFailsWithCode41AndLeavesNoFile) {
  // libjpeg's largest dimension is 65500, so each picture is one over it, once in width and once
  // in height.
  for (auto [w, h] : {std::pair{65501, 1}, std::pair{2, 65501}}) {
    const TBitmap b = Plain(w, h, {10, 20, 30});
    // Stands outside the try block: making the image must succeed, and the error is expected from
    // the write, where the encoding happens.
    auto jpeg = BitmapToJpeg(b, 50);
    try {
      WriteJpegFile(*jpeg, Path("big.jpg"));
      ADD_FAILURE() << "no error for " << w << " x " << h;
    } catch (const EJPEG& e) {
      EXPECT_STREQ(e.what(), "JPEG error #41");
      EXPECT_EQ(e.Code(), 41);
    }
    // A failed encoding must leave neither a partial file nor partial data in the image object.
    EXPECT_FALSE(std::filesystem::exists(Path("big.jpg")));
    EXPECT_TRUE(jpeg->Data().empty());
  }
}

TEST_F(JpegWriter, MissingFolderIsACreateError) {
  auto jpeg = BitmapToJpeg(Plain(20, 20, {1, 2, 3}), 50);
  const std::string missing = Path("no-such-folder/shot.jpg");
  try {
    WriteJpegFile(*jpeg, missing);
    ADD_FAILURE() << "no error for a missing folder";
  } catch (const EFCreateError& e) {
    // The message carries the full path and the system's own reason for the failure.
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + missing + "\". No such file or directory");
  }
}

TEST_F(JpegWriter, EncodedDataIsKeptUntilNewPixels) {
  const TBitmap first = Picture(320, 240, Quadrant);
  const TBitmap second = Plain(320, 240, {200, 100, 0});
  auto jpeg = BitmapToJpeg(first, 50);
  // Nothing is encoded by BitmapToJpeg itself; the first WriteJpegFile fills Data, and later
  // writes reuse it.
  EXPECT_TRUE(jpeg->Data().empty());
  WriteJpegFile(*jpeg, Path("a.jpg"));
  const std::vector<uint8_t> a = ReadFile(Path("a.jpg"));
  EXPECT_EQ(jpeg->EncodedWidth(), 320);
  EXPECT_EQ(jpeg->EncodedHeight(), 240);

  // A later quality does not reach a stream already encoded.
  jpeg->SetCompressionQuality(5);
  WriteJpegFile(*jpeg, Path("b.jpg"));
  EXPECT_EQ(ReadFile(Path("b.jpg")), a);

  // New pixels drop the stream; the quality of the moment is used.
  jpeg->Assign(second);
  EXPECT_TRUE(jpeg->Data().empty());
  jpeg->SetCompressionQuality(50);
  WriteJpegFile(*jpeg, Path("c.jpg"));
  // The result equals a fresh save at quality 50, so neither the old stream nor the quality 5 set
  // in between has left a trace.
  EXPECT_EQ(ReadFile(Path("c.jpg")), Save(second, 50, "d.jpg"));
}

// The 20 given at creation is never used: encoding waits for the write, and by then the quality is
// 80.
TEST_F(JpegWriter, QualityChangedAfterAssignIsUsed) {
  const TBitmap b = Picture(320, 240, Quadrant);
  auto jpeg = BitmapToJpeg(b, 20);
  jpeg->SetCompressionQuality(80);
  WriteJpegFile(*jpeg, Path("late.jpg"));
  EXPECT_EQ(ReadFile(Path("late.jpg")), Save(b, 80));
}

TEST_F(JpegWriter, GrayscaleAndProgressiveSettingsReachTheEncoder) {
  TJPEGImage jpeg;
  jpeg.SetGrayscale(true);
  jpeg.SetProgressiveEncoding(true);
  jpeg.SetCompressionQuality(50);
  jpeg.Assign(Picture(40, 24, Quadrant));
  WriteJpegFile(jpeg, Path("grey.jpg"));
  const test::DecodedJpeg d = Decode(ReadFile(Path("grey.jpg")));
  // One component means that only brightness is stored, so the grey setting reached the encoder
  // and not just the object's own field.
  EXPECT_EQ(d.components, 1);
  EXPECT_TRUE(d.progressive);
}

TEST(JpegImage, Settings) {
  TJPEGImage fresh;
  EXPECT_EQ(fresh.CompressionQuality(), 90);
  EXPECT_FALSE(fresh.Grayscale());
  EXPECT_FALSE(fresh.ProgressiveEncoding());
  EXPECT_EQ(fresh.PixelFormat(), TJPEGPixelFormat::jf24Bit);

  // The shot's object decodes at 8 bits whatever the display's depth.
  for (const PixelFormat format : {PixelFormat::Rgb32(), PixelFormat::Indexed(8)}) {
    // The indexed bitmap is given a full palette of 256 entries, the 32-bit one an empty palette.
    TBitmap b(format, format.IsIndexed() ? std::vector<RgbQuad>(256) : std::vector<RgbQuad>{});
    b.SetSize(2, 2);
    auto shot = BitmapToJpeg(b, 44);
    EXPECT_EQ(shot->CompressionQuality(), 44);
    EXPECT_EQ(shot->PixelFormat(), TJPEGPixelFormat::jf8Bit);
  }
}

// The 24-bit copy handed to the encoder, from each display format: blue, green, red.
TEST(JpegImage, TwentyFourBitCopyFromEveryDisplayFormat) {
  // One display format with three pixel values and the bytes expected for them, three per pixel
  // with blue first.
  struct Case {
    const char* name;
    TBitmap bitmap;
    std::vector<uint32_t> pixels;  // 3 x 1, in the bitmap's own format
    std::vector<uint8_t> want;     // the copy's row
  };
  std::vector<RgbQuad> palette(256);
  palette[0] = {0, 0, 0, 0};
  palette[7] = {30, 20, 10, 0};  // blue, green, red
  palette[255] = {255, 128, 1, 0};
  std::vector<Case> cases;
  // The fourth byte of a 32-bit pixel carries nothing.
  cases.push_back({"32-bit",
                   TBitmap(PixelFormat::Rgb32()),
                   {0xAB0000FF, 0xCDFF0000, 0xEF123456},
                   {0xFF, 0, 0, 0, 0, 0xFF, 0x56, 0x34, 0x12}});
  // 5- and 6-bit channels are widened by repeating their top bits.
  cases.push_back({"16-bit 565",
                   TBitmap(PixelFormat::Rgb565()),
                   {0xF800, 0x07E0, 0x8410},
                   {0, 0, 255, 0, 255, 0, 132, 130, 132}});
  // 0x4210 holds 16 in each 5-bit channel, widened as 16 << 3 | 16 >> 2 = 132. In the 565 case
  // above, the 6-bit green of 0x8410 is 32 and becomes 32 << 2 | 32 >> 4 = 130.
  cases.push_back({"16-bit 555",
                   TBitmap(PixelFormat::Rgb555()),
                   {0x7C00, 0x03E0, 0x4210},
                   {0, 0, 255, 0, 255, 0, 132, 132, 132}});
  // The pixels are palette indexes: 7 yields the entry 30, 20, 10, which is already in the order
  // of the copy.
  cases.push_back({"8-bit palette",
                   TBitmap(PixelFormat::Indexed(8), palette),
                   {7, 255, 0},
                   {30, 20, 10, 255, 128, 1, 0, 0, 0}});
  for (Case& c : cases) {
    c.bitmap.SetSize(3, 2);
    for (int x = 0; x < 3; ++x) c.bitmap.SetPixel(x, 0, c.pixels[x]);
    auto jpeg = BitmapToJpeg(c.bitmap, 50);
    // The size must be right before the raw pointer below is used, since its offset assumes two
    // rows of 12 bytes.
    ASSERT_EQ(jpeg->Width(), 3);
    ASSERT_EQ(jpeg->Height(), 2);
    // Bottom-up rows of 12 bytes: the top row is stored second.
    const uint8_t* top = jpeg->Pixels() + 12;
    // Three pixels take 9 bytes and the row is filled up to 12; the last 3 bytes are padding and
    // are not compared.
    EXPECT_EQ(std::vector<uint8_t>(top, top + 9), c.want) << c.name;
  }
}

}  // namespace
}  // namespace pruvo
