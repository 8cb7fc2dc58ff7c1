// The help file: plain UTF-8 text, one section per topic. A section starts
// with a header line "== TOPIC == Title" (topic names are case-sensitive,
// the title is optional); the lines after it, up to the next header, are the
// topic's text. Lines before the first header are comments. docs/kinldg.hlp
// describes the format at its top.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kl::help {

struct Topic {
  std::string title;               // code-page-437 bytes
  std::vector<std::string> lines;  // code-page-437 bytes, as written
};

// Parses a whole help file's text (UTF-8); nullopt when the topic is absent.
std::optional<Topic> findTopic(std::string_view fileText, std::string_view topic);
// Reads the file at `path`; nullopt when it cannot be read or lacks the topic.
std::optional<Topic> loadTopic(const std::string& path, std::string_view topic);

// Breaks lines longer than `width` at blanks (a word longer than the width is
// cut); a continued line keeps the leading blanks of the line it came from.
std::vector<std::string> wrap(const std::vector<std::string>& lines, int width);

}  // namespace kl::help
