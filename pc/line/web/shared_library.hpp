#pragma once
// A shared library the ws: line loads by its SONAME when it opens, and its functions.
#include <dlfcn.h>

#include <string>

namespace pc::line::web {

// The library, kept for the rest of the run; nullptr with "ws: needs SONAME (PACKAGE): why".
void* openSharedLibrary(const char* soname, const char* package, std::string& error);

// Each function's address by name into its pointer; false with `error` naming the first one
// the library lacks (and the library closed again).
class Symbols {
 public:
  Symbols(void* library, const char* soname) : library_(library), soname_(soname) {}
  template <typename F>
  Symbols& take(const char* name, F& to) {
    if (!missing_.empty()) return *this;
    to = reinterpret_cast<F>(dlsym(library_, name));
    if (to == nullptr) missing_ = name;
    return *this;
  }
  bool complete(std::string& error);

 private:
  void* library_;
  const char* soname_;
  std::string missing_;
};

// The library's functions in `api`, loaded on the first call (`take` names each into its
// pointer) and kept: a line may be opened again.
template <typename Api, typename Take>
const Api* loadOnce(Api& api, const char* soname, const char* package, std::string& error,
                    Take take) {
  static bool loaded = false;
  if (loaded) return &api;
  void* library = openSharedLibrary(soname, package, error);
  if (library == nullptr) return nullptr;
  Symbols symbols(library, soname);
  take(symbols);
  loaded = symbols.complete(error);
  return loaded ? &api : nullptr;
}

}  // namespace pc::line::web
