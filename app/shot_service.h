// SPDX-License-Identifier: MIT
// Print Screen where no client may watch the keyboard: the desktop binds the key to
// `pruvo-screenshot --shot`, which asks the running copy over the session bus to take a shot,
// exactly as a click on its button.
#pragma once

#include <QObject>

namespace pruvo {

class TForm1;

// One copy a session: a second one would count its own shots, and give a file the name of one
// the first has written. Needs the application object. Takes the name on the session bus for
// this copy and gives false; when another copy holds it, asks that copy to show its window and
// gives true, for this one to end. Without a session bus every copy runs (false).
bool HandOverToRunningCopy();

// The running copy's side, once its window exists: shows the window and takes a shot for each
// call.
class ShotService : public QObject {
  Q_OBJECT

 public:
  explicit ShotService(TForm1& form);
  ~ShotService() override;

 private:
  TForm1& form_;
  bool registered_ = false;
};

}  // namespace pruvo
