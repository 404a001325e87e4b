// SPDX-License-Identifier: MIT
// The PNG reader: files libpng writes (every filter type, RGB and RGBA, several IDAT sizes, odd
// widths), files made here with zlib (filters on any size, IDAT chunks of one byte or none)
// decoded whole and in part, files from our own writer, and the failures: corrupt and truncated
// files raise, other forms are reported as not supported.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>

#include "core/exceptions.h"
#include "formats/png/png_reader.h"
#include "formats/png/png_writer.h"
#include "tests/support/png_files.h"
#include "tests/support/png_support.h"
#include "tests/support/test_folder.h"

namespace pruvo {
namespace {

using test::Bytes;
using test::FileChunk;
using test::IhdrData;
using test::Serialize;

// A picture with 4 bytes a pixel (red, green, blue, alpha), top row first; the alpha is written
// only to RGBA files.
struct Picture {
  int width = 0;
  int height = 0;
  Bytes rgba;
  uint32_t Expected(int x, int y) const {
    const uint8_t* p = &rgba[4 * (static_cast<size_t>(y) * width + x)];
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
};

// Smooth parts, where the filters predict well, and noise, where every branch of the Paeth
// predictor is taken; the channels differ, so swapped channels show.
Picture MakePicture(int width, int height, uint32_t seed) {
  Picture p{width, height, {}};
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool noisy = (x / 4 + y / 3) % 3 == 0;
      const auto noise = [&] { return static_cast<uint8_t>(rng()); };
      p.rgba.push_back(noisy ? noise() : static_cast<uint8_t>(x * 7 + 30));
      p.rgba.push_back(noisy ? noise() : static_cast<uint8_t>(y * 11 + 5));
      p.rgba.push_back(noisy ? noise() : static_cast<uint8_t>(200 - x * 3 - y));
      p.rgba.push_back(noise());
    }
  }
  return p;
}

// The picture's samples as the file holds them, RGB or RGBA, each row after the one above.
Bytes Samples(const Picture& p, bool alpha) {
  Bytes samples;
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    samples.insert(samples.end(), p.rgba.begin() + i, p.rgba.begin() + i + (alpha ? 4 : 3));
  }
  return samples;
}

Bytes FilteredRows(const Picture& p, bool alpha, const std::function<uint8_t(int)>& filterOf) {
  const size_t stride = alpha ? 4 : 3;
  return test::FilterRows(Samples(p, alpha), stride * p.width, stride, filterOf);
}

std::vector<FileChunk> Chunks(int width, int height, bool alpha, const Bytes& compressed,
                              size_t idatBytes) {
  return test::PngFileChunks(width, height, alpha ? 6 : 2, compressed, idatBytes);
}

std::vector<FileChunk> PngChunks(const Picture& p, bool alpha, uint8_t filter,
                                 size_t idatBytes = 1 << 20) {
  return Chunks(p.width, p.height, alpha,
                test::Compress(FilteredRows(p, alpha, [&](int) { return filter; }), 6), idatBytes);
}

// The whole picture into a bitmap of its size.
TBitmap DecodeWhole(const Bytes& file) {
  PngReader picture = PngReader::FromBytes(file);
  TBitmap bitmap(PixelFormat::Rgb32());
  bitmap.SetSizeUnfilled(picture.Width(), picture.Height());
  picture.Decode({0, 0, picture.Width(), picture.Height()}, bitmap, {0, 0});
  return bitmap;
}

void ExpectPixels(const Picture& p, const TBitmap& bitmap, const std::string& what) {
  ASSERT_EQ(bitmap.Width(), p.width) << what;
  ASSERT_EQ(bitmap.Height(), p.height) << what;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      ASSERT_EQ(bitmap.GetPixel(x, y), p.Expected(x, y)) << what << " at " << x << "," << y;
    }
  }
}

// ---- Files libpng writes ----

// How libpng filters the rows: one type (0 to 4) for all, each type in turn row by row, or its
// own choice for each row.
constexpr int kEachTypeInTurn = -1;
constexpr int kLibpngChooses = -2;

struct LibpngCase {
  int filter;
  bool alpha;
  size_t idatBytes;  // libpng's compression buffer: the data bytes of every IDAT but the last

  // The filter type row `y` is asked to take; in turn begins with Up, for libpng keeps the prior
  // row only when a type of the first row needs it.
  int TypeOfRow(int y) const { return filter >= 0 ? filter : (y + 2) % 5; }
};

void AppendToBytes(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// Every call that may jump back on an error, in a function that holds no C++ object a longjmp
// would skip. `samples` are the rows, one after the other.
bool WriteWithLibpng(png_structp png, png_infop info, const LibpngCase& c, int width, int height,
                     const uint8_t* samples) {
  // libpng's sets of filter types: its numbers for the single types do not select them.
  static const int kSetOf[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                               PNG_FILTER_PAETH};
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               c.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_buffer_size(png, c.idatBytes);
  // A type chosen row by row later must be in the first set, or libpng keeps no prior row.
  png_set_filter(png, PNG_FILTER_TYPE_BASE,
                 c.filter == kLibpngChooses ? PNG_ALL_FILTERS : kSetOf[c.TypeOfRow(0)]);
  png_write_info(png, info);
  const size_t rowBytes = (c.alpha ? 4 : 3) * static_cast<size_t>(width);
  for (int y = 0; y < height; ++y) {
    if (c.filter == kEachTypeInTurn)
      png_set_filter(png, PNG_FILTER_TYPE_BASE, kSetOf[c.TypeOfRow(y)]);
    png_write_row(png, samples + rowBytes * static_cast<size_t>(y));
  }
  png_write_end(png, nullptr);
  return true;
}

Bytes LibpngFile(const Picture& p, const LibpngCase& c) {
  const Bytes samples = Samples(p, c.alpha);
  Bytes file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &file, AppendToBytes, nullptr);
  const bool written = WriteWithLibpng(png, info, c, p.width, p.height, samples.data());
  png_destroy_write_struct(&png, &info);
  if (!written) throw std::runtime_error("libpng refused to write the file");
  return file;
}

class LibpngFiles : public ::testing::TestWithParam<LibpngCase> {};

// Widths around the reader's vector steps (4 pixels, 12 and 16 bytes) and their remainders. The
// file is checked to hold what the case asks of libpng, which leaves out filters that a picture
// one pixel wide or one row high gains nothing from.
TEST_P(LibpngFiles, DecodeToTheirPixels) {
  const LibpngCase& c = GetParam();
  const size_t stride = c.alpha ? 4 : 3;
  for (const auto& [width, height] :
       {std::pair{1, 9}, {2, 9}, {3, 9}, {5, 9}, {7, 9}, {16, 9}, {33, 9}, {101, 9}, {37, 1}}) {
    const std::string what = std::to_string(width) + " x " + std::to_string(height);
    const Picture p = MakePicture(width, height, static_cast<uint32_t>(width + c.filter));
    const Bytes file = LibpngFile(p, c);

    const std::vector<test::Chunk> chunks = test::SplitChunks(file);
    size_t idats = 0;
    for (size_t i = 0; i + 1 < chunks.size(); ++i) {
      if (chunks[i].type != "IDAT") continue;
      ++idats;
      if (chunks[i + 1].type == "IDAT") {
        ASSERT_EQ(chunks[i].data.size(), c.idatBytes) << what;
      }
    }
    ASSERT_GE(idats, 1u) << what;
    const Bytes rows = test::Inflate(test::IdatData(chunks));
    const size_t rowLength = stride * static_cast<size_t>(width) + 1;
    ASSERT_EQ(rows.size(), rowLength * static_cast<size_t>(height)) << what;
    if (width > 1 && height > 1 && c.filter != kLibpngChooses) {
      for (int y = 0; y < height; ++y) {
        ASSERT_EQ(rows[rowLength * static_cast<size_t>(y)], c.TypeOfRow(y)) << what << " row " << y;
      }
    }

    ExpectPixels(p, DecodeWhole(file), what);
  }
}

// Every filter choice, RGB and RGBA, IDAT chunks from libpng's smallest to one for the whole.
std::vector<LibpngCase> AllLibpngCases() {
  std::vector<LibpngCase> cases;
  for (const int filter : {0, 1, 2, 3, 4, kEachTypeInTurn, kLibpngChooses}) {
    for (const bool alpha : {false, true}) {
      for (const size_t idatBytes : {size_t{6}, size_t{61}, size_t{8192}, size_t{1} << 20}) {
        cases.push_back({filter, alpha, idatBytes});
      }
    }
  }
  return cases;
}

std::string LibpngCaseName(const ::testing::TestParamInfo<LibpngCase>& info) {
  static const char* const kTypes[] = {"None", "Sub", "Up", "Average", "Paeth"};
  const LibpngCase& c = info.param;
  const std::string filter = c.filter >= 0                 ? kTypes[c.filter]
                             : c.filter == kEachTypeInTurn ? "EachInTurn"
                                                           : "LibpngChooses";
  return filter + (c.alpha ? "Rgba" : "Rgb") + "Idat" + std::to_string(c.idatBytes);
}

INSTANTIATE_TEST_SUITE_P(PngReader, LibpngFiles, ::testing::ValuesIn(AllLibpngCases()),
                         LibpngCaseName);

// ---- Files made here ----

// libpng never writes Sub, Average or Paeth on a picture one pixel wide, nor Up, Average or Paeth
// on one a row high: files made here take every type on every size.
TEST(PngReader, EveryFilterTypeRgbAndRgbaAtOddSizes) {
  const int widths[] = {1, 2, 3, 5, 7, 17, 33, 101};
  // One filter type for all rows, then every type in turn row by row.
  const std::function<uint8_t(int)> patterns[] = {
      [](int) { return uint8_t{0}; }, [](int) { return uint8_t{1}; },
      [](int) { return uint8_t{2}; }, [](int) { return uint8_t{3}; },
      [](int) { return uint8_t{4}; }, [](int y) { return static_cast<uint8_t>((y * 3 + 1) % 5); }};
  for (const int width : widths) {
    for (const int height : {1, 9}) {
      const Picture p = MakePicture(width, height, static_cast<uint32_t>(width));
      for (const bool alpha : {false, true}) {
        for (size_t k = 0; k < std::size(patterns); ++k) {
          const Bytes file =
              Serialize(Chunks(width, height, alpha,
                               test::Compress(FilteredRows(p, alpha, patterns[k]), 6), 1 << 20));
          ExpectPixels(p, DecodeWhole(file),
                       "width " + std::to_string(width) + " height " + std::to_string(height) +
                           (alpha ? " RGBA" : " RGB") + " pattern " + std::to_string(k));
        }
      }
    }
  }
}

// The stream is cut where the file's writer likes: chunks of one byte, of a few, empty ones.
TEST(PngReader, ImageDataCutIntoManyIdatChunks) {
  const Picture p = MakePicture(23, 11, 7);
  for (const size_t idatBytes : {size_t{1}, size_t{2}, size_t{7}, size_t{100}}) {
    std::vector<FileChunk> chunks = PngChunks(p, true, 4, idatBytes);
    chunks.insert(chunks.begin() + 2, {"IDAT", {}, {}});
    ExpectPixels(p, DecodeWhole(Serialize(chunks)), "IDAT of " + std::to_string(idatBytes));
  }
}

TEST(PngReader, AncillaryChunksAndASuggestedPaletteArePassedOver) {
  const Picture p = MakePicture(6, 4, 3);
  std::vector<FileChunk> chunks = PngChunks(p, false, 2);
  chunks.insert(chunks.begin() + 1, {"PLTE", Bytes(6, 0x40), {}});
  // Nothing of an ancillary chunk is used, and its CRC is not looked at.
  chunks.insert(chunks.begin() + 1, {"tEXt", {'a', 0, 'b'}, 0x12345678});
  chunks.insert(chunks.end() - 1, {"tIME", Bytes(7, 1), {}});
  ExpectPixels(p, DecodeWhole(Serialize(chunks)), "with other chunks");
}

// A part at an offset in a larger bitmap: only the part's pixels change, rows above it still
// feed the filters of the rows below.
TEST(PngReader, PartOfThePictureAtAnOffset) {
  const Picture p = MakePicture(37, 23, 11);
  for (const bool alpha : {false, true}) {
    for (const uint8_t filter : {uint8_t{1}, uint8_t{2}, uint8_t{3}, uint8_t{4}}) {
      const Bytes file = Serialize(PngChunks(p, alpha, filter));
      const struct {
        Rect part;
        Point at;
      } cases[] = {{{5, 3, 30, 20}, {2, 4}},
                   {{0, 0, 37, 23}, {3, 7}},
                   {{36, 22, 37, 23}, {0, 0}},
                   {{10, 10, 10, 15}, {1, 1}}};
      for (const auto& c : cases) {
        PngReader picture = PngReader::FromBytes(file);
        TBitmap bitmap(PixelFormat::Rgb32());
        bitmap.SetSize(40, 30);
        const uint32_t white = bitmap.WhiteValue();
        picture.Decode(c.part, bitmap, c.at);
        for (int y = 0; y < bitmap.Height(); ++y) {
          for (int x = 0; x < bitmap.Width(); ++x) {
            const int px = x - c.at.x + c.part.left, py = y - c.at.y + c.part.top;
            const bool inside =
                px >= c.part.left && px < c.part.right && py >= c.part.top && py < c.part.bottom;
            ASSERT_EQ(bitmap.GetPixel(x, y), inside ? p.Expected(px, py) : white)
                << "filter " << int{filter} << (alpha ? " RGBA" : " RGB") << " part at " << c.at.x
                << "," << c.at.y << " pixel " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(PngReader, PartsOutsideThePictureOrTheBitmapAreRefusedBeforeAnyWrite) {
  const Picture p = MakePicture(8, 6, 1);
  const Bytes file = Serialize(PngChunks(p, false, 0));
  const struct {
    Rect part;
    Point at;
    int bitmapWidth, bitmapHeight;
  } cases[] = {{{0, 0, 9, 6}, {0, 0}, 10, 10},  {{-1, 0, 4, 4}, {0, 0}, 10, 10},
               {{0, 0, 8, 7}, {0, 0}, 10, 10},  {{4, 4, 2, 6}, {0, 0}, 10, 10},
               {{0, 0, 8, 6}, {3, 0}, 10, 10},  {{0, 0, 8, 6}, {0, 5}, 10, 10},
               {{0, 0, 4, 4}, {-1, 0}, 10, 10}, {{0, 0, 8, 6}, {0, 0}, 7, 6}};
  for (const auto& c : cases) {
    PngReader picture = PngReader::FromBytes(file);
    TBitmap bitmap(PixelFormat::Rgb32());
    bitmap.SetSize(c.bitmapWidth, c.bitmapHeight);
    EXPECT_THROW(picture.Decode(c.part, bitmap, c.at), Exception)
        << c.part.left << "," << c.part.top << "," << c.part.right << "," << c.part.bottom;
    for (int y = 0; y < bitmap.Height(); ++y) {
      for (int x = 0; x < bitmap.Width(); ++x)
        ASSERT_EQ(bitmap.GetPixel(x, y), bitmap.WhiteValue());
    }
  }
  PngReader picture = PngReader::FromBytes(file);
  TBitmap bitmap24(PixelFormat::Bgr24());
  bitmap24.SetSize(8, 6);
  EXPECT_THROW(picture.Decode({0, 0, 8, 6}, bitmap24, {0, 0}), Exception);
}

// Our own writer's files (filter Sub, colour type 2) read back to the bitmap they came from.
TEST(PngReader, ReadsTheFilesOfOurWriter) {
  for (const auto& [width, height] : {std::pair{1, 1}, {3, 2}, {21, 13}, {64, 9}}) {
    TBitmap original(PixelFormat::Rgb32());
    original.SetSize(width, height);
    test::PaintF(original);
    MemorySink out;
    BitmapToPng(original)->WriteToStream(out);
    const TBitmap read = DecodeWhole(out.Bytes());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(read.GetPixel(x, y), original.GetPixel(x, y)) << x << "," << y;
    }
  }
}

class PngReaderFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test::MakeTestFolder("png-reader").string(); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const Bytes& bytes) const {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string dir_;
};

// Noise does not compress, so the file spans several of the reader's blocks.
TEST_F(PngReaderFile, ReadsAFileLargerThanOneReadBlock) {
  const Picture p = MakePicture(512, 384, 5);
  std::vector<Bytes> files;
  for (const bool alpha : {false, true}) {
    const Bytes file = Serialize(PngChunks(p, alpha, 2, 8192));
    ASSERT_GT(file.size(), 150000u);
    const std::string path = Write(alpha ? "rgba.png" : "rgb.png", file);
    PngReader picture = PngReader::Open(path);
    EXPECT_EQ(picture.HasAlpha(), alpha);
    TBitmap bitmap(PixelFormat::Rgb32());
    bitmap.SetSizeUnfilled(picture.Width(), picture.Height());
    picture.Decode({0, 0, 512, 384}, bitmap, {0, 0});
    ExpectPixels(p, bitmap, alpha ? "RGBA file" : "RGB file");
  }
}

TEST_F(PngReaderFile, AMissingFileNamesItsPath) {
  const std::string path = dir_ + "/missing.png";
  try {
    PngReader::Open(path);
    FAIL() << "no exception";
  } catch (const EPngNotSupported&) {
    FAIL() << "a missing file is not a form of PNG";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

// The whole file read, its top-left corner (the whole of the small pictures here) decoded.
void ReadAll(const Bytes& file) {
  PngReader picture = PngReader::FromBytes(file);
  const int width = std::min(picture.Width(), 64), height = std::min(picture.Height(), 64);
  TBitmap bitmap(PixelFormat::Rgb32());
  bitmap.SetSizeUnfilled(width, height);
  picture.Decode({0, 0, width, height}, bitmap, {0, 0});
}

struct Failure {
  const char* name;
  std::function<Bytes()> file;
  bool unsupported;     // reported as another form, not as corrupt
  const char* message;  // part of the text
};

TEST(PngReader, CorruptFilesRaiseAndOtherFormsAreNotSupported) {
  const Picture p = MakePicture(9, 5, 2);
  const auto good = [&] { return PngChunks(p, false, 2); };
  const auto rows = [&](int count, Bytes extra = {}) {
    Picture q = p;
    q.height = count;
    q.rgba.resize(4 * static_cast<size_t>(count) * p.width);
    Bytes raw = FilteredRows(q, false, [](int) { return uint8_t{0}; });
    raw.insert(raw.end(), extra.begin(), extra.end());
    return Serialize(Chunks(9, 5, false, test::Compress(raw, 6), 1 << 20));
  };
  const auto withIdat = [&](const std::function<void(Bytes&)>& change) {
    std::vector<FileChunk> chunks = good();
    change(chunks[1].data);
    return Serialize(chunks);
  };
  const auto withHeader = [&](Bytes header) {
    std::vector<FileChunk> chunks = good();
    chunks[0].data = std::move(header);
    return Serialize(chunks);
  };
  const Failure failures[] = {
      {"not a PNG signature",
       [&] {
         Bytes f = Serialize(good());
         f[1] = 'J';
         return f;
       },
       false, "signature"},
      {"empty file", [&] { return Bytes{}; }, false, "cut short"},
      {"no IHDR first",
       [&] {
         auto c = good();
         c.erase(c.begin());
         return Serialize(c);
       },
       false, "IHDR"},
      {"IHDR of 12 bytes",
       [&] {
         Bytes h = IhdrData(9, 5, 8, 2);
         h.pop_back();
         return withHeader(h);
       },
       false, "IHDR"},
      {"IHDR CRC",
       [&] {
         auto c = good();
         c[0].crc = 1;
         return Serialize(c);
       },
       false, "CRC mismatch in the chunk IHDR"},
      {"width 0", [&] { return withHeader(IhdrData(0, 5, 8, 2)); }, false, "0 x 5"},
      {"more pixels than the file could hold",
       [&] { return withHeader(IhdrData(0x7FFFFFFF, 3, 8, 6)); }, false, "in a file of"},
      {"height 2^31", [&] { return withHeader(IhdrData(9, 0x80000000u, 8, 2)); }, false, "pixels"},
      {"RGB at 4 bits", [&] { return withHeader(IhdrData(9, 5, 4, 2)); }, false, "bit depth"},
      {"colour type 5", [&] { return withHeader(IhdrData(9, 5, 8, 5)); }, false, "colour type"},
      {"compression 1",
       [&] {
         Bytes h = IhdrData(9, 5, 8, 2);
         h[10] = 1;
         return withHeader(h);
       },
       false, "compression"},
      {"filter method 1",
       [&] {
         Bytes h = IhdrData(9, 5, 8, 2);
         h[11] = 1;
         return withHeader(h);
       },
       false, "filter method"},
      {"interlace 2", [&] { return withHeader(IhdrData(9, 5, 8, 2, 2)); }, false, "interlace"},
      {"chunk length 2^31",
       [&] {
         Bytes f = Serialize(good());
         f[33] = 0x80;
         return f;
       },
       false, "too long"},
      {"bad chunk type",
       [&] {
         Bytes f = Serialize(good());
         f[37] = '1';
         return f;
       },
       false, "chunk type"},
      {"IDAT CRC",
       [&] {
         auto c = good();
         c[1].crc = 0;
         return Serialize(c);
       },
       false, "CRC mismatch in the chunk IDAT"},
      {"IEND CRC",
       [&] {
         auto c = good();
         c.back().crc = 0;
         return Serialize(c);
       },
       false, "CRC mismatch in the chunk IEND"},
      {"zlib header", [&] { return withIdat([](Bytes& d) { d[0] = 0x79; }); }, false,
       "bad image data"},
      {"zlib data",
       [&] {
         return withIdat([](Bytes& d) {
           d[2] ^= 0xFF;
           d[3] ^= 0x55;
         });
       },
       false, "Corrupt"},
      {"Adler-32", [&] { return withIdat([](Bytes& d) { d.back() ^= 1; }); }, false,
       "incorrect data check"},
      {"stream cut short", [&] { return withIdat([](Bytes& d) { d.resize(d.size() - 6); }); },
       false, "cut short"},
      {"too few rows", [&] { return rows(4); }, false, "ends before the last row"},
      {"a byte short",
       [&] {
         Picture q = p;
         Bytes raw = FilteredRows(q, false, [](int) { return uint8_t{0}; });
         raw.pop_back();
         return Serialize(Chunks(9, 5, false, test::Compress(raw, 6), 1 << 20));
       },
       false, "ends before the last row"},
      {"a row too many", [&] { return rows(5, Bytes(28, 0)); }, false,
       "more than the picture's rows"},
      {"a byte too many", [&] { return rows(5, Bytes(1, 0)); }, false,
       "more than the picture's rows"},
      {"data after the stream", [&] { return withIdat([](Bytes& d) { d.push_back(0); }); }, false,
       "after the end"},
      {"data in a later IDAT",
       [&] {
         auto c = good();
         c.insert(c.end() - 1, {"IDAT", {1, 2}, {}});
         return Serialize(c);
       },
       false, "after the end"},
      {"filter type 5",
       [&] {
         Picture q = p;
         Bytes raw = FilteredRows(q, false, [](int) { return uint8_t{0}; });
         raw[28 * 3] = 5;
         return Serialize(Chunks(9, 5, false, test::Compress(raw, 6), 1 << 20));
       },
       false, "filter type 5 in row 3"},
      {"no IDAT",
       [&] {
         auto c = good();
         c.erase(c.begin() + 1);
         return Serialize(c);
       },
       false, "no image data"},
      {"IDATs apart",
       [&] {
         auto c = PngChunks(p, false, 2, 20);
         c.insert(c.begin() + 2, {"tEXt", {'a', 0}, {}});
         return Serialize(c);
       },
       false, "cut short"},
      {"IDAT after the stream and a chunk",
       [&] {
         auto c = good();
         c.insert(c.end() - 1, {{"tEXt", {'a', 0}, {}}, {"IDAT", {}, {}}});
         return Serialize(c);
       },
       false, "not consecutive"},
      {"second IHDR",
       [&] {
         auto c = good();
         c.insert(c.begin() + 1, c[0]);
         return Serialize(c);
       },
       false, "second IHDR"},
      {"IEND with data",
       [&] {
         auto c = good();
         c.back().data = {0};
         return Serialize(c);
       },
       false, "IEND"},
      {"no IEND",
       [&] {
         auto c = good();
         c.pop_back();
         return Serialize(c);
       },
       false, "cut short"},
      {"16-bit RGB", [&] { return withHeader(IhdrData(9, 5, 16, 2)); }, true, "16-bit"},
      {"16-bit RGBA", [&] { return withHeader(IhdrData(9, 5, 16, 6)); }, true, "16-bit"},
      {"grey", [&] { return withHeader(IhdrData(9, 5, 8, 0)); }, true, "colour type 0"},
      {"grey and alpha", [&] { return withHeader(IhdrData(9, 5, 8, 4)); }, true, "colour type 4"},
      {"palette", [&] { return withHeader(IhdrData(9, 5, 8, 3)); }, true, "colour type 3"},
      {"interlaced", [&] { return withHeader(IhdrData(9, 5, 8, 2, 1)); }, true, "interlaced"},
      {"unknown critical chunk",
       [&] {
         auto c = good();
         c.insert(c.begin() + 1, {"QRST", {1}, {}});
         return Serialize(c);
       },
       true, "QRST"},
  };
  for (const Failure& f : failures) {
    const Bytes file = f.file();
    try {
      ReadAll(file);
      ADD_FAILURE() << f.name << ": no exception";
    } catch (const EPngNotSupported& e) {
      EXPECT_TRUE(f.unsupported) << f.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(f.message), std::string::npos)
          << f.name << ": " << e.what();
    } catch (const Exception& e) {
      EXPECT_FALSE(f.unsupported) << f.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(f.message), std::string::npos)
          << f.name << ": " << e.what();
    }
  }
}

// A file cut anywhere raises: never a crash, never a read past its end (the sanitizer build
// sees to that), never a silent success.
TEST(PngReader, AFileCutAnywhereRaises) {
  const Picture p = MakePicture(13, 6, 9);
  for (const bool alpha : {false, true}) {
    const Bytes file = Serialize(PngChunks(p, alpha, 4, 16));
    for (size_t size = 0; size < file.size(); ++size) {
      // An exact-size copy, so that a read past its end is one past the allocation.
      const Bytes cut(file.begin(), file.begin() + static_cast<long>(size));
      EXPECT_THROW(ReadAll(cut), Exception) << "cut at " << size;
    }
    EXPECT_NO_THROW(ReadAll(file));
  }
}

TEST(PngReader, DecodesOnce) {
  const Picture p = MakePicture(4, 4, 1);
  const Bytes file = Serialize(PngChunks(p, false, 0));
  PngReader picture = PngReader::FromBytes(file);
  TBitmap bitmap(PixelFormat::Rgb32());
  bitmap.SetSize(4, 4);
  picture.Decode({0, 0, 4, 4}, bitmap, {0, 0});
  EXPECT_THROW(picture.Decode({0, 0, 4, 4}, bitmap, {0, 0}), Exception);
}

}  // namespace
}  // namespace pruvo
