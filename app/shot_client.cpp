// SPDX-License-Identifier: MIT
#include "app/shot_client.h"

#include <dbus/dbus.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/command_line.h"

namespace pruvo {

namespace {

// Sends one blocking Shot call over a private session bus connection and turns the outcome into an
// exit status. The holders release libdbus's error, messages and connection as their scopes end.
// The status starts at 1 and only a reply makes it 0, while a failure prints its reason to `err`.
struct ErrorHolder {
  DBusError error;
  ErrorHolder() { dbus_error_init(&error); }
  ~ErrorHolder() { dbus_error_free(&error); }
  ErrorHolder(const ErrorHolder&) = delete;
  ErrorHolder& operator=(const ErrorHolder&) = delete;
  bool Named(const char* name) const { return dbus_error_has_name(&error, name); }
  std::string Message() const { return error.message ? error.message : "unknown error"; }
};

struct ConnectionUnref {
  void operator()(DBusConnection* c) const { dbus_connection_unref(c); }
};
struct MessageUnref {
  void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};

}  // namespace

std::optional<int> RunShotRequest(int argc, const char* const argv[], std::FILE* err) {
  // Exactly one argument: `--shot` with anything after it gives nothing, and the caller goes on.
  if (argc != 2 || std::strcmp(argv[1], "--shot") != 0) return std::nullopt;
  const std::string program = CalledName(argv[0]);

  ErrorHolder connectError;
  // A private connection: the process owns it alone and closes it before ending.
  std::unique_ptr<DBusConnection, ConnectionUnref> bus(
      dbus_bus_get_private(DBUS_BUS_SESSION, &connectError.error));
  if (!bus) {
    std::fprintf(err, "%s: no session bus, so no running copy to take the shot (%s)\n",
                 program.c_str(), connectError.Message().c_str());
    return 1;
  }
  // libdbus would otherwise end the process when the bus goes away; switched off, the loss can be
  // reported below.
  dbus_connection_set_exit_on_disconnect(bus.get(), false);
  std::unique_ptr<DBusMessage, MessageUnref> call(
      dbus_message_new_method_call(kShotServiceName, kShotObjectPath, kShotServiceName, "Shot"));
  int status = 1;
  if (!call) {
    std::fprintf(err, "%s: out of memory\n", program.c_str());
  } else {
    // A copy that is not running must not be started by the bus.
    dbus_message_set_auto_start(call.get(), false);
    ErrorHolder callError;
    std::unique_ptr<DBusMessage, MessageUnref> reply(dbus_connection_send_with_reply_and_block(
        bus.get(), call.get(), kShotTimeoutMs, &callError.error));
    // libdbus gives null for an error reply and fills callError, so a reply here means success.
    if (reply) {
      status = 0;
    } else if (callError.Named(kShotFailedError)) {
      std::fprintf(err, "%s: the shot failed: %s\n", program.c_str(), callError.Message().c_str());
    } else if (callError.Named(DBUS_ERROR_SERVICE_UNKNOWN) ||
               callError.Named(DBUS_ERROR_NAME_HAS_NO_OWNER)) {
      std::fprintf(err, "%s: no running copy to take the shot\n", program.c_str());
    } else {
      // A timeout lands here too, after 120000 ms without an answer.
      std::fprintf(err, "%s: the running copy did not take the shot: %s\n", program.c_str(),
                   callError.Message().c_str());
    }
  }
  // libdbus wants a private connection closed before its last reference goes, which `bus` drops on
  // return.
  dbus_connection_close(bus.get());
  return status;
}

}  // namespace pruvo
