// The screen engine: a virtual 80x25 screen of cells, windows that save and
// restore what lies beneath, colour areas, texts, fields and the accept step.
// Layouts are data (WindowLayout tables); a Terminal shows the cells and
// delivers keys.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/base/fixed_text.h"
#include "foundation/base/keys.h"

namespace kl {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// One character cell: a code-page-437 byte and a PC attribute (low nibble
// foreground, three bits background, top bit blink).
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};
using CellGrid = Cell[kScreenRows][kScreenCols];

// Shows the cells and delivers keys. Two exist: ncurses for people, headless
// for tests.
class Terminal {
 public:
  virtual ~Terminal() = default;
  // Blocks until a key; returns a code of keys.h.
  virtual int readKey() = 0;
  // Brings the terminal up to date with the cells; row/col 1-based, 0 = no cursor.
  virtual void present(const CellGrid& cells, int cursorRow, int cursorCol) = 0;
  virtual void beep() {}
};

// ----- Layout tables -------------------------------------------------------

enum class AreaKind : uint8_t {
  kPaint,      // blank cells in the colour
  kShadow,     // the characters beneath, in the colour
  kSeeThrough, // characters and colour beneath, untouched
  kColour,     // the window's own characters, recoloured (key names, first letters)
};

// A rectangle of cells (rows and columns 1-based within the window, inclusive).
struct Area {
  int row1, row2, col1, col2;
  uint8_t colour;
  AreaKind kind = AreaKind::kPaint;
};

// A text; `repeat` > 0 repeats its first byte that many times. Colour 0 keeps
// the colour of the area beneath.
struct Text {
  int row, col;
  std::string_view text;
  int repeat = 0;
  uint8_t colour = 0;
};

enum class FieldKind : uint8_t { kDisplay, kEntry, kPick, kMenu };

enum class Picture : uint8_t {
  kText,         // text, left-aligned
  kNumber,       // digits right-aligned, blank filled (entry: digits only)
  kNumberZeros,  // digits right-aligned with leading zeros (RIN 12 -> 00012)
  kCentred,      // text centred in the width
  kNumberBlank,  // as kNumber, but 0 shows as a blank field
};

// A field. Fields are numbered from 1 in table order; accept visits the entry,
// pick and menu fields in that order. `count` > 1 repeats a display or entry
// field down the window every `step` rows (a repeated group, element 1..count);
// for a pick field it is the number of rows the bar moves over.
struct Field {
  FieldKind kind;
  int row, col, width;
  Picture picture = Picture::kText;
  std::string_view help = {};     // help topic, else the window's
  uint8_t highlight = 0;          // entry: colour while edited; pick/menu: bar colour
  int count = 1;
  int step = 1;
  std::span<const std::string_view> items = {};  // menu items, one per row
  uint8_t colour = 0;             // display: 0 = the colour beneath
  // Entry fields with count > 1 and the same non-zero group form one repeated
  // group that accept visits row by row, across the group's fields (element 1
  // of each, then element 2 ...). Group 0: a repeated field's elements are
  // visited down (1..count) before the next field.
  int group = 0;
  // Entry: the text is continued, not replaced by the first key typed; the
  // cursor starts after it (free text such as note lines).
  bool continues = false;
};

struct WindowLayout {
  int rows, cols;
  int row = 0, col = 0;           // screen position; 0, 0 = default placement
  uint8_t colour = 0x07;          // base colour
  std::string_view help = {};
  std::span<const Area> areas = {};
  std::span<const Text> texts = {};
  std::span<const Field> fields = {};
};

// The common popup style: row 1 a bar of 223 in 3C from column 2, row 2 painted
// 3E, rule rows of 196 in 3B from column 2, the body in 30, a drop shadow in
// 07 down the first `shadowCols` columns and along the bottom row, the
// top-left and bottom-right cells see-through. Windows keep these as data.
//
// Variants: `titleRow` is the row painted 3E (0 = none, the row is body),
// up to column `titleEnd` (0 = the last column, the rest of the row body).
// The left shadow starts at row `shadowTop`; the cells of those columns above
// it are see-through. `tabFrom`..`tabTo` > 0 replaces the top bar by a tab:
// row 1 is see-through except those columns, painted body (label texts are
// the window's own). Layout areas are painted after these, so a window can
// override any cell; kShadow and kSeeThrough always take what lies beneath.
struct PopupStyle {
  int rows, cols;
  std::vector<int> ruleRows;
  int shadowCols = 1;
  uint8_t body = 0x30;
  int titleRow = 2;
  int titleEnd = 0;
  int shadowTop = 2;
  int tabFrom = 0, tabTo = 0;
};
struct PopupParts {
  std::vector<Area> areas;
  std::vector<Text> texts;
};
PopupParts popupParts(const PopupStyle& style);
// The popup style of a small message or question box: no title row, no rules.
PopupParts boxParts(int rows, int cols);

// ----- Accept --------------------------------------------------------------

// What ended an accept: the key, the number of the field the cursor was in,
// and for a menu or pick field the row or item (0 when no row could hold the bar).
struct Accepted {
  int key = 0;
  int field = 0;
  int choice = 0;
  int element = 0;   // element (1..count) of a repeated entry field, else 1; 0 with no field
};

class Screen;

// A binding of an entry or pick field to a variable. Number bindings take
// the whole text as a number (not a number: 0; beyond the variable's range:
// its nearest limit); bindText(std::string&) stores the text without
// trailing blanks.
struct Binding {
  std::function<std::string()> get;          // variable -> field text
  std::function<void(std::string_view)> set; // field text -> variable
};
Binding bindText(std::string& s);
Binding bindNumber(int16_t& n);
Binding bindNumber(int& n);
Binding bindNumber(Short& n);
template <std::size_t N>
Binding bindText(FixedString<N>& f) {
  return {[&f] { return f.str(); }, [&f](std::string_view s) { f = s; }};
}

// An open window. Opening saves what lies beneath and paints areas, texts and
// fields; closing (or destruction) restores it. Windows nest strictly.
class Window {
 public:
  Window(Screen& screen, const WindowLayout& layout);
  // Layout with extra areas and texts from popupParts (kept alive here). The
  // style's areas are painted before the layout's, its texts before the
  // layout's texts.
  Window(Screen& screen, const WindowLayout& layout, PopupParts style);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  void close();

  // Screen position of the window's top-left cell (1-based).
  int top() const;
  int left() const;

  // Bind entry and pick fields (pick: the bar row variable, 1..count).
  void bind(int field, Binding b);
  template <std::size_t N>
  void bind(int field, FixedString<N>& f) { bind(field, bindText(f)); }
  void bind(int field, std::string& s) { bind(field, bindText(s)); }
  void bind(int field, int& n) { bind(field, bindNumber(n)); }
  void bind(int field, int16_t& n) { bind(field, bindNumber(n)); }
  void bind(int field, Short& n) { bind(field, bindNumber(n)); }
  // One element (1..count) of a repeated entry field; bind(field, b) binds element 1.
  void bind(int field, int element, Binding b);
  template <std::size_t N>
  void bind(int field, int element, FixedString<N>& f) { bind(field, element, bindText(f)); }
  void bind(int field, int element, std::string& s) { bind(field, element, bindText(s)); }
  void bind(int field, int element, int& n) { bind(field, element, bindNumber(n)); }
  void bind(int field, int element, int16_t& n) { bind(field, element, bindNumber(n)); }
  void bind(int field, int element, Short& n) { bind(field, element, bindNumber(n)); }

  // Display fields: show a value (element 1..count of a repeated group). On
  // an entry field it sets the screen text, not the variable.
  void show(int field, std::string_view text, int element = 1);
  void show(int field, long number, int element = 1);
  // Blank a display field (a number field shows empty).
  void clear(int field, int element = 1);
  // Text at a row and column of the window; sets the default placement point.
  void showText(int row, int col, std::string_view text, uint8_t colour = 0);

  void display();             // every bound variable to its field
  void display(int field);
  void update();              // every entry field's text to its variable
  void update(int field);
  void update(int field, int element);
  void select(int field);     // the field the next accept starts in
  void select(int field, int element);
  Accepted accept();          // until a field completes or a key ends it
  int currentField() const;   // the field the cursor is (or was last) in
  int currentElement() const;
  // Text of an entry field as it stands on the screen (not yet in its variable).
  std::string fieldText(int field, int element = 1) const;

  const WindowLayout& layout() const;
  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

class Screen {
 public:
  explicit Screen(Terminal& terminal);
  ~Screen();

  Terminal& terminal();
  CellGrid& cells();
  const Cell& at(int row, int col) const;  // 1-based
  // Row text as code-page-437 bytes, and as attributes (one byte per cell).
  std::string rowText(int row) const;
  std::string rowAttrs(int row) const;

  // Keys that end accept at once (inclusive range); they stay in force.
  void alert(int from, int to);
  bool alerted(int key) const;

  // Wait for one key with no fields (help is not offered).
  int ask();
  // Text at a screen row and column; the next window without a fixed position
  // opens below it, at that column plus the text's width.
  void show(int row, int col, std::string_view text, uint8_t colour = 0);

  // Current display colour for display fields: set, reverse, reset.
  void setColour(uint8_t attr);
  void reverseColour();
  void resetColour();
  int currentColour() const;   // -1 when reset

  // The help file; F1 and Shift-F1 in accept show the topic's text.
  void setHelpFile(std::string path);
  void showHelp(std::string_view topic);

  void refresh();   // present the cells now
  void beep();

  struct Impl;
  Impl& impl();

 private:
  std::unique_ptr<Impl> impl_;
};

// Shows why a request was refused in a short message box centred on row 11,
// as wide as the reason needs, and waits for any key. Changes nothing else.
void tellRefusal(Screen& scr, std::string_view reason);

}  // namespace kl
