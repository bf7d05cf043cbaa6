#pragma once
// A paste a caller sends into the chat, and the check that its echo came back whole: lines
// of 60 characters, each ended by Enter and told apart by its number, short of the chat's
// word wrap, so that the echo holds every line as it was typed.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace support {

// `bytes` of text (at least 1), every line beginning with `tag` and its number.
inline std::string pasteText(std::size_t bytes, const std::string& tag = "") {
  std::string text;
  for (int n = 0; text.size() < bytes; ++n) {
    std::string line = tag + "line " + std::to_string(n) + " ";
    while (line.size() < 60) line.push_back(static_cast<char>('a' + (line.size() + n) % 26));
    text += line + "\r";
  }
  text.resize(bytes - 1);
  return text + "\r";
}

// Each line of the paste in the echo, in order.
inline ::testing::AssertionResult echoedInOrder(const std::string& echo, const std::string& paste) {
  std::size_t at = 0, start = 0, lines = 0;
  while (start < paste.size()) {
    const std::size_t end = paste.find('\r', start);
    const std::string line = paste.substr(start, end - start);
    at = echo.find(line, at);
    if (at == std::string::npos)
      return ::testing::AssertionFailure() << "line " << lines << " \"" << line << "\" missing";
    at += line.size();
    start = end + 1;
    ++lines;
  }
  return ::testing::AssertionSuccess() << lines << " lines";
}

}  // namespace support
