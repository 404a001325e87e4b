// SPDX-License-Identifier: MIT
// The test's own view of the X server: what the screen holds, drawn and read independently of
// the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pruvo::test {

class XReference {
 public:
  explicit XReference(const std::string& display);
  ~XReference();
  XReference(const XReference&) = delete;
  XReference& operator=(const XReference&) = delete;

  int Depth() const;
  // Paints a pattern of distinct colours as the root window's background, so it stays on
  // screen wherever no window covers it.
  void PaintRootPattern();
  // Paints random pixels, the same for the same seed, as the root window's background: a
  // screen that no compression can shrink.
  void PaintRootNoise(uint32_t seed);
  // The colour at a root pixel as 0xRRGGBB (true colour) or its colormap entry (palette).
  std::vector<uint32_t> ReadRoot(int x, int y, int width, int height);
  // The raw pixel values of the root.
  std::vector<uint32_t> ReadRootPixels(int x, int y, int width, int height);
  std::vector<uint32_t> Colormap();  // 0xRRGGBB per entry of the default colormap
  // A plain top-level window of the test, filled with one colour; gives its id.
  unsigned long CreateWindow(int x, int y, int width, int height, uint32_t rgb,
                             const std::string& title);
  // The window's client area and its frame, in root coordinates.
  void Geometry(unsigned long window, int* x, int* y, int* width, int* height);
  void FrameExtents(unsigned long window, long* left, long* right, long* top, long* bottom);
  void Sync();

 private:
  void* display_;
};

}  // namespace pruvo::test
