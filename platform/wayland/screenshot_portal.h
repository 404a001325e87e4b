// The desktop's Screenshot portal (org.freedesktop.portal.Screenshot), asked for the whole
// desktop without a dialog. The answer comes as a signal on a request object of the portal's;
// the call waits for it without running the program's own event loop, so that nothing else
// happens during a shot.
#pragma once

#include <QImage>
#include <QString>
#include <memory>

namespace pruvo {

class ScreenshotPortal {
 public:
  ScreenshotPortal();
  ~ScreenshotPortal();
  ScreenshotPortal(const ScreenshotPortal&) = delete;
  ScreenshotPortal& operator=(const ScreenshotPortal&) = delete;

  // The desktop's picture in 32 bits (0xffRRGGBB). The file the portal made for it is read and
  // removed. Raises Exception when there is no portal, when the desktop refuses, or when the
  // picture cannot be read.
  QImage Take();
  // Starts the portal in the background, so that the first shot does not wait for it.
  void Wake();

 private:
  struct Waiter;
  std::unique_ptr<Waiter> waiter_;
  unsigned serial_ = 0;
};

}  // namespace pruvo
