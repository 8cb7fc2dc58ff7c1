// The help window: a topic of the help file in a scrolling popup over
// whatever is on the screen, until Esc or Enter.
#include <algorithm>
#include <optional>

#include "foundation/base/cp437.h"
#include "foundation/screen/help.h"
#include "foundation/screen/screen.h"
#include "foundation/screen/screen_internal.h"

namespace kl {

namespace {
constexpr int kHelpRows = 20, kHelpCols = 64;
// Rows 4 to 17 make a page of 14 lines.
constexpr int kHelpFirst = 4, kHelpLast = 17;   // text rows
// The text fills columns 4 to 61 of the 64.
constexpr int kHelpTextCol = 4, kHelpTextWidth = 58;
constexpr std::string_view kNoHelp = "No help is available for this topic.";
constexpr Text kHelpTexts[] = {
    {19, 4, "PgUp/PgDn-Page  \x18\x19-Scroll  Esc/Enter-Close"},
};
constexpr WindowLayout kHelpWindow{.rows = kHelpRows, .cols = kHelpCols,
                                   .row = (kScreenRows - kHelpRows) / 2 + 1,
                                   .col = (kScreenCols - kHelpCols) / 2 + 1,
                                   .colour = 0x30, .texts = kHelpTexts};
}  // namespace

void Screen::showHelp(std::string_view topic) {
  Impl& s = *impl_;
  // An empty topic, an unreadable file and an unknown topic all leave `t` empty; the window still
  // opens, with the kNoHelp line.
  std::optional<help::Topic> t = topic.empty() ? std::nullopt : help::loadTopic(s.helpPath, topic);
  std::string title = "HELP";
  // A section without a title is headed by the name that was asked for.
  if (t && !t->title.empty()) title += ": " + t->title;
  else if (!topic.empty()) title += ": " + utf8ToCp437(topic);
  std::vector<std::string> lines =
      t && !t->lines.empty() ? help::wrap(t->lines, kHelpTextWidth) : std::vector<std::string>{std::string(kNoHelp)};
  const int page = kHelpLast - kHelpFirst + 1;
  const int count = static_cast<int>(lines.size());
  // The highest first line that still fills the page: 30 lines give 16, and 14 or fewer give 0, so
  // nothing scrolls.
  const int maxFirst = std::max(0, count - page);

  // The help window keeps the placement point, display colour and cursor of
  // the window it was called from, however it ends.
  struct Keep {
    // The members copy the values when `keep` is made. It is declared before the window, so it is
    // destroyed after it, and the restored values are not disturbed by the closing.
    Impl& s;
    bool placed = s.placed;
    int placeRow = s.placeRow, placeCol = s.placeCol, colour = s.colour;
    int cursorRow = s.cursorRow, cursorCol = s.cursorCol;
    ~Keep() {
      s.placed = placed;
      s.placeRow = placeRow;
      s.placeCol = placeCol;
      s.colour = colour;
      s.cursorRow = cursorRow;
      s.cursorCol = cursorCol;
    }
  } keep{s};
  s.colour = -1;
  Window w(*this, kHelpWindow, popupParts(PopupStyle{kHelpRows, kHelpCols, {3, 18}}));
  std::string head = title.substr(0, static_cast<std::size_t>(kHelpCols - 4));
  // Centred by length: "HELP" starts at 2 + (63 - 4) / 2 = 31. The cut to 60 characters keeps a
  // long title inside the frame.
  w.showText(2, 2 + (kHelpCols - 1 - static_cast<int>(head.size())) / 2, head);
  int first = 0;
  for (;;) {
    for (int r = kHelpFirst; r <= kHelpLast; ++r) {
      int i = first + r - kHelpFirst;
      std::string text = i < count ? lines[static_cast<std::size_t>(i)] : std::string();
      // Padded to the full width so that a shorter or missing line wipes out what the previous
      // page showed there.
      text.resize(static_cast<std::size_t>(kHelpTextWidth), ' ');
      w.showText(r, kHelpTextCol, text);
    }
    // An arrow appears only for a direction in which there is more text; a blank erases it again.
    w.showText(19, kHelpCols - 3, std::string(first > 0 ? "\x18" : " ") + (first < maxFirst ? "\x19" : " "));
    s.cursorRow = s.cursorCol = 0;
    int k = s.readKey();
    if (k == kEsc || k == kEnter) break;
    switch (k) {
      case kPgDn: first = std::min(maxFirst, first + page); break;
      case kPgUp: first = std::max(0, first - page); break;
      case kDown: first = std::min(maxFirst, first + 1); break;
      case kUp: first = std::max(0, first - 1); break;
      case kHome: first = 0; break;
      case kEnd: first = maxFirst; break;
      // Other keys change nothing; the page is just drawn again.
      default: break;
    }
  }
}

}  // namespace kl
