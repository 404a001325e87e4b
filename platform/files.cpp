/*
 * Creates and writes output files through one owned descriptor, and derives folders and a title
 * from the executable's path. Write goes through WriteVector, which repeats writev until every
 * byte is taken or raises EWriteError; Close reports a failed close, while the destructor and the
 * move assignment close silently. ChooseShotFolder builds on ShotFolder and turns to the pictures
 * folder when neither the program's folder nor the shot folder in it can be written.
 * ApplicationTitle shortens the name with CutUtf8 before it changes the case.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "platform/exceptions.h"

namespace pruvo {

OutputFile OutputFile::CreateAlways(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw EFCreateError(path, errno);
  return OutputFile(fd);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  // Without this test a self-move would close the descriptor and then lose it.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputFile::Write(const void* data, size_t size) {
  const struct iovec piece = {const_cast<void*>(data), size};
  WriteVector(&piece, 1);
}

void OutputFile::WriteVector(const struct iovec* pieces, size_t count) {
  // A private copy, so that a piece the kernel took in part is continued where it stopped.
  std::vector<struct iovec> rest(pieces, pieces + count);
  size_t first = 0;
  for (;;) {
    while (first < rest.size() && rest[first].iov_len == 0) ++first;
    if (first == rest.size()) return;
    const int batch = static_cast<int>(std::min<size_t>(rest.size() - first, IOV_MAX));
    const ssize_t written = ::writev(fd_, rest.data() + first, batch);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw EWriteError();
    size_t done = static_cast<size_t>(written);
    while (done > 0 && done >= rest[first].iov_len) done -= rest[first++].iov_len;
    if (done > 0) {
      rest[first].iov_base = static_cast<char*>(rest[first].iov_base) + done;
      rest[first].iov_len -= done;
    }
  }
}

void OutputFile::Close() {
  if (fd_ < 0) return;
  // The member is cleared first, so that the destructor does not close the number again after a
  // throw, when it may already belong to another file.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) throw EWriteError();
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> buffer(PATH_MAX);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return path;
  std::string base = buffer.data();
  if (base.empty() || base.back() != '/') base += '/';
  return base + path;
}

std::string ExecutablePath() {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string ShotFolder(const std::string& executablePath) {
  const size_t slash = executablePath.rfind('/');
  // An executable at the root keeps the root's slash, so the folder starts with two slashes.
  const std::string folder =
      slash == std::string::npos ? std::string() : executablePath.substr(0, slash == 0 ? 1 : slash);
  return folder + "/ScreenShots/";
}

std::string ChooseShotFolder(const std::string& executablePath, const std::string& picturesFolder) {
  const std::string beside = ShotFolder(executablePath);
  // Takes the last part off but keeps the slash before it: /opt/app/ScreenShots/ gives /opt/app/.
  const std::string programFolder =
      beside.substr(0, beside.size() - std::string("ScreenShots/").size());
  // Making an entry in a folder takes both write and search permission. The second test covers a
  // shot folder that already exists in a program folder closed to writing.
  const bool writable = ::access(programFolder.c_str(), W_OK | X_OK) == 0 ||
                        ::access(beside.c_str(), W_OK | X_OK) == 0;
  if (writable || picturesFolder.empty()) return beside;
  std::string folder = picturesFolder;
  if (folder.back() != '/') folder += '/';
  return folder + "ScreenShots/";
}

namespace {

size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;  // a stray byte counts as one character
}

}  // namespace

std::string CutUtf8(const std::string& text, size_t maxChars) {
  size_t pos = 0;
  for (size_t chars = 0; pos < text.size() && chars < maxChars; ++chars) {
    const size_t len = Utf8Length(static_cast<unsigned char>(text[pos]));
    // A character cut short by the end of the text is dropped whole.
    if (pos + len > text.size()) break;
    pos += len;
  }
  return text.substr(0, pos);
}

std::string ApplicationTitle(const std::string& executablePath) {
  // With no slash rfind gives npos, and adding 1 wraps to 0, so the whole text is the name.
  std::string name = executablePath.substr(executablePath.rfind('/') + 1);
  // Cuts at the first dot, not the last: my.app.bin becomes my.
  name = name.substr(0, name.find('.'));
  name = CutUtf8(name, 255);
  // Lower-case every character after the first, character by character in the C library's
  // current locale; a character that does not decode is kept as it is.
  std::string title;
  std::mbstate_t state{};
  size_t pos = 0;
  bool first = true;
  while (pos < name.size()) {
    wchar_t wc = 0;
    const size_t len = std::mbrtowc(&wc, name.data() + pos, name.size() - pos, &state);
    // A decoded zero character gives length 0, which would never advance pos, so it takes the same
    // one-byte route as an invalid or incomplete sequence.
    if (len == 0 || len == static_cast<size_t>(-1) || len == static_cast<size_t>(-2)) {
      state = {};
      const char c = name[pos];
      title += first ? c : static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
      ++pos;
      first = false;
      continue;
    }
    if (first) {
      title.append(name, pos, len);
    } else {
      char out[MB_LEN_MAX];
      std::mbstate_t outState{};
      const size_t outLen = std::wcrtomb(out, static_cast<wchar_t>(std::towlower(static_cast<wint_t>(wc))), &outState);
      // The locale has no bytes for the lower-case form, so the original ones stay.
      if (outLen == static_cast<size_t>(-1)) {
        title.append(name, pos, len);
      } else {
        title.append(out, outLen);
      }
    }
    pos += len;
    first = false;
  }
  return title;
}

}  // namespace pruvo
