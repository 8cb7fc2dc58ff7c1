// The printer setup form: the report port or file and the three setup
// strings of the configuration, in angle-bracket notation.
#include <array>
#include <string>

#include "utilities/setup_strings.h"
#include "utilities/utilities.h"

namespace kl {
namespace {

enum : int { kPort = 1, kSetup1, kSetup2, kSetup3 };

constexpr int kSetupWidth = 30;

constexpr Text kTexts[] = {
    {2, 12, "PRINTER SETUP"},
    {4, 4, "Port/File:"},
    {5, 4, "Primary Setup String:"},
    {7, 4, "Secondary Setup String:"},
    {9, 4, "Temple Submission Setup String:"},
    {12, 9, "F1-Help  Esc-Quit"},
};
constexpr Field kFields[] = {
    {.kind = FieldKind::kEntry, .row = 4, .col = 15, .width = 12, .highlight = 0x03},
    {.kind = FieldKind::kEntry, .row = 6, .col = 4, .width = kSetupWidth, .highlight = 0x03},
    {.kind = FieldKind::kEntry, .row = 8, .col = 4, .width = kSetupWidth, .highlight = 0x03},
    {.kind = FieldKind::kEntry, .row = 10, .col = 4, .width = kSetupWidth, .highlight = 0x03},
};
constexpr WindowLayout kWindow{.rows = 13, .cols = 35, .colour = 0x30, .help = "SETUP",
                               .texts = kTexts, .fields = kFields};

std::string clipped(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

void PRINTCON(Program& p) {
  Database& db = p.db;
  Window w(p.scr, kWindow, popupParts(PopupStyle{.rows = 13, .cols = 35, .ruleRows = {3, 11}}));
  db.CONFIG.get(1);
  std::array<FixedString<80>*, 3> stored = {&db.DR.SETUP1, &db.DR.SETUP2, &db.DR.SETUP3};
  std::array<std::string, 3> shown;
  for (std::size_t i = 0; i < 3; ++i) shown[i] = encodeSetupString(stored[i]->view());

  w.bind(kPort, db.DR.PORT);
  for (int i = 0; i < 3; ++i) w.bind(kSetup1 + i, shown[static_cast<std::size_t>(i)]);

  for (;;) {
    w.display();
    const Accepted a = w.accept();
    const bool completed = a.key == kEsc || !p.scr.alerted(a.key);
    if (completed && a.field >= kPort && a.field <= kSetup3) w.update(a.field);
    if (completed && a.field >= kSetup1 && a.field <= kSetup3) {
      const auto i = static_cast<std::size_t>(a.field - kSetup1);
      const std::string before = encodeSetupString(stored[i]->view());
      const std::string typed = clipped(shown[i]);
      if (before.size() > kSetupWidth && typed == clipped(before.substr(0, kSetupWidth))) {
        // The field shows only the start of a longer string: left alone,
        // completing it must not cut the rest off.
        shown[i] = before;
      } else {
        const std::string bytes = decodeSetupString(typed);
        const std::string display = encodeSetupString(bytes);
        if (display.size() > kSetupWidth) {
          tellRefusal(p.scr, "That setup string is too long for the field: not changed.");
          shown[i] = before;
        } else {
          *stored[i] = bytes;
          shown[i] = display;
        }
      }
      if (a.field == kSetup3 && a.key != kEsc) w.select(kPort);   // after the last, the first
    }
    if (a.key == kEsc) break;
  }
  w.close();
  // The settings are lost when the file cannot be written: say so.
  if (db.CONFIG.pointer() == 1 && !db.CONFIG.put())
    tellRefusal(p.scr, "The printer setup could not be saved: " + db.error());
}

}  // namespace kl
