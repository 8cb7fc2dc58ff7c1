/*
 * Opens the libraries at run time in list order and looks up each function by name into one table
 * of pointers. The first caller runs the load under a once flag, and other threads wait for it.
 * The result, good or bad, is kept for the whole run, so a failed load is not tried again and
 * later callers get the same error text.
 */
#include "charts/cairo_library.h"

#include <dlfcn.h>

#include <mutex>

namespace kl::chart {

namespace {

// The libraries by their run-time names, each with what it needs loaded
// before it; Pango's cairo glue brings the rest.
constexpr const char* kLibraries[] = {"libgobject-2.0.so.0", "libcairo.so.2", "libpango-1.0.so.0",
                                      "libpangocairo-1.0.so.0"};

struct Loaded {
  CairoLibrary functions;
  std::string error;
  bool ok = false;
};

Loaded load() {
  Loaded l;
  for (const char* name : kLibraries) {
    // RTLD_GLOBAL puts the library's symbols where the RTLD_DEFAULT lookups below search for them.
    if (dlopen(name, RTLD_NOW | RTLD_GLOBAL) == nullptr) {
      const char* why = dlerror();
      l.error = std::string("cannot load ") + name + (why ? std::string(": ") + why : std::string());
      return l;
    }
  }
  bool missing = false;
// Stops at the first name not found, so the error names that one.
#define KL_CAIRO_FIND(name)                                                              \
  if (!missing) {                                                                        \
    l.functions.name = reinterpret_cast<decltype(&::name)>(dlsym(RTLD_DEFAULT, #name)); \
    if (l.functions.name == nullptr) {                                                   \
      l.error = "the cairo and Pango libraries lack " #name;                             \
      missing = true;                                                                    \
    }                                                                                    \
  }
  KL_CAIRO_FUNCTIONS(KL_CAIRO_FIND)
#undef KL_CAIRO_FIND
  l.ok = !missing;
  return l;
}

}  // namespace

const CairoLibrary* cairoLibrary(std::string& error) {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = load(); });
  if (!loaded.ok) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.functions;
}

}  // namespace kl::chart
