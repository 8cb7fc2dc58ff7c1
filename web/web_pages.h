// The files of the site, made from the family: the home page with the
// submitter, the surnames and the search box, a page per surname, per
// person and for the places, the stylesheet, the search script and its
// index.
#pragma once

#include <functional>
#include <string>

#include "foundation/host/host.h"
#include "web/web_family.h"

namespace kl::web {

// Takes one file of the site: its name (no directories) and its bytes.
// False stops the writing.
using FileSink = std::function<bool(const std::string& name, const std::string& bytes)>;

// Every file of the site, in a fixed order. Names derive from RINs only:
// index.html, places.html, i<RIN>.html for a person, s<RIN>.html for a
// surname (the lowest RIN of the people who bear it), style.css, search.js
// and people.js. False when the sink stopped it.
bool writePages(const Family& family, const Date& written, const FileSink& sink);

}  // namespace kl::web
