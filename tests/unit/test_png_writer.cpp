// SPDX-License-Identifier: MIT
// The PNG writer from the shot bitmap to the file: known bytes, every bitmap format decoded back
// by an independent decoder, the cutting into IDAT chunks, settings and file failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/exceptions.h"
#include "formats/png/png_writer.h"
#include "tests/support/format_files.h"
#include "tests/support/png_support.h"
#include "tests/support/test_folder.h"

namespace pruvo {
namespace {

using test::Bytes;

// Goes through a memory stream, so tests of the bytes alone need no file. The object is only read,
// so one picture can be encoded repeatedly and the results compared. An object holding no picture
// gives empty bytes, not an exception.
Bytes Encode(const TPNGObject& png) {
  MemorySink out;
  png.WriteToStream(out);
  return out.Bytes();
}

// Each test gets a folder of its own, removed with all it holds after the test, so files a test
// leaves behind need no clean-up there.
class PngFileTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test::MakeTestFolder("png-writer").string(); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Only joins the strings and creates nothing, so a name with a folder in it leads to a path
  // whose parent does not exist.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

// SetSize leaves the pixels white, which is why nothing is painted here.
TEST(PngWriter, TwoWhitePixelsGiveTheKnownBytes) {
  TBitmap bitmap(PixelFormat::Rgb32());
  bitmap.SetSize(2, 1);
  const Bytes file = Encode(*BitmapToPng(bitmap));

  const Bytes start = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A,  // signature
                       0x00, 0x00, 0x00, 0x0D, 'I',  'H',  'D',  'R',   // IHDR, 13 bytes
                       0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,  // 2 x 1
                       0x08, 0x02, 0x00, 0x00, 0x00,                    // 8-bit RGB
                       0x7B, 0x40, 0xE8, 0xDD};                         // CRC
  // Must stop the test when it fails: the range built on the next line would run past the end of a
  // shorter file.
  ASSERT_GE(file.size(), start.size());
  EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(start.size())), start);

  const auto chunks = test::SplitChunks(file);
  EXPECT_EQ(test::TypesOf(chunks), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  const Bytes idat = test::IdatData(chunks);
  ASSERT_GE(idat.size(), 2u);
  // The two bytes of the zlib header: deflate with a 32 KB window, then the flags zlib writes for
  // levels 7 to 9. The default level is 7, so another default could change the second byte.
  EXPECT_EQ(idat[0], 0x78);
  EXPECT_EQ(idat[1], 0xDA);
  // The row begins with its filter type, 1 for Sub. The first pixel has no left neighbour and is
  // stored as it is, FF FF FF; the second is stored as its difference from the first, 255 - 255 =
  // 0 in each channel.
  EXPECT_EQ(test::Inflate(idat), (Bytes{0x01, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}));
  // These 12 bytes are the same in every PNG: a length of zero, the type IEND, and a CRC that
  // covers the type alone because there is no data.
  const Bytes iend = {0, 0, 0, 0, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  EXPECT_EQ(Bytes(file.end() - 12, file.end()), iend);
}

TEST(PngWriter, IndexedRowAndPalette) {
  const auto colours = test::DistinctPalette(8);
  TBitmap bitmap(PixelFormat::Indexed(8), colours);
  bitmap.SetSize(4, 1);
  bitmap.FillRow(0, 0, 4, 5);
  const auto chunks = test::SplitChunks(Encode(*BitmapToPng(bitmap)));

  ASSERT_EQ(test::TypesOf(chunks), (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
  EXPECT_EQ(chunks[0].data[8], 8);  // bit depth
  EXPECT_EQ(chunks[0].data[9], 3);  // indexed colour
  ASSERT_EQ(chunks[1].data.size(), 768u);
  for (size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(chunks[1].data[3 * i], colours[i].red) << i;
    EXPECT_EQ(chunks[1].data[3 * i + 1], colours[i].green) << i;
    EXPECT_EQ(chunks[1].data[3 * i + 2], colours[i].blue) << i;
  }
  // Palette indices are filtered like samples: Sub keeps the first index, 5, and turns the three
  // equal ones after it into 5 - 5 = 0.
  EXPECT_EQ(test::Inflate(test::IdatData(chunks)), (Bytes{0x01, 0x05, 0x00, 0x00, 0x00}));
}

// What the file must declare for a bitmap format. The bit depth is that of one sample in the file,
// not of the bitmap's pixel: both 16-bit formats are widened to RGB with 8 bits a channel. Zero
// palette entries means that no PLTE chunk may appear.
struct FormatCase {
  const char* name;
  PixelFormat format;
  uint8_t colourType, bitDepth;
  size_t paletteEntries;
};

// Tests below pick formats by position: 0 for 32-bit, 4 for 8-bit and 5 for 4-bit. New formats
// belong at the end, or those tests change their meaning.
const FormatCase kFormats[] = {
    {"32-bit", PixelFormat::Rgb32(), 2, 8, 0},      {"24-bit", PixelFormat::Bgr24(), 2, 8, 0},
    {"16-bit 565", PixelFormat::Rgb565(), 2, 8, 0}, {"16-bit 555", PixelFormat::Rgb555(), 2, 8, 0},
    {"8-bit", PixelFormat::Indexed(8), 3, 8, 256},  {"4-bit", PixelFormat::Indexed(4), 3, 4, 16},
    {"1-bit", PixelFormat::Indexed(1), 3, 1, 2},
};

TBitmap MakeBitmap(const FormatCase& f, int width, int height) {
  TBitmap bitmap(f.format, f.format.IsIndexed() ? test::DistinctPalette(f.format.bitsPerPixel)
                                                : std::vector<RgbQuad>{});
  bitmap.SetSize(width, height);
  test::PaintF(bitmap);
  return bitmap;
}

// Checks a written file against the bitmap: chunk order, header, palette, one complete stream
// identical to a one-shot compression, and the exact pixels through the reference decoder.
void ExpectFileShows(const Bytes& file, const TBitmap& bitmap, const FormatCase& f, int level = 7) {
  // `level` must be the one the file was written with, because the stream is compared with a fresh
  // compression at that level.
  const auto chunks = test::SplitChunks(file);
  std::vector<std::string> types = {"IHDR"};
  if (f.paletteEntries > 0) types.push_back("PLTE");
  // The number of IDATs is taken from the file itself, so the comparison below settles their
  // place, together between header or palette and IEND, and not how many there are.
  const size_t idats =
      std::count_if(chunks.begin(), chunks.end(), [](auto& c) { return c.type == "IDAT"; });
  types.insert(types.end(), idats, "IDAT");
  types.push_back("IEND");
  EXPECT_EQ(test::TypesOf(chunks), types);
  ASSERT_EQ(chunks[0].data.size(), 13u);
  EXPECT_EQ(test::Get32(&chunks[0].data[0]), static_cast<uint32_t>(bitmap.Width()));
  EXPECT_EQ(test::Get32(&chunks[0].data[4]), static_cast<uint32_t>(bitmap.Height()));
  EXPECT_EQ(chunks[0].data[8], f.bitDepth);
  EXPECT_EQ(chunks[0].data[9], f.colourType);
  // Compression method, filter method and interlace, all zero.
  EXPECT_EQ(Bytes(chunks[0].data.begin() + 10, chunks[0].data.end()), (Bytes{0, 0, 0}));
  if (f.paletteEntries > 0) {
    EXPECT_EQ(chunks[1].data.size(), 3 * f.paletteEntries);
  }

  const Bytes idat = test::IdatData(chunks);
  // At level 0 zlib only stores the data, and where it cuts the stored blocks can depend on the
  // buffers it is given, so there the one-shot comparison is skipped and the pixels alone decide.
  if (level > 0) {
    // Feeding the data in pieces does not change zlib's output at these levels, but a flush
    // between rows or chunks would. Equal bytes therefore show a single unbroken stream, whatever
    // the IDAT limits.
    EXPECT_EQ(idat, test::Compress(test::Inflate(idat), level));
  }

  const test::Decoded decoded = test::DecodeRgb(file);
  EXPECT_EQ(decoded.width, bitmap.Width());
  EXPECT_EQ(decoded.height, bitmap.Height());
  EXPECT_TRUE(decoded.rgb == test::ExpectedRgb(bitmap)) << "pixels differ";
}

TEST_F(PngFileTest, EveryBitmapFormatDecodesToTheExactPixels) {
  for (const auto& f : kFormats) {
    // Width 37 leaves a partly filled last byte in the packed formats: 19 bytes for 37 pixels at 4
    // bits, 5 bytes at 1 bit with three bits unused.
    for (const auto& [w, h] :
         {std::pair{37, 23}, std::pair{1, 1}, std::pair{3, 50}, std::pair{250, 3}}) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(w) + "x" + std::to_string(h));
      const TBitmap bitmap = MakeBitmap(f, w, h);
      const std::string path = Path("shot.png");
      // Every round writes to the same path; without this a file from the round before could be
      // read back in place of a missing one.
      std::filesystem::remove(path);
      WritePngFile(*BitmapToPng(bitmap), path);
      ExpectFileShows(test::ReadFile(path), bitmap, f);
    }
  }
}

// Rows are converted several pixels at a time where the processor allows; every width up to a
// few steps leaves a different rest.
TEST(PngWriter, EveryNarrowWidthDecodesToTheExactPixels) {
  for (int width = 1; width <= 24; ++width) {
    TBitmap bitmap(PixelFormat::Rgb32());
    bitmap.SetSize(width, 3);
    test::PaintNoise(bitmap, static_cast<uint32_t>(width));
    EXPECT_TRUE(test::DecodeRgb(Encode(*BitmapToPng(bitmap))).rgb == test::ExpectedRgb(bitmap))
        << "width " << width;
  }
}

TEST(PngWriter, EveryFilterSetDecodesToTheExactPixels) {
  const auto bit = [](png::FilterType t) { return png::FilterBit(t); };
  // A set with one bit leaves the writer a single type, a set with several lets it choose for each
  // row, and the empty set 0 must still give a readable file.
  const uint8_t sets[] = {bit(png::kFilterNone),
                          bit(png::kFilterSub),
                          bit(png::kFilterUp),
                          bit(png::kFilterAverage),
                          bit(png::kFilterPaeth),
                          png::kAllFilters,
                          0,
                          static_cast<uint8_t>(bit(png::kFilterUp) | bit(png::kFilterPaeth))};
  // Three distances to the left neighbour: three bytes for RGB, one byte for 8-bit indices, and at
  // 4 bits, where two pixels share a byte, still one whole byte.
  for (const FormatCase& f : {kFormats[0], kFormats[4], kFormats[5]}) {
    // The noise is masked to the pixel's range, so indices stay inside the palette: at 4 bits x =
    // 3, y = 20 gives 2118337 & 15 = 1.
    TBitmap bitmap = MakeBitmap(f, 41, 29);
    // Noise in the lower rows, so the choice changes from row to row.
    for (int y = 20; y < 29; ++y)
      for (int x = 0; x < 41; x += 3)
        bitmap.SetPixel(x, y,
                        static_cast<uint32_t>(x * 7919 + y * 104729) &
                            (f.format.IsIndexed() ? (1u << f.format.bitsPerPixel) - 1 : 0xFFFFFF));
    for (const uint8_t set : sets) {
      SCOPED_TRACE(std::string(f.name) + " filters " + std::to_string(set));
      auto png = BitmapToPng(bitmap);
      png->SetRowFilters(set);
      ExpectFileShows(Encode(*png), bitmap, f);
    }
  }
}

TEST(PngWriter, OtherLevelsStillGiveExactPictures) {
  const TBitmap bitmap = MakeBitmap(kFormats[0], 64, 64);
  for (const int level : {0, 1, 9}) {
    SCOPED_TRACE(level);
    auto png = BitmapToPng(bitmap);
    png->SetDeflateLevel(static_cast<uint8_t>(level));
    ExpectFileShows(Encode(*png), bitmap, kFormats[0], level);
  }
}

TEST(PngWriter, SampleTableMapsEveryColourSample) {
  // Not symmetric with the identity anywhere, so an unmapped sample always shows: 200 becomes 55,
  // and no value maps to itself.
  std::array<uint8_t, 256> inverse;
  for (size_t i = 0; i < 256; ++i) inverse[i] = static_cast<uint8_t>(255 - i);
  for (const FormatCase& f : {kFormats[0], kFormats[4]}) {
    const TBitmap bitmap = MakeBitmap(f, 19, 7);
    Bytes expected = test::ExpectedRgb(bitmap);
    // The expectation is mapped after the palette lookup, so for the 8-bit format the table has to
    // change the palette's colours; mapping the indices would pick other entries.
    for (auto& b : expected) b = inverse[b];
    // The fused conversion of the default filter and the general one.
    for (const uint8_t set : {png::FilterBit(png::kFilterSub), png::kAllFilters}) {
      SCOPED_TRACE(std::string(f.name) + " filters " + std::to_string(set));
      auto png = BitmapToPng(bitmap);
      // Set after the picture was assigned, so the table has to act on a picture the object
      // already holds.
      png->SetSampleTable(inverse);
      png->SetRowFilters(set);
      EXPECT_TRUE(test::DecodeRgb(Encode(*png)).rgb == expected);
    }
  }
}

// A compressed stream of exactly n * 65535 bytes fills its last chunk: no empty IDAT follows.
// One row of indexed noise compresses to about one byte a pixel, so some width hits the size.
TEST_F(PngFileTest, StreamOfExactMultipleOfTheLimitEndsWithAFullChunk) {
  TBitmap noise(PixelFormat::Indexed(8), test::DistinctPalette(8));
  // Repaints with a fixed seed after each resize, so a given width always compresses to the same
  // size. It changes `noise` itself, which is left at the last width tried.
  const auto idatSize = [&](int width) {
    noise.SetSize(width, 1);
    test::PaintNoise(noise, 11);
    return test::IdatData(test::SplitChunks(Encode(*BitmapToPng(noise)))).size();
  };
  for (const size_t target : {size_t{65535}, size_t{2 * 65535}}) {
    std::optional<int> found;
    // Starts a little low, since the stream also carries the filter byte, zlib's header and
    // checksum and the block headers.
    int width = static_cast<int>(target) - 40;
    for (int step = 0; step < 12 && !found; ++step) {
      const size_t size = idatSize(width);
      if (size == target) found = width;
      // Corrects the width by the error in bytes: a stream of 65550 for a target of 65535 takes 15
      // pixels off. One pixel is only about one byte, so this may circle the target without
      // meeting it; hence the bounded steps and the scan of nearby widths below.
      width += static_cast<int>(target) - static_cast<int>(size);
    }
    for (int w = width - 16; w <= width + 16 && !found; ++w) {
      if (idatSize(w) == target) found = w;
    }
    ASSERT_TRUE(found) << "no width compresses to " << target;

    // The scan may have stopped on any width, so the picture is rebuilt with the same size and
    // seed that gave the match.
    noise.SetSize(*found, 1);
    test::PaintNoise(noise, 11);
    const std::string path = Path("exact.png");
    std::filesystem::remove(path);
    WritePngFile(*BitmapToPng(noise), path);
    const Bytes file = test::ReadFile(path);
    const auto chunks = test::SplitChunks(file);
    std::vector<size_t> idatSizes;
    for (const auto& c : chunks)
      if (c.type == "IDAT") idatSizes.push_back(c.data.size());
    // For 131070 bytes this expects exactly two chunks of 65535; an empty chunk at the end would
    // add a 0 to the list and fail.
    EXPECT_EQ(idatSizes, std::vector<size_t>(target / 65535, 65535)) << "width " << *found;
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(test::DecodeRgb(file).rgb == test::ExpectedRgb(noise));
  }
}

TEST(PngWriter, LargePictureLeavesInFullChunks) {
  TBitmap bitmap(PixelFormat::Rgb32());
  // Each row is 1 + 3 * 301 = 904 bytes, 141928 for all 157. Noise hardly shrinks, so the stream
  // fills two chunks and leaves a rest.
  bitmap.SetSize(301, 157);
  test::PaintNoise(bitmap, 5);
  const Bytes file = Encode(*BitmapToPng(bitmap));
  const auto chunks = test::SplitChunks(file);
  size_t idats = 0;
  // Leaves out IHDR, the last IDAT, which may be shorter, and IEND: of five chunks, only 1 and 2
  // must be full.
  for (size_t i = 1; i + 2 < chunks.size(); ++i) {
    ASSERT_EQ(chunks[i].type, "IDAT");
    EXPECT_EQ(chunks[i].data.size(), 65535u);
    ++idats;
  }
  EXPECT_GE(idats, 2u);
  EXPECT_TRUE(test::DecodeRgb(file).rgb == test::ExpectedRgb(bitmap));
}

TEST(PngWriter, PictureIsCopiedAtAssignment) {
  auto bitmap = std::make_unique<TBitmap>(MakeBitmap(kFormats[0], 23, 17));
  const Bytes expected = test::ExpectedRgb(*bitmap);
  auto png = BitmapToPng(*bitmap);
  const Bytes before = Encode(*png);
  // Repainting would show through if the object shared the bitmap's pixels; freeing the bitmap
  // then leaves nothing valid for a kept pointer to read.
  test::PaintNoise(*bitmap, 9);
  bitmap.reset();
  EXPECT_EQ(Encode(*png), before);
  EXPECT_TRUE(test::DecodeRgb(before).rgb == expected);
}

TEST(PngWriter, EachAssignmentReplacesEveryChunk) {
  TPNGObject png;
  png.AssignFrom(MakeBitmap(kFormats[4], 9, 4));
  EXPECT_EQ(test::TypesOf(test::SplitChunks(Encode(png))),
            (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
  png.AssignFrom(MakeBitmap(kFormats[0], 5, 3));
  EXPECT_EQ(png.Chunks().Count(), 3u);
  EXPECT_EQ(png.Header()->Header().width, 5);
  // Position 3 held IEND while the palette was there. Asking past the last chunk gives null.
  EXPECT_EQ(png.Chunks().Item(3), nullptr);
  EXPECT_EQ(test::TypesOf(test::SplitChunks(Encode(png))),
            (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  // A bitmap never given a size has no pixels: assigning it also drops the earlier picture, and
  // writing then yields nothing instead of an error.
  png.AssignFrom(TBitmap(PixelFormat::Rgb32()));
  EXPECT_FALSE(png.Valid());
  EXPECT_EQ(png.Chunks().Count(), 0u);
  EXPECT_TRUE(Encode(png).empty());
}

TEST(PngWriter, Settings) {
  TPNGObject png;
  EXPECT_EQ(png.RowFilters(), png::FilterBit(png::kFilterSub));
  // ExpectFileShows has the same 7 as its default level; the two must change together.
  EXPECT_EQ(png.DeflateLevel(), 7);
  EXPECT_EQ(png.Interlacing(), 0);
  EXPECT_EQ(png.SampleTable()[200], 200);
  // Limits below 65535 are raised to it and larger ones are kept: 65534 becomes 65535, 70000
  // stays.
  const struct {
    int32_t given, kept;
  } limits[] = {{65535, 65535}, {0, 65535}, {-5, 65535}, {65534, 65535}, {70000, 70000}};
  for (const auto& l : limits) {
    png.SetIdatLimit(l.given);
    EXPECT_EQ(png.IdatLimit(), l.kept) << l.given;
  }
}

TEST(PngWriter, InterlacingIsRefusedBeforeAnyByte) {
  auto png = BitmapToPng(MakeBitmap(kFormats[0], 4, 4));
  // The setter accepts the value and the refusal comes only on writing, before even the signature
  // goes out.
  png->SetInterlacing(1);
  MemorySink out;
  EXPECT_THROW(png->WriteToStream(out), EPNGError);
  EXPECT_TRUE(out.Bytes().empty());
}

TEST_F(PngFileTest, ARefusedCompressionLevelEndsTheWrite) {
  auto png = BitmapToPng(MakeBitmap(kFormats[0], 4, 4));
  // zlib takes levels up to 9. The setter stores 10 without complaint, so the error surfaces in
  // the write, as the writer's own exception type.
  png->SetDeflateLevel(10);
  EXPECT_THROW(WritePngFile(*png, Path("level.png")), EPNGError);
}

TEST_F(PngFileTest, BitmapWithoutPixelsGivesAnEmptyFile) {
  // One zero side is enough to leave no pixels. The file is still created, with no signature in
  // it.
  for (const auto& [w, h] : {std::pair{0, 0}, std::pair{5, 0}, std::pair{0, 5}}) {
    const std::string path = Path("empty.png");
    TBitmap bitmap(PixelFormat::Rgb32());
    bitmap.SetSize(w, h);
    WritePngFile(*BitmapToPng(bitmap), path);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u) << w << "x" << h;
    // Otherwise the next round's check that the file exists could be met by this one.
    std::filesystem::remove(path);
  }
}

TEST_F(PngFileTest, UncreatableFileIsACreateError) {
  // The folder "missing" is never made, so creation itself fails; any other exception type would
  // escape the catch and fail the test.
  const std::string path = Path("missing/shot.png");
  try {
    WritePngFile(*BitmapToPng(MakeBitmap(kFormats[0], 2, 2)), path);
    ADD_FAILURE() << "no error";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create file \"" + path + "\". No such file or directory");
  }
}

}  // namespace
}  // namespace pruvo
