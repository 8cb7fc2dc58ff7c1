// The database as a static web site: plain HTML pages, one stylesheet and a
// search script with a small index, to open from the file system or put on
// any web server.
#pragma once

#include <ostream>
#include <string>

#include "foundation/host/host.h"

namespace kl {

// What the site shows of people presumed living: their pages with the name
// "Living" and no dates, places, ordinances or notes (private), or nothing
// at all, every link to them removed (omit).
enum class WebLiving { kPrivate, kOmit };

struct WebRequest {
  std::string dir;      // the data directory
  std::string outDir;   // where the site goes
  WebLiving living = WebLiving::kPrivate;
  Date today;           // who is presumed living is judged from its year
};

// The file that marks a directory as a site this command wrote.
inline constexpr const char* kWebMarkerName = ".kinledger-web";

// Reads the database in request.dir without changing it and writes the site
// into a new directory beside request.outDir, renamed into its place when
// whole. An outDir that exists and was not written here (not empty, no
// marker) is refused untouched. Returns 0, 1 when refused or the database
// cannot be read, 2 when the site cannot be written; says why on `err`.
int writeWebSite(const WebRequest& request, std::ostream& out, std::ostream& err);

}  // namespace kl
