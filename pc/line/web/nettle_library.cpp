// Loading nettle by its SONAME, as the build found it.
#include "pc/line/web/nettle_library.hpp"

#include "pc/line/web/shared_library.hpp"

namespace pc::line::web {
namespace {

#ifndef QUILRY_NETTLE_SONAME
// Used only when the build passes no name of its own.
#define QUILRY_NETTLE_SONAME "libnettle.so.8"
#endif

Nettle api;

}  // namespace

const Nettle* nettle(std::string& error) {
  return loadOnce(api, QUILRY_NETTLE_SONAME, "nettle", error, [](Symbols& s) {
    // Nothing at compile time ties a string to its field: a name put beside the wrong one would be
    // called through another function's signature.
    s.take("nettle_sha1_init", api.sha1Init)
        .take("nettle_sha1_update", api.sha1Update)
        .take("nettle_sha1_digest", api.sha1Digest)
        .take("nettle_base64_decode_init", api.base64DecodeInit)
        .take("nettle_base64_decode_update", api.base64DecodeUpdate)
        .take("nettle_base64_decode_final", api.base64DecodeFinal)
        .take("nettle_base64_encode_raw", api.base64EncodeRaw);
  });
}

}  // namespace pc::line::web
