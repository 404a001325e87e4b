// SPDX-License-Identifier: MIT
// The byte level of the PNG writer without a file: CRC, chunk types, row filters and the cutting
// of the compressed stream into IDAT chunks.
#include <gtest/gtest.h>

#include <random>

#include "formats/png/png_chunks.h"
#include "formats/png/png_writer.h"
#include "tests/support/png_support.h"

namespace pruvo {
namespace {

using test::Bytes;

TEST(PngCrc, FastCrcMatchesTheTableDrivenCrc) {
  std::mt19937 rng(7);
  for (size_t length : {size_t{0}, size_t{1}, size_t{3}, size_t{13}, size_t{64}, size_t{1000},
                        size_t{65535}, size_t{100003}}) {
    Bytes data(length);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    const png::ChunkType type = {'I', 'D', 'A', 'T'};
    EXPECT_EQ(png::ChunkCrc(type, data), png::TableChunkCrc(type, data)) << length;
    // Carried over pieces, as the reader takes a chunk, empty pieces included.
    const std::span<const uint8_t> all(data);
    for (size_t cut : {size_t{0}, length / 3, length}) {
      uint32_t crc = png::ContinueCrc(png::ChunkCrc(type, {}), all.first(cut));
      crc = png::ContinueCrc(png::ContinueCrc(crc, {}), all.subspan(cut));
      EXPECT_EQ(crc, png::TableChunkCrc(type, data)) << length << " cut at " << cut;
    }
  }
  // IEND's CRC is fixed by the format.
  EXPECT_EQ(png::TableChunkCrc({'I', 'E', 'N', 'D'}, {}), 0xAE426082u);
}

TEST(PngChunk, TypeComesFromTheClassName) {
  const struct {
    const char* name;
    png::ChunkType type;
  } cases[] = {
      {"TChunkIHDR", {'I', 'H', 'D', 'R'}},
      {"TChunktEXt", {'t', 'E', 'X', 't'}},
      {"TChunk", {0, 0, 0, 0}},
      {"TChunkIDA", {0, 0, 0, 0}},
      {"TChunkIDATX", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(TChunk::TypeName(c.name), c.type) << c.name;

  TPNGObject owner;
  EXPECT_EQ(TChunkIHDR(owner).Type(), (png::ChunkType{'I', 'H', 'D', 'R'}));
  EXPECT_EQ(TChunkPLTE(owner).Type(), (png::ChunkType{'P', 'L', 'T', 'E'}));
  EXPECT_EQ(TChunkIDAT(owner).Type(), (png::ChunkType{'I', 'D', 'A', 'T'}));
  EXPECT_EQ(TChunk(owner).Type(), (png::ChunkType{0, 0, 0, 0}));
}

TEST(PngChunk, IendIsAlwaysTheSameTwelveBytes) {
  TPNGObject owner;
  MemorySink out;
  EXPECT_TRUE(TChunkIEND(owner).WriteTo(out));
  EXPECT_EQ(out.Bytes(), (Bytes{0, 0, 0, 0, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82}));
}

// ---- Row filters ----

Bytes Row(const uint8_t* p, size_t n) {
  return Bytes(p, p + n);
}

// Filters `row` as the next row of `state` and gives the chosen type.
uint8_t Filter(png::RowFilterState& state, const Bytes& row) {
  std::copy(row.begin(), row.end(), state.RowBuffer());
  return state.ChooseFilter();
}

TEST(PngRowFilters, EveryFilterAgainstAZeroAndThenARealPriorRow) {
  png::RowFilterState state(4, 1, png::kAllFilters);
  // First row: the prior row is all zeros, so Up is the row itself, Average takes half of the
  // left byte, and Paeth predicts from the left byte as Sub does.
  Filter(state, {10, 20, 30, 250});
  EXPECT_EQ(Row(state.FilteredRow(png::kFilterSub), 4), (Bytes{10, 10, 10, 220}));
  EXPECT_EQ(Row(state.FilteredRow(png::kFilterUp), 4), (Bytes{10, 20, 30, 250}));
  EXPECT_EQ(Row(state.FilteredRow(png::kFilterAverage), 4), (Bytes{10, 15, 20, 235}));
  EXPECT_EQ(Row(state.FilteredRow(png::kFilterPaeth), 4), (Bytes{10, 10, 10, 220}));
  EXPECT_EQ(Row(state.FilteredRow(png::kFilterNone), 4), (Bytes{10, 20, 30, 250}));

  // Second row against the first.
  Filter(state, {12, 25, 40, 5});
  EXPECT_EQ(Row(state.FilteredRow(png::kFilterSub), 4), (Bytes{12, 13, 15, 221}));
  EXPECT_EQ(Row(state.FilteredRow(png::kFilterUp), 4), (Bytes{2, 5, 10, 11}));
  EXPECT_EQ(Row(state.FilteredRow(png::kFilterAverage), 4), (Bytes{7, 9, 13, 116}));
  EXPECT_EQ(Row(state.FilteredRow(png::kFilterPaeth), 4), (Bytes{2, 5, 10, 11}));
  EXPECT_EQ(Row(state.FilteredRow(png::kFilterNone), 4), (Bytes{12, 25, 40, 5}));
  // The framed row leads with its filter type.
  for (uint8_t t = 0; t <= 4; ++t) EXPECT_EQ(state.FramedRow(t)[0], t);
}

TEST(PngRowFilters, FiltersReachBackByAWholePixel) {
  png::RowFilterState state(6, 3, png::kAllFilters);
  Filter(state, {1, 2, 3, 11, 22, 33});
  EXPECT_EQ(Row(state.FilteredRow(png::kFilterSub), 6), (Bytes{1, 2, 3, 10, 20, 30}));
  EXPECT_EQ(Row(state.FilteredRow(png::kFilterAverage), 6), (Bytes{1, 2, 3, 11, 21, 32}));
}

TEST(PngRowFilters, PaethTiesGoToLeftThenUpThenUpLeft) {
  // left, up, up-left -> the predicted byte.
  const struct {
    uint8_t left, up, upLeft, predicted;
  } cases[] = {
      {0, 15, 10, 0},    // left and up-left equally near: left
      {15, 0, 10, 0},    // up and up-left equally near: up
      {0, 20, 9, 9},     // up-left nearest
      {50, 10, 45, 10},  // up nearest
      {7, 7, 7, 7},
  };
  for (const auto& c : cases) {
    png::RowFilterState state(2, 1, png::FilterBit(png::kFilterPaeth));
    Filter(state, {c.upLeft, c.up});
    Filter(state, {c.left, 100});
    EXPECT_EQ(state.FilteredRow(png::kFilterPaeth)[1], static_cast<uint8_t>(100 - c.predicted))
        << int{c.left} << " " << int{c.up} << " " << int{c.upLeft};
  }
}

TEST(PngRowFilters, ChoiceByScore) {
  const auto bit = [](png::FilterType t) { return png::FilterBit(t); };
  const struct {
    const char* what;
    uint8_t filters;
    Bytes row;  // the first row: its prior row is all zeros
    uint8_t chosen;
  } cases[] = {
      {"single type taken without scoring", bit(png::kFilterUp), {1, 3, 7, 15, 31}, 2},
      {"only None", bit(png::kFilterNone), {0, 0, 0, 0}, 0},
      {"empty set", 0, {0, 0, 0, 0}, 0},
      {"higher score wins", bit(png::kFilterSub) | bit(png::kFilterUp), {1, 2, 3, 4, 5, 6}, 1},
      {"tie goes to the lower type", bit(png::kFilterSub) | bit(png::kFilterUp), {0, 0, 0, 0}, 1},
      {"tie between Up and Paeth", bit(png::kFilterUp) | bit(png::kFilterPaeth), {0, 0, 0, 0}, 2},
      {"None scores like the others",
       bit(png::kFilterNone) | bit(png::kFilterSub),
       {1, 2, 1, 2, 1, 2},
       0},
      {"all scores zero: None though not held",
       bit(png::kFilterSub) | bit(png::kFilterUp),
       {1, 3, 7, 15, 31},
       0},
      {"rows under three bytes score zero", png::kAllFilters, {5, 5}, 0},
  };
  for (const auto& c : cases) {
    png::RowFilterState state(c.row.size(), 1, c.filters);
    EXPECT_EQ(Filter(state, c.row), c.chosen) << c.what;
  }
}

TEST(PngRowFilters, ScoreCountsBytesEqualToOneOfTheTwoBefore) {
  const Bytes row = {4, 4, 4, 9, 4, 1, 2, 1};
  // j = 2 (4 = 4), 4 (4 = row[2]), 7 (1 = row[5]).
  EXPECT_EQ(png::RowFilterState::Score(row.data(), row.size()), 3u);
  EXPECT_EQ(png::RowFilterState::Score(row.data(), 2), 0u);
}

// ---- The compressed stream cut into IDAT chunks ----

Bytes SomeImageData() {
  // Half noise, half runs, so that the stream spans several output buffers.
  std::mt19937 rng(3);
  Bytes raw(20000);
  for (size_t i = 0; i < raw.size(); ++i)
    raw[i] = i < 10000 ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>(i / 100);
  return raw;
}

std::vector<test::Chunk> Deflated(const Bytes& raw, size_t limit, size_t piece, int level = 7) {
  MemorySink out;
  {
    png::IdatDeflater deflater(out, level, limit);
    for (size_t i = 0; i < raw.size(); i += piece) {
      deflater.DeflateBytes({raw.data() + i, std::min(piece, raw.size() - i)});
    }
    deflater.FinishDeflate();
  }
  Bytes file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  file.insert(file.end(), out.Bytes().begin(), out.Bytes().end());
  return test::SplitChunks(file);
}

TEST(PngIdat, ChunksAreFullUpToTheLastWhateverTheLimit) {
  const Bytes raw = SomeImageData();
  const Bytes expected = test::Compress(raw);
  const size_t total = expected.size();
  // Limits that divide the stream exactly (the last chunk is then full) and limits that do not.
  std::vector<size_t> limits = {1, 7, 1000, total - 1, total, total + 1};
  for (size_t d = 2; d < 40; ++d) {
    if (total % d == 0) limits.push_back(total / d);
  }
  ASSERT_GT(limits.size(), 6u) << "no exact divisor of " << total;
  for (const size_t limit : limits) {
    for (const size_t piece : {size_t{1}, size_t{333}, raw.size()}) {
      if (piece == 1 && limit < 1000) continue;  // slow and adds nothing
      const auto chunks = Deflated(raw, limit, piece);
      ASSERT_FALSE(chunks.empty());
      for (size_t i = 0; i + 1 < chunks.size(); ++i) {
        ASSERT_EQ(chunks[i].data.size(), limit) << "limit " << limit << " chunk " << i;
      }
      EXPECT_GE(chunks.back().data.size(), 1u) << "limit " << limit;
      EXPECT_LE(chunks.back().data.size(), limit) << "limit " << limit;
      EXPECT_EQ(chunks.size(), (total + limit - 1) / limit) << "limit " << limit;
      // The same stream as a one-shot compression: input pieces and output limit change nothing.
      EXPECT_EQ(test::IdatData(chunks), expected) << "limit " << limit << " piece " << piece;
    }
  }
}

TEST(PngIdat, EmptyInputStillGivesOneCompleteStream) {
  const auto chunks = Deflated({}, 65535, 1);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_TRUE(test::Inflate(chunks[0].data).empty());
}

TEST(PngIdat, ARefusedLevelIsReported) {
  MemorySink out;
  EXPECT_THROW(png::IdatDeflater(out, 10, 65535), EPNGError);
}

}  // namespace
}  // namespace pruvo
