// Loading the ws: line's libraries.
#include "pc/line/web/shared_library.hpp"

namespace pc::line::web {

void* openSharedLibrary(const char* soname, const char* package, std::string& error) {
  // RTLD_NOW makes an unresolvable symbol fail here, not at a later call.
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // Reading clears the message, so it is read once.
    const char* why = dlerror();
    error = std::string("ws: needs ") + soname + " (" + package + "): " + (why ? why : "");
  }
  return library;
}

bool Symbols::complete(std::string& error) {
  if (missing_.empty()) return true;
  error = std::string("ws: ") + soname_ + " lacks " + missing_;
  // Function pointers already taken must not be called after this.
  dlclose(library_);
  return false;
}

}  // namespace pc::line::web
