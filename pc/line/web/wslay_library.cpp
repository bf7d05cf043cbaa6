// Loading libwslay by its SONAME, as the build found it.
#include "pc/line/web/wslay_library.hpp"

#include <dlfcn.h>

namespace pc::line::web {
namespace {

#ifndef QUILRY_WSLAY_SONAME
#define QUILRY_WSLAY_SONAME "libwslay.so.1"
#endif

Wslay api;
bool loaded = false;

template <typename F>
bool symbol(void* lib, const char* name, F& to, std::string& missing) {
  to = reinterpret_cast<F>(dlsym(lib, name));
  if (to == nullptr) missing = name;
  return to != nullptr;
}

}  // namespace

const Wslay* wslay(std::string& error) {
  if (loaded) return &api;
  // Kept for the rest of the run: a line may be opened again.
  void* lib = dlopen(QUILRY_WSLAY_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    const char* why = dlerror();
    error = std::string("ws: needs ") + QUILRY_WSLAY_SONAME + " (libwslay1): " + (why ? why : "");
    return nullptr;
  }
  std::string missing;
  if (!symbol(lib, "wslay_event_context_server_init", api.context_server_init, missing) ||
      !symbol(lib, "wslay_event_config_set_max_recv_msg_length", api.config_set_max_recv_msg_length,
              missing) ||
      !symbol(lib, "wslay_event_context_free", api.context_free, missing) ||
      !symbol(lib, "wslay_event_recv", api.recv, missing) ||
      !symbol(lib, "wslay_event_send", api.send, missing) ||
      !symbol(lib, "wslay_event_want_read", api.want_read, missing) ||
      !symbol(lib, "wslay_event_want_write", api.want_write, missing) ||
      !symbol(lib, "wslay_event_queue_msg", api.queue_msg, missing) ||
      !symbol(lib, "wslay_event_queue_close", api.queue_close, missing) ||
      !symbol(lib, "wslay_event_set_error", api.set_error, missing) ||
      !symbol(lib, "wslay_event_get_queued_msg_count", api.get_queued_msg_count, missing)) {
    error = std::string("ws: ") + QUILRY_WSLAY_SONAME + " lacks " + missing;
    dlclose(lib);
    return nullptr;
  }
  loaded = true;
  return &api;
}

const Wslay& wslay() { return api; }

}  // namespace pc::line::web
