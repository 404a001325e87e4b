// SPDX-License-Identifier: MIT
// A JPEG file's bytes as libjpeg's own decompressor reads them, for tests and the stand-alone
// shot checkers: the pixels, the header fields the writer's tests look at, and what went wrong.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// After <cstdio>: jpeglib.h needs FILE and size_t.
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace pruvo::test {

struct DecodedJpeg {
  int width = 0, height = 0, components = 0;  // components: 3 (RGB) or 1 (grey)
  bool progressive = false;
  uint16_t quant[2][64] = {};   // natural order
  std::vector<uint8_t> pixels;  // top row first
  // libjpeg's message code when it stopped, else 0; `problem` says why, or names the first
  // warning about corrupt data (which a viewer shows as grey blocks) in a file that decoded.
  int errorCode = 0;
  std::string problem;

  bool Clean() const { return errorCode == 0 && problem.empty(); }
  // A pixel as 0xRRGGBB.
  uint32_t Colour(int x, int y) const {
    const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(components)];
    return components == 1 ? uint32_t{p[0]} * 0x010101u
                           : uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
};

namespace jpeg_detail {

struct Error {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  bool warned = false;
};

[[noreturn]] inline void Exit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<Error*>(cinfo->err);
  err->pub.format_message(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

inline void Message(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<Error*>(cinfo->err);
  if (level < 0 && !err->warned) {
    err->warned = true;
    err->pub.format_message(cinfo, err->message);
  }
}

// Holds nothing with a destructor: the error exit jumps back here.
inline int DecodeInto(const uint8_t* data, size_t size, jpeg_decompress_struct* cinfo, Error* err,
                      DecodedJpeg* out) {
  cinfo->err = jpeg_std_error(&err->pub);
  err->pub.error_exit = Exit;
  err->pub.emit_message = Message;
  if (setjmp(err->jump) != 0) return err->pub.msg_code == 0 ? -1 : err->pub.msg_code;
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(cinfo, TRUE);
  for (int t = 0; t < 2; ++t) {
    if (cinfo->quant_tbl_ptrs[t] == nullptr) continue;
    for (int i = 0; i < 64; ++i) out->quant[t][i] = cinfo->quant_tbl_ptrs[t]->quantval[i];
  }
  out->progressive = cinfo->progressive_mode != 0;
  if (cinfo->num_components != 1) cinfo->out_color_space = JCS_RGB;
  jpeg_start_decompress(cinfo);
  out->width = static_cast<int>(cinfo->output_width);
  out->height = static_cast<int>(cinfo->output_height);
  out->components = cinfo->output_components;
  const size_t rowBytes = size_t(out->width) * size_t(out->components);
  out->pixels.resize(rowBytes * size_t(out->height));
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = out->pixels.data() + rowBytes * cinfo->output_scanline;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return 0;
}

}  // namespace jpeg_detail

inline DecodedJpeg DecodeJpeg(const std::vector<uint8_t>& file) {
  jpeg_decompress_struct cinfo{};
  jpeg_detail::Error err{};
  DecodedJpeg out;
  out.errorCode = jpeg_detail::DecodeInto(file.data(), file.size(), &cinfo, &err, &out);
  jpeg_destroy_decompress(&cinfo);
  if (out.errorCode != 0 || err.warned) out.problem = err.message;
  return out;
}

}  // namespace pruvo::test
