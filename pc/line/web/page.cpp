// The page's files: built in (ws_embedded.cpp, generated), the CP437 table from the
// program's own, each compressed once when first asked for.
#include "pc/line/web/page.hpp"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <deque>

#include "pc/line/cp437.hpp"

namespace pc::line::web {
namespace embedded {
std::string_view index_html();
std::string_view term_js();
std::string_view xterm_js();
std::string_view xterm_css();
std::string_view xterm_licence();
std::string_view font();
std::string_view font_licence();
std::string_view favicon_svg();
}  // namespace embedded

namespace {

std::string gzip(std::string_view in) {
  z_stream z{};
  // windowBits 15 + 16: a gzip wrapper, as Content-Encoding: gzip wants.
  if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&z, in.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END ? out : std::string();
}

std::string licences() {
  std::string text = "The terminal in this page is xterm.js (npm @xterm/xterm):\n\n";
  text += embedded::xterm_licence();
  text +=
      "\n\nThe font is Px_IBM_VGA9 of the Ultimate Oldschool PC Font Pack (Debian fonts-pc):\n\n";
  text += embedded::font_licence();
  return text;
}

// A short name for this build's page: its files' URLs carry it, so a browser may keep
// them without asking again and still never mixes two builds' files.
std::string version() {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a over every file the page loads
  for (std::string_view f : {embedded::term_js(), embedded::xterm_js(), embedded::xterm_css(),
                             embedded::font(), embedded::favicon_svg()})
    for (char c : f) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  static constexpr char Hex[] = "0123456789abcdef";
  std::string v;
  for (int i = 0; i < 12; ++i) v += Hex[(h >> (4 * i)) & 15];
  return v;
}

std::string pageWithVersion() {
  std::string page(embedded::index_html());
  const std::string v = version();
  for (std::size_t at = page.find("@VERSION@"); at != std::string::npos;
       at = page.find("@VERSION@", at + v.size()))
    page.replace(at, 9, v);
  return page;
}

struct Table {
  std::deque<std::string> owned;  // files made at run time; a deque keeps them in place
  std::array<Asset, 8> assets;
  Table() {
    const std::string_view cp437 = owned.emplace_back(cp437Table());
    const std::string_view lic = owned.emplace_back(licences());
    const std::string_view page = owned.emplace_back(pageWithVersion());
    assets = {{
        {"/", "text/html; charset=utf-8", page, {}},
        {"/favicon.svg", "image/svg+xml", embedded::favicon_svg(), {}},
        {"/term.js", "text/javascript; charset=utf-8", embedded::term_js(), {}},
        {"/xterm.js", "text/javascript; charset=utf-8", embedded::xterm_js(), {}},
        {"/xterm.css", "text/css; charset=utf-8", embedded::xterm_css(), {}},
        {"/vga9.ttf", "font/ttf", embedded::font(), {}},
        {"/cp437.json", "application/json", cp437, {}},
        {"/licences.txt", "text/plain; charset=utf-8", lic, {}},
    }};
    for (Asset& a : assets) {
      std::string z = gzip(a.bytes);
      if (!z.empty() && z.size() < a.bytes.size()) a.gzipped = owned.emplace_back(std::move(z));
    }
  }
};

}  // namespace

std::string cp437Table() {
  std::string json = "[";
  for (int b = 0; b < 256; ++b) {
    if (b) json += ',';
    json +=
        std::to_string(static_cast<std::uint32_t>(cp437ToUnicode(static_cast<std::uint8_t>(b))));
  }
  json += "]";
  return json;
}

const Asset* findAsset(std::string_view path) {
  static const Table table;  // made when a browser first asks
  if (path == "/index.html") path = "/";
  const std::size_t query = path.find('?');
  if (query != std::string_view::npos) path = path.substr(0, query);
  for (const Asset& a : table.assets)
    if (a.path == path) return &a;
  return nullptr;
}

}  // namespace pc::line::web
