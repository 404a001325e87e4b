// SPDX-License-Identifier: MIT
// Shots on GNOME: the portal's picture of the desktop, once GNOME has been allowed to answer
// programs. GNOME tells no client the active window's place or its top bar's.
#include <chrono>

#include "platform/wayland/capture_paths.h"
#include "platform/wayland/gnome/gnome_shell_extension.h"
#include "platform/wayland/gnome/screenshot_permission.h"
#include "platform/wayland/portal/portal_path.h"

namespace pruvo {

namespace {

// While GNOME's question is open the portal sends no answer at all: the shot waits only long
// enough for a quick answer, then says what to do.
constexpr std::chrono::seconds kQuestionWait{3};

class GnomePortalPath final : public PortalPath {
 public:
  GnomePortalPath() : PortalPath(OutputLayout(), std::nullopt) {}

  CaptureAbilities Abilities() const override {
    CaptureAbilities can = PortalPath::Abilities();
    can.asksPermission = true;
    return can;
  }

  // What the program's extension would spare the user comes first: it asks no question.
  std::string PermissionNote() override {
    const ScreenshotPermission permission = ReadScreenshotPermission();
    const std::string question = ScreenshotPermissionNote(permission);
    const std::string extension = GnomeExtensionNote(!question.empty());
    if (extension.empty() || question.empty()) return extension + question;
    return extension + "\n" + question;
  }

 protected:
  // A refusal or a question left open is reported with what to do about it.
  PortalFile TakePicture() override {
    const bool asking = ReadScreenshotPermission() == ScreenshotPermission::NotAnswered;
    try {
      return Portal().Take(asking ? kQuestionWait : ScreenshotPortal::kAnswerTimeout);
    } catch (const EPortalRefused&) {
      const ScreenshotPermission now = ReadScreenshotPermission();
      if (now == ScreenshotPermission::Refused) throw Exception(GnomeRefusalReport());
      // GNOME 48 refuses a request at once while its question from an earlier one is still
      // open, where GNOME 43 leaves it unanswered: the question is still what to answer.
      if (now == ScreenshotPermission::NotAnswered) throw Exception(GnomeQuestionReport());
      throw;
    } catch (const EPortalNoAnswer&) {
      if (asking || ReadScreenshotPermission() == ScreenshotPermission::NotAnswered) {
        throw Exception(GnomeQuestionReport());
      }
      throw;
    }
  }
};

}  // namespace

std::unique_ptr<CapturePath> OpenGnomePortalPath() {
  return std::make_unique<GnomePortalPath>();
}

}  // namespace pruvo
