// SPDX-License-Identifier: MIT
#include "formats/png/png_writer.h"

#include <algorithm>

#include "core/exceptions.h"

namespace pruvo {

// Turns a bitmap into a PNG held in memory, then writes it out. AssignFrom converts the pixels
// into the IHDR chunk's buffer and fills the chunk list; WriteToStream sends the signature and
// lets each chunk write itself. The chunks are built with a reference to their owning object.
TPNGObject::TPNGObject() {
  ClearImage();
}

TPNGObject::~TPNGObject() {
  ClearImage();
}

void TPNGObject::ClearImage() {
  for (size_t i = 0; i < sampleTable_.size(); ++i) sampleTable_[i] = static_cast<uint8_t>(i);
  chunks_.Clear();
}

void TPNGObject::AssignFrom(const TBitmap& source) {
  // This also resets the sample table, so a custom table has to be set after this call; filters,
  // level and interlacing are kept.
  ClearImage();
  // A bitmap without pixels has nothing to convert: the image stays empty.
  if (source.Empty()) return;

  const int bits = source.BitsPerPixel();
  auto header = std::make_unique<TChunkIHDR>(*this);
  header->FillHeader(source.Width(), source.Height(), bits);
  header->AllocImageBuffer();
  source.GetDIBits(header->BufferBitsPerPixel(), header->DibBits());

  std::unique_ptr<TChunkPLTE> palette;
  if (header->HasColorTable()) {
    // The colours that the indices stand for, as the conversion reports them.
    const std::vector<RgbQuad> colours = source.DibColorTable();
    DibInfo& info = header->Info();
    const size_t entries = std::min<size_t>(colours.size(), info.colors.size());
    std::copy_n(colours.begin(), entries, info.colors.begin());
    info.colorsUsed = static_cast<uint32_t>(entries);
    std::vector<Rgb> logical(entries);
    for (size_t i = 0; i < entries; ++i) {
      logical[i] = {info.colors[i].red, info.colors[i].green, info.colors[i].blue};
    }
    header->SetDibPalette(std::move(logical));
    palette = std::make_unique<TChunkPLTE>(*this);
    // The count follows the depth, not the colours copied: 4 bits give 16 entries even if fewer
    // were reported.
    palette->SetEntryCount(int32_t{1} << bits);
  }

  // The list is filled only now, so an exception during conversion leaves the image empty. IHDR
  // goes first because Header() looks only at item 0.
  chunks_.Add(std::move(header));
  if (palette) chunks_.Add(std::move(palette));
  chunks_.Add(std::make_unique<TChunkIDAT>(*this));
  chunks_.Add(std::make_unique<TChunkIEND>(*this));
}

void TPNGObject::WriteToStream(ByteSink& sink) const {
  if (!Valid()) return;
  // Checked before the first byte, so that a refused write leaves nothing half done.
  if (interlacing_ != 0) throw EPNGError("PNG interlaced writing is not supported");
  sink.Write(std::as_bytes(std::span(png::kSignature)));
  for (size_t i = 0; i < chunks_.Count(); ++i) chunks_.Item(i)->WriteTo(sink);
}

std::unique_ptr<TPNGObject> BitmapToPng(const TBitmap& bitmap) {
  // Made on the heap so that returning it never moves the object its chunks refer to.
  auto png = std::make_unique<TPNGObject>();
  png->AssignFrom(bitmap);
  return png;
}

void EncodePng(const TBitmap& bitmap, const PngOptions&, ByteSink& sink) {
  BitmapToPng(bitmap)->WriteToStream(sink);
}

}  // namespace pruvo
