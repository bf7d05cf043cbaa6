// Loading libwslay by its SONAME, as the build found it.
#include "pc/line/web/wslay_library.hpp"

#include "pc/line/web/shared_library.hpp"

namespace pc::line::web {
namespace {

#ifndef QUILRY_WSLAY_SONAME
// Stands in when the build defines no SONAME of its own.
#define QUILRY_WSLAY_SONAME "libwslay.so.1"
#endif

// Shared by both wslay functions; as a static it starts with null pointers.
Wslay api;

}  // namespace

// A failed load is tried again on the next call, since loadOnce remembers success alone.
const Wslay* wslay(std::string& error) {
  return loadOnce(api, QUILRY_WSLAY_SONAME, "libwslay1", error, [](Symbols& s) {
    s.take("wslay_event_context_server_init", api.context_server_init)
        .take("wslay_event_config_set_max_recv_msg_length", api.config_set_max_recv_msg_length)
        .take("wslay_event_context_free", api.context_free)
        .take("wslay_event_recv", api.recv)
        .take("wslay_event_send", api.send)
        .take("wslay_event_want_read", api.want_read)
        .take("wslay_event_want_write", api.want_write)
        .take("wslay_event_queue_msg", api.queue_msg)
        .take("wslay_event_queue_close", api.queue_close)
        .take("wslay_event_set_error", api.set_error)
        .take("wslay_event_get_queued_msg_count", api.get_queued_msg_count);
  });
}

// Does not load anything: before wslay(error) has succeeded, pointers in here may be null and must
// not be called.
const Wslay& wslay() { return api; }

}  // namespace pc::line::web
