#pragma once
// The ws: line's own options: where the call's key comes from, where the caller's URL
// goes, the names the Host may carry and the proxies whose word on the browser's address
// counts.
#include <string>
#include <vector>

namespace pc::line::web {

struct WebOptions {
  std::string keyFile, urlFile;
  std::vector<std::string> hosts, proxies;
};

// key=FILE, url=FILE, host=NAME and proxy=ADDRESS (those two repeatable, or several
// joined by '|'); false with a message.
bool parseWebOptions(const std::vector<std::string>& given, WebOptions& out, std::string& error);

// The key in the first line of FILE, a file its owner alone may read; false with a message.
bool readKeyFile(const std::string& path, std::string& key, std::string& error);

// Writes the caller's URL (with its key) into FILE, which only its owner may read; false
// with a message.
bool writeUrlFile(const std::string& path, const std::string& url, std::string& error);

}  // namespace pc::line::web
