// Print Screen where no client may watch the keyboard: the desktop binds the key to
// `pruvo-screenshot --shot`, which asks the running copy over the session bus to take a shot,
// exactly as a click on its button.
#pragma once

#include <QObject>

namespace pruvo {

class TForm1;

// The running copy's side: owns the name on the session bus (queued behind an earlier copy,
// which keeps it while it runs) and takes a shot for each call.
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
