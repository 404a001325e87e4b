// SPDX-License-Identifier: MIT
// Files on Windows, through wide-character paths: a new file is written under a hidden temporary
// name in its folder and moved to its name, a move that fails rather than replace a file.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <vector>

#include "core/exceptions.h"
#include "core/files.h"
#include "core/wide_text.h"

namespace pruvo {

namespace {

// The longest name a folder entry takes, in UTF-16 units.
constexpr size_t kNameMax = 255;

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

size_t LastSeparator(const std::string& path) {
  return path.find_last_of("/\\");
}

std::string FolderOf(const std::string& path) {
  const size_t slash = LastSeparator(path);
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash + (slash == 0 || path[slash - 1] == ':' ? 1 : 0));
}

int LastErrno() {
  return ErrnoFromWindowsError(GetLastError());
}

// A hidden name in the folder of `path` that no file has, held by the open file it gives.
UniqueFd CreateHidden(const std::string& path, std::string* name) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", random());
    *name = FolderOf(path) + "/.pruvo-screenshot-" + suffix;
    const HANDLE file =
        CreateFileW(WideFromUtf8(*name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_WRONLY);
      if (fd < 0) {
        CloseHandle(file);
        DeleteFileW(WideFromUtf8(*name).c_str());
        errno = EMFILE;
      }
      return UniqueFd(fd);
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      errno = ErrnoFromWindowsError(error);
      return UniqueFd();
    }
  }
  errno = EEXIST;
  return UniqueFd();
}

}  // namespace

OutputFile OutputFile::CreateNew(const std::string& path) {
  // What only the name decides is told now, before anything is written, as a create would.
  const size_t slash = LastSeparator(path);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (WideFromUtf8(name).size() > kNameMax) throw EFCreateError(path, ENAMETOOLONG);
  if (GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
    throw EFCreateError(path, EEXIST);
  }
  std::string temporary;
  UniqueFd fd = CreateHidden(path, &temporary);
  if (!fd.Valid()) throw EFCreateError(path, errno);
  return OutputFile(std::move(fd), path, std::move(temporary));
}

void OutputFile::Discard() noexcept {
  // The file was opened without sharing: Windows deletes it only once it is closed.
  fd_.Reset();
  if (!temporary_.empty()) DeleteFileW(WideFromUtf8(temporary_).c_str());
  temporary_.clear();
}

void OutputFile::WriteVector(std::span<const ByteSpan> pieces) {
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd_.Get()));
  for (const ByteSpan& piece : pieces) {
    const std::byte* data = piece.data();
    size_t left = piece.size();
    while (left > 0) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 1u << 30));
      DWORD written = 0;
      if (file == INVALID_HANDLE_VALUE || !WriteFile(file, data, chunk, &written, nullptr) ||
          written == 0) {
        throw EWriteError();
      }
      data += written;
      left -= written;
    }
  }
}

void OutputFile::Commit() {
  // Windows moves a file only when it is closed, so the close comes first.
  if (fd_.Close() != 0) {
    Discard();
    throw EWriteError();
  }
  if (!path_.empty()) {
    const std::wstring target = WideFromUtf8(path_);
    if (!MoveFileExW(WideFromUtf8(temporary_).c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
      const int error = LastErrno();
      Discard();
      throw EFCreateError(path_, error);
    }
    temporary_.clear();
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

std::string AbsolutePath(const std::string& path) {
  const bool absolute = (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) ||
                        (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]));
  if (absolute) return path;
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring buffer(size, L'\0');
  if (size == 0 || GetCurrentDirectoryW(size, buffer.data()) == 0) return path;
  buffer.resize(size - 1);
  std::string base = Utf8FromWide(buffer);
  if (!path.empty() && IsSeparator(path[0])) return base.substr(0, 2) + path;
  if (base.empty() || !IsSeparator(base.back())) base += '\\';
  return base + path;
}

std::string ExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return Utf8FromWide({buffer.data(), n});
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace pruvo
