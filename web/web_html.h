// Small pieces of HTML and script text that every page uses.
#pragma once

#include <string>
#include <string_view>

#include "web/web_family.h"

namespace kl::web {

// UTF-8 text made safe for HTML text and quoted attribute values.
std::string escapeHtml(std::string_view text);
// A JavaScript string literal, quotes included, safe inside a script file
// and an HTML page ("</" never appears in it).
std::string scriptString(std::string_view text);
// "1809–1865", "1809–", "–1865" or "" for a person's birth and death years.
std::string yearsOf(const Person& p);

}  // namespace kl::web
