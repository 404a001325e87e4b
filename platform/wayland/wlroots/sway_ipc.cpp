// SPDX-License-Identifier: MIT
#include "platform/wayland/wlroots/sway_ipc.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "core/exceptions.h"
#include "core/files.h"

namespace pruvo {

namespace {

// Talks to sway over its Unix IPC socket and turns the JSON replies into window and bar
// rectangles. Request opens a new connection, sends a header and a payload, and returns the
// payload of the reply; the queries parse that text and search the tree or the lists in it. An
// instance holds just the socket's path, so queries share no connection and may come in any order.
// Socket failures raise Exception, while a reply without a match gives an empty optional.
constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr unsigned kGetWorkspaces = 1;
constexpr unsigned kGetOutputs = 3;
constexpr unsigned kGetTree = 4;

// send may take part of the data, so the loop advances until the rest is gone; a size of 0, as
// with an empty payload, sends nothing. MSG_NOSIGNAL makes a closed peer an error return instead
// of a SIGPIPE, which by default would end the process.
void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) throw Exception("sway's IPC socket closed");
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void ReadAll(int fd, char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n <= 0) throw Exception("sway's IPC socket closed");
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// A connection to the Unix socket at `path`; not valid where nothing listens there.
UniqueFd Connect(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, hence >=. An empty path is what WaylandSocketPath
  // returns when it finds no runtime directory.
  if (path.empty() || path.size() >= sizeof address.sun_path) return UniqueFd();
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket.Valid() ||
      ::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return UniqueFd();
  }
  return socket;
}

// The process that listens on the Unix socket at `path`, if one does.
std::optional<pid_t> ListenerOf(const std::string& path) {
  const UniqueFd socket = Connect(path);
  ucred peer{};
  socklen_t size = sizeof peer;
  // On the connecting side SO_PEERCRED holds the credentials of the process that called listen, so
  // nothing has to be sent to learn its pid.
  if (!socket.Valid() || ::getsockopt(socket.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    return std::nullopt;
  }
  return peer.pid;
}

// The socket of the program's Wayland display, where libwayland finds it.
std::string WaylandSocketPath() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const std::string name = display && *display ? display : "wayland-0";
  if (name.front() == '/') return name;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime ? std::string(runtime) + "/" + name : std::string();
}

QJsonDocument Json(const std::string& text) {
  // Malformed text gives a null document, whose object() and array() are empty, so the queries
  // find nothing instead of failing.
  return QJsonDocument::fromJson(QByteArray::fromStdString(text));
}

Rect RectOf(const QJsonValue& value) {
  const QJsonObject o = value.toObject();
  const int x = o.value("x").toInt(), y = o.value("y").toInt();
  // Right and bottom are exclusive: x 1920 and width 1280 give a right edge of 3200. A missing
  // field counts as 0.
  return {x, y, x + o.value("width").toInt(), y + o.value("height").toInt()};
}

// A window, as opposed to an output, a workspace or a split container: it has a client.
bool IsView(const QJsonObject& node) {
  const QString type = node.value("type").toString();
  return (type == "con" || type == "floating_con") && node.contains("pid");
}

// Depth-first over the tree, tiled and floating children alike; stops when `visit` says so.
bool Walk(const QJsonObject& node, const std::function<bool(const QJsonObject&)>& visit) {
  if (visit(node)) return true;
  for (const char* key : {"nodes", "floating_nodes"}) {
    for (const QJsonValue child : node.value(key).toArray()) {
      if (Walk(child.toObject(), visit)) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<SwayIpc> SwayIpc::FromEnvironment() {
  const char* path = std::getenv("SWAYSOCK");
  if (!path || !*path) return std::nullopt;
  return SwayIpc(path);
}

bool SwayIpc::DrawsTheDisplay() const {
  const auto sway = ListenerOf(socketPath_);
  // Two empty optionals compare equal, so without the first test two sockets that do not answer
  // would count as a match.
  return sway && sway == ListenerOf(WaylandSocketPath());
}

std::string SwayIpc::Request(unsigned type, const std::string& payload) const {
  const UniqueFd socket = Connect(socketPath_);
  if (!socket.Valid()) throw Exception("sway's IPC socket does not answer");
  // Header: the magic, then the payload's length and the message type in the host's order.
  char header[sizeof kMagic + 8];
  // kMagic has no terminating NUL, so it takes 6 bytes and the whole header 14.
  std::memcpy(header, kMagic, sizeof kMagic);
  const uint32_t length = static_cast<uint32_t>(payload.size());
  const uint32_t kind = type;
  std::memcpy(header + sizeof kMagic, &length, 4);
  std::memcpy(header + sizeof kMagic + 4, &kind, 4);
  WriteAll(socket.Get(), header, sizeof header);
  WriteAll(socket.Get(), payload.data(), payload.size());
  ReadAll(socket.Get(), header, sizeof header);
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0)
    throw Exception("sway's IPC reply is garbled");
  uint32_t replyLength = 0;
  std::memcpy(&replyLength, header + sizeof kMagic, 4);
  // Checked before the allocation: a length above 64 MiB raises instead of reserving that much
  // memory.
  if (replyLength > (64u << 20)) throw Exception("sway's IPC reply is too long");
  std::string reply(replyLength, '\0');
  ReadAll(socket.Get(), reply.data(), reply.size());
  return reply;
}

std::optional<WindowId> SwayIpc::FocusedWindow() const {
  const QJsonObject tree = Json(Request(kGetTree)).object();
  std::optional<WindowId> focused;
  Walk(tree, [&](const QJsonObject& node) {
    // The first focused node ends the walk, window or not; a focused workspace therefore leaves
    // the result empty.
    if (!node.value("focused").toBool()) return false;
    if (IsView(node)) focused = static_cast<WindowId>(node.value("id").toInteger());
    return true;
  });
  return focused;
}

std::optional<Rect> SwayIpc::WindowRect(WindowId id, bool withFrame) const {
  const QJsonObject tree = Json(Request(kGetTree)).object();
  std::optional<Rect> result;
  Walk(tree, [&](const QJsonObject& node) {
    if (static_cast<WindowId>(node.value("id").toInteger()) != id || !IsView(node)) return false;
    const Rect outer = RectOf(node.value("rect"));
    if (withFrame) {
      result = outer;
    } else {
      // window_rect is relative to the container: outer {100, 100, 900, 700} with inner {2, 26,
      // 798, 598} gives {102, 126, 898, 698}.
      const Rect inner = RectOf(node.value("window_rect"));
      result = Rect{outer.left + inner.left, outer.top + inner.top, outer.left + inner.right,
                    outer.top + inner.bottom};
    }
    return true;
  });
  return result;
}

std::optional<Rect> SwayIpc::BarRect(const std::string& output) const {
  const QJsonArray outputs = Json(Request(kGetOutputs)).array();
  QJsonObject chosen;
  for (const QJsonValue value : outputs) {
    const QJsonObject o = value.toObject();
    if (!o.value("active").toBool(true)) continue;
    // The first active output stands in until the named one turns up, which also ends the search.
    if (chosen.isEmpty() || o.value("name").toString().toStdString() == output) chosen = o;
    if (o.value("name").toString().toStdString() == output) break;
  }
  if (chosen.isEmpty()) return std::nullopt;
  const Rect screen = RectOf(chosen.value("rect"));
  const QString name = chosen.value("name").toString();
  std::optional<Rect> area;
  for (const QJsonValue value : Json(Request(kGetWorkspaces)).array()) {
    const QJsonObject w = value.toObject();
    if (w.value("output").toString() == name && w.value("visible").toBool()) {
      area = RectOf(w.value("rect"));
    }
  }
  if (!area) return std::nullopt;
  // The widest strip the bars leave, on whichever edge it lies.
  const Rect strips[] = {
      {screen.left, screen.top, screen.right, area->top},
      {screen.left, area->bottom, screen.right, screen.bottom},
      {screen.left, screen.top, area->left, screen.bottom},
      {area->right, screen.top, screen.right, screen.bottom},
  };
  std::optional<Rect> bar;
  int64_t best = 0;
  for (const Rect& strip : strips) {
    const int64_t size = int64_t{strip.Width()} * strip.Height();
    // Both sides are tested because two negative ones would give a positive product. On a
    // 1920x1080 screen whose workspace area starts at y 30, the top strip has 57600 pixels and the
    // others are empty; with no bar there is no strip and the result is empty.
    if (strip.Width() > 0 && strip.Height() > 0 && size > best) {
      best = size;
      bar = strip;
    }
  }
  return bar;
}

}  // namespace pruvo
