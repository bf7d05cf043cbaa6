#pragma once
// nettle (SHA-1 and Base64 for the WebSocket handshake), loaded when a ws: line first needs
// it, as libwslay is: linked in, its start-up code (the choice of each machine's SHA
// functions) ran and its pages were mapped in every run. The build found the library and
// names its SONAME; a run whose system lacks it has its ws: setting refused at start.
#include <nettle/base64.h>
#include <nettle/sha1.h>

#include <string>

namespace pc::line::web {

struct Nettle {
  decltype(&nettle_sha1_init) sha1Init;
  decltype(&nettle_sha1_update) sha1Update;
  decltype(&nettle_sha1_digest) sha1Digest;
  decltype(&nettle_base64_decode_init) base64DecodeInit;
  decltype(&nettle_base64_decode_update) base64DecodeUpdate;
  decltype(&nettle_base64_decode_final) base64DecodeFinal;
  decltype(&nettle_base64_encode_raw) base64EncodeRaw;
};

// The library's functions, loaded on the first call; nullptr with a message when it
// cannot be loaded.
const Nettle* nettle(std::string& error);

}  // namespace pc::line::web
