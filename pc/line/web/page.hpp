#pragma once
// The browser caller's page and its files, as built into the program.
#include <string>
#include <string_view>

namespace pc::line::web {

struct Asset {
  std::string_view path;  // as the browser asks for it
  std::string_view type;  // Content-Type
  std::string_view bytes;
  std::string_view gzipped;  // the same compressed, for a browser that accepts gzip
};

// The file at `path` ("/" is the page), or nullptr.
const Asset* findAsset(std::string_view path);

// The table the page decodes the stream with: the glyph of each CP437 byte, as JSON.
std::string cp437Table();

}  // namespace pc::line::web
