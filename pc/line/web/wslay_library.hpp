#pragma once
// libwslay, loaded when a ws: line first needs it: a run without one maps and touches
// none of it. The build found the library and names its SONAME; a run whose system lacks
// it has its ws: setting refused at start.
#include <wslay/wslay.h>

#include <string>

namespace pc::line::web {

struct Wslay {
  decltype(&wslay_event_context_server_init) context_server_init;
  decltype(&wslay_event_config_set_max_recv_msg_length) config_set_max_recv_msg_length;
  decltype(&wslay_event_context_free) context_free;
  decltype(&wslay_event_recv) recv;
  decltype(&wslay_event_send) send;
  decltype(&wslay_event_want_read) want_read;
  decltype(&wslay_event_want_write) want_write;
  decltype(&wslay_event_queue_msg) queue_msg;
  decltype(&wslay_event_queue_close) queue_close;
  decltype(&wslay_event_set_error) set_error;
  decltype(&wslay_event_get_queued_msg_count) get_queued_msg_count;
};

// The library's functions, loaded on the first call; nullptr with a message when it
// cannot be loaded.
const Wslay* wslay(std::string& error);
// Once loaded (a line that opened has it).
const Wslay& wslay();

}  // namespace pc::line::web
