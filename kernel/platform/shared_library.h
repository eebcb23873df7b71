// A shared library opened when it is first needed, so that runs which never
// need it do not load and relocate it at start-up, and the functions bound
// from it.
#pragma once

#include <dlfcn.h>

namespace qv {

class SharedLibrary {
 public:
  // Opens `soname`; nothing binds when it cannot be opened.
  explicit SharedLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}
  // Closes the library unless it was kept.
  ~SharedLibrary() {
    if (handle_ != nullptr && !kept_) dlclose(handle_);
  }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Sets `f` to the library's function `name`; false when it has none.
  template <typename F>
  bool bind(const char* name, F& f) {
    f = handle_ != nullptr ? reinterpret_cast<F>(dlsym(handle_, name)) : nullptr;
    return f != nullptr;
  }
  // Keeps the library loaded for good: the functions bound stay valid.
  void keep() { kept_ = true; }

 private:
  void* handle_;
  bool kept_ = false;
};

}  // namespace qv
