// The screen engine: cells, windows that save what lies beneath, layout
// painting, display and entry fields, pick bars, menus and the accept step.
// The keys of an entry field, a pick bar and a menu are worked by their
// state machines (line_editor.h, pick_bar.h, menu.h); the help window is in
// help_window.cpp.
#include "foundation/screen/screen.h"

#include <algorithm>
#include <utility>

#include "foundation/screen/field_format.h"
#include "foundation/screen/line_editor.h"
#include "foundation/screen/menu.h"
#include "foundation/screen/pick_bar.h"
#include "foundation/screen/screen_internal.h"

namespace kl {

namespace {
// A zero byte counts as blank just as a space does, and the colour is ignored; pickRowBlank() uses
// this to tell which rows can hold a bar.
bool blankCell(const Cell& c) { return c.ch == ' ' || c.ch == 0; }
}  // namespace

// ----- Window internals ----------------------------------------------------

struct FieldState {
  std::vector<std::string> text;     // entry: the screen text of each element
  std::vector<Binding> binding;      // per element
  int bar = 0;                       // pick: row the bar is drawn on; menu: item highlighted
  std::vector<uint8_t> under;        // attributes beneath the drawn bar
  int last = 0;                      // pick/menu: the row or item last chosen
};

// Everything behind a Window. Rows and columns in its methods are 1-based inside the window, and
// top and left turn them into screen positions. openWindow() sizes the saved cells, the
// background, the field states and the stops, so it has to run before the methods that index them.
// The screen is held by reference and must outlive the window.
struct Window::Impl {
  Impl(Screen& scr, const WindowLayout& l, PopupParts p)
      : screen(scr), s(scr.impl()), layout(l), parts(std::move(p)) {}

  Screen& screen;
  Screen::Impl& s;
  WindowLayout layout;
  PopupParts parts;
  int top = 1, left = 1;
  // The covered cells, row by row. Cells of the window that fall off the screen keep a default
  // value here, so the index stays a plain (r - 1) * cols + (c - 1).
  std::vector<Cell> saved;
  std::vector<uint8_t> background;   // the window's own attributes, after painting
  std::vector<FieldState> fs;
  std::vector<std::pair<int, int>> stops;   // visiting order: field index, element
  // Stays -1 until the first accept, and keeps its value after an accept returns.
  int cur = -1;                      // stop the cursor is (or was last) in
  int next = -1;                     // stop the next accept starts in
  bool open = false;

  int rows() const { return layout.rows; }
  int cols() const { return layout.cols; }
  bool inside(int r, int c) const { return r >= 1 && r <= rows() && c >= 1 && c <= cols(); }
  bool visible(int r, int c) const {
    return inside(r, c) && Screen::Impl::onScreen(top + r - 1, left + c - 1);
  }
  // Does no range check of its own: callers test visible() first.
  Cell& cell(int r, int c) { return s.at(top + r - 1, left + c - 1); }
  Cell beneath(int r, int c) const { return saved[static_cast<std::size_t>((r - 1) * cols() + (c - 1))]; }
  uint8_t bg(int r, int c) const { return background[static_cast<std::size_t>((r - 1) * cols() + (c - 1))]; }

  // Field numbers are 1-based for the callers of Window, while the `fi` of the internal methods is
  // the 0-based index. A number out of range gives null, which the public methods take as nothing
  // to do.
  const Field* field(int n) const {
    if (n < 1 || n > static_cast<int>(layout.fields.size())) return nullptr;
    return &layout.fields[static_cast<std::size_t>(n - 1)];
  }
  // A pick or menu field has one element however many rows or items it shows. A display or entry
  // field has at least one, even with a count of 0.
  int elements(const Field& f) const {
    return (f.kind == FieldKind::kDisplay || f.kind == FieldKind::kEntry) ? std::max(1, f.count) : 1;
  }
  // With row 5 and step 2, element 3 stands on row 9.
  int rowOf(const Field& f, int element) const { return f.row + (element - 1) * f.step; }

  void openWindow();
  void closeWindow();
  void paintArea(const Area& a);
  void paintText(const Text& t);

  // Writes bytes at a window row and column, clipped to the window; attr < 0
  // keeps each cell's attribute, attr 0x100 takes the window's own.
  void put(int r, int c, std::string_view bytes, int attr);
  void hideBarsOver(int r, int c1, int c2);

  // A colour set on the screen wins over the field's own, and that over what the window was
  // painted with.
  uint8_t displayAttr(const Field& f, int r, int c) const {
    if (s.colour >= 0) return static_cast<uint8_t>(s.colour);
    if (f.colour != 0) return f.colour;
    return bg(r, c);
  }
  void drawDisplay(const Field& f, int element, const std::string& text);
  void drawEntry(int fi, int element, bool editing);
  std::string entryValue(int fi, int element);   // the variable's text, formatted
  void displayField(int fi);
  void updateElement(int fi, int element);

  bool pickRowBlank(const Field& f, int row) const;
  void drawBar(int fi, int row);
  void hideBar(int fi);
  void drawMenu(int fi, int item);

  std::string_view topic(const Field* f) const;

  // accept() returns the result of a kEnd to its caller; on kBack it drops the result and moves to
  // the stop before.
  struct Outcome {
    enum Kind { kEnd, kBack } kind;
    Accepted result;
  };
  Outcome runEntry(int stop);
  Outcome runPick(int stop);
  Outcome runMenu(int stop);
  Outcome endBar(int stop, int key, int chosen);
};

namespace {
// Chooses the top left corner: a position given in the layout, else next to the text shown last,
// else the centre. When just one of row and column is given, the other becomes 1.
void placeWindow(Screen::Impl& s, const WindowLayout& l, int& top, int& left) {
  const int rows = l.rows, cols = l.cols;
  if (l.row > 0 || l.col > 0) {
    top = l.row > 0 ? l.row : 1;
    left = l.col > 0 ? l.col : 1;
    return;
  }
  // Half of the spare rows go above: on a screen of 25 rows a window of 5 starts on row 11. The
  // lower limit of 1 holds for a window larger than the screen.
  const int centreTop = std::max(1, (kScreenRows - rows) / 2 + 1);
  const int centreLeft = std::max(1, (kScreenCols - cols) / 2 + 1);
  if (!s.placed) {
    top = centreTop;
    left = centreLeft;
    return;
  }
  // Moved left as far as needed for the right edge to fit. The inner max keeps the upper bound
  // from falling below 1, since clamp needs ordered bounds.
  left = std::clamp(s.placeCol, 1, std::max(1, kScreenCols - cols + 1));
  // Below the text if the last row, placeRow + rows, still fits; otherwise above it, ending on the
  // row before the text. On 25 rows with a window of 5, text on row 20 gives rows 21 to 25, and
  // text on row 22 gives rows 17 to 21.
  if (s.placeRow + rows <= kScreenRows) {
    top = s.placeRow + 1;
  } else if (s.placeRow - rows >= 1) {
    top = s.placeRow - rows;
  } else {
    top = centreTop;
    left = centreLeft;
  }
}
}  // namespace

// The order matters: the cells beneath are saved before anything is painted, the background is
// recorded once areas and texts are done, and menu items come after that because they take their
// colour from it.
void Window::Impl::openWindow() {
  placeWindow(s, layout, top, left);
  const std::size_t n = static_cast<std::size_t>(std::max(0, rows()) * std::max(0, cols()));
  saved.assign(n, Cell{});
  background.assign(n, layout.colour);
  for (int r = 1; r <= rows(); ++r)
    for (int c = 1; c <= cols(); ++c)
      if (visible(r, c)) saved[static_cast<std::size_t>((r - 1) * cols() + (c - 1))] = cell(r, c);
  // Blanks in the base colour, the areas, then the texts.
  for (int r = 1; r <= rows(); ++r)
    for (int c = 1; c <= cols(); ++c)
      if (visible(r, c)) cell(r, c) = Cell{' ', layout.colour};
  // The popup style goes first, so the window's own areas paint over it; likewise for the texts
  // below.
  for (const Area& a : parts.areas) paintArea(a);
  for (const Area& a : layout.areas) paintArea(a);
  for (const Text& t : parts.texts) paintText(t);
  for (const Text& t : layout.texts) paintText(t);
  // Taken before any field or bar is drawn, so that bg() gives the colour a cell returns to when a
  // highlight leaves it.
  for (int r = 1; r <= rows(); ++r)
    for (int c = 1; c <= cols(); ++c)
      if (visible(r, c)) background[static_cast<std::size_t>((r - 1) * cols() + (c - 1))] = cell(r, c).attr;

  // Field state, menu items and the order in which accept visits the fields.
  fs.assign(layout.fields.size(), FieldState{});
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    const Field& f = layout.fields[i];
    FieldState& st = fs[i];
    const int n = elements(f);
    // Blanks of the full width, so that drawing, fieldText() and update() find a text of the right
    // length even before anything is displayed.
    st.text.assign(static_cast<std::size_t>(n), std::string(static_cast<std::size_t>(std::max(0, f.width)), ' '));
    st.binding.assign(static_cast<std::size_t>(n), Binding{});
    if (f.kind == FieldKind::kMenu)
      for (std::size_t k = 0; k < f.items.size(); ++k)
        put(f.row + static_cast<int>(k) * f.step, f.col, f.items[k], 0x100);
  }
  // Display fields get no stop. Entry fields of several elements that share a non-zero group are
  // visited across, like the columns of a table: two such fields of 3 elements give 1/1, 2/1, 1/2,
  // 2/2, 1/3, 2/3 as field/element. Other fields are visited to their last element before the next
  // field.
  std::vector<bool> done(layout.fields.size(), false);
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    const Field& f = layout.fields[i];
    if (done[i] || f.kind == FieldKind::kDisplay) continue;
    if (f.kind == FieldKind::kEntry && f.count > 1 && f.group != 0) {
      std::vector<std::size_t> members;
      for (std::size_t j = i; j < layout.fields.size(); ++j) {
        const Field& g = layout.fields[j];
        if (g.kind == FieldKind::kEntry && g.group == f.group && !done[j]) {
          members.push_back(j);
          done[j] = true;
        }
      }
      // A member with fewer elements drops out of the later rounds.
      for (int e = 1; e <= f.count; ++e)
        for (std::size_t j : members)
          if (e <= elements(layout.fields[j])) stops.push_back({static_cast<int>(j), e});
      continue;
    }
    done[i] = true;
    for (int e = 1; e <= elements(f); ++e) stops.push_back({static_cast<int>(i), e});
  }
  open = true;
  // The stack runs from the lowest window to the topmost; closeWindow() and topic() depend on that
  // order.
  s.stack.push_back(this);
}

// Puts the covered cells back. A second call does nothing, so the destructor may follow an
// explicit close().
void Window::Impl::closeWindow() {
  if (!open) return;
  // Windows nest: any still open above this one go first.
  while (!s.stack.empty() && s.stack.back() != this) s.stack.back()->closeWindow();
  // Only now, with the windows above gone: they saved cells of this one, and restoring them later
  // would bring its picture back.
  for (int r = 1; r <= rows(); ++r)
    for (int c = 1; c <= cols(); ++c)
      if (visible(r, c)) cell(r, c) = beneath(r, c);
  if (!s.stack.empty() && s.stack.back() == this) s.stack.pop_back();
  open = false;
  s.cursorRow = s.cursorCol = 0;
}

// The area is cut to the window first and to the screen cell by cell, so its bounds may lie
// outside both.
void Window::Impl::paintArea(const Area& a) {
  for (int r = std::max(1, a.row1); r <= std::min(rows(), a.row2); ++r)
    for (int c = std::max(1, a.col1); c <= std::min(cols(), a.col2); ++c) {
      if (!visible(r, c)) continue;
      Cell& x = cell(r, c);
      // The shadow keeps the character that lay beneath and recolours it, see-through brings back
      // both character and colour, and the plain colour kind keeps the character this window has
      // painted so far.
      switch (a.kind) {
        case AreaKind::kPaint: x = Cell{' ', a.colour}; break;
        case AreaKind::kShadow: x = Cell{beneath(r, c).ch, a.colour}; break;
        case AreaKind::kSeeThrough: x = beneath(r, c); break;
        case AreaKind::kColour: x.attr = a.colour; break;
      }
    }
}

void Window::Impl::paintText(const Text& t) {
  // A repeat count draws just the first character of the text that many times.
  std::string bytes = t.repeat > 0 && !t.text.empty()
                          ? std::string(static_cast<std::size_t>(t.repeat), t.text.front())
                          : std::string(t.text);
  // Colour 0 leaves the colour of the area the text stands on.
  put(t.row, t.col, bytes, t.colour != 0 ? t.colour : -1);
}

void Window::Impl::put(int r, int c, std::string_view bytes, int attr) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    int cc = c + static_cast<int>(i);
    // Clipping is per cell, so a text that starts left of the window still shows the rest: "abcd"
    // at column 0 appears as "bcd" from column 1.
    if (!visible(r, cc)) continue;
    Cell& x = cell(r, cc);
    x.ch = static_cast<uint8_t>(bytes[i]);
    // Reads the recorded background, so this mode is usable only after openWindow() has filled it.
    if (attr == 0x100) x.attr = bg(r, cc);
    else if (attr >= 0) x.attr = static_cast<uint8_t>(attr);
  }
}

// Takes down a bar or menu highlight before cells on its row are overwritten. If a pick bar
// stayed, hiding it later would put its saved attributes back over the new text's colours.
void Window::Impl::hideBarsOver(int r, int c1, int c2) {
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    const Field& f = layout.fields[i];
    FieldState& st = fs[i];
    if (st.bar == 0) continue;
    if (f.kind == FieldKind::kPick) {
      int br = rowOf(f, 1) + (st.bar - 1) * f.step;
      // Two column ranges overlap when each starts no later than the other ends: 5 to 8 and 8 to
      // 12 share column 8.
      if (br == r && c1 <= f.col + f.width - 1 && c2 >= f.col) hideBar(static_cast<int>(i));
    } else if (f.kind == FieldKind::kMenu) {
      int br = f.row + (st.bar - 1) * f.step;
      if (br == r && c1 <= f.col + f.width - 1 && c2 >= f.col) drawMenu(static_cast<int>(i), 0);
    }
  }
}

// The text must hold at least f.width bytes, as it is indexed without a check; show() and clear()
// pass one formatted or filled to that width.
void Window::Impl::drawDisplay(const Field& f, int element, const std::string& text) {
  const int r = rowOf(f, element);
  hideBarsOver(r, f.col, f.col + f.width - 1);
  for (int i = 0; i < f.width; ++i) {
    int c = f.col + i;
    if (!visible(r, c)) continue;
    cell(r, c) = Cell{static_cast<uint8_t>(text[static_cast<std::size_t>(i)]), displayAttr(f, r, c)};
  }
}

// Draws the stored text of the element, in the highlight colour while it is edited and in the
// field colour otherwise. A colour of 0 means the window's own background.
void Window::Impl::drawEntry(int fi, int element, bool editing) {
  const Field& f = layout.fields[static_cast<std::size_t>(fi)];
  const std::string& t = fs[static_cast<std::size_t>(fi)].text[static_cast<std::size_t>(element - 1)];
  const int r = rowOf(f, element);
  for (int i = 0; i < f.width; ++i) {
    int c = f.col + i;
    if (!visible(r, c)) continue;
    uint8_t attr = bg(r, c);
    if (editing && f.highlight != 0) attr = f.highlight;
    else if (!editing && f.colour != 0) attr = f.colour;
    cell(r, c) = Cell{static_cast<uint8_t>(t[static_cast<std::size_t>(i)]), attr};
  }
}

// An element with no getter is formatted from an empty string.
std::string Window::Impl::entryValue(int fi, int element) {
  const Field& f = layout.fields[static_cast<std::size_t>(fi)];
  const Binding& b = fs[static_cast<std::size_t>(fi)].binding[static_cast<std::size_t>(element - 1)];
  return formatText(f.picture, f.width, b.get ? b.get() : std::string());
}

// Copies the bound variables to the screen. An element without a getter is passed over, so a text
// put there by show() stays.
void Window::Impl::displayField(int fi) {
  const Field& f = layout.fields[static_cast<std::size_t>(fi)];
  FieldState& st = fs[static_cast<std::size_t>(fi)];
  if (f.kind != FieldKind::kEntry) return;
  for (int e = 1; e <= elements(f); ++e) {
    if (!st.binding[static_cast<std::size_t>(e - 1)].get) continue;
    st.text[static_cast<std::size_t>(e - 1)] = entryValue(fi, e);
    drawEntry(fi, e, false);
  }
}

// Hands the stored screen text to the setter as it stands, and redraws nothing.
void Window::Impl::updateElement(int fi, int element) {
  const Field& f = layout.fields[static_cast<std::size_t>(fi)];
  FieldState& st = fs[static_cast<std::size_t>(fi)];
  if (f.kind != FieldKind::kEntry) return;
  const Binding& b = st.binding[static_cast<std::size_t>(element - 1)];
  if (b.set) b.set(st.text[static_cast<std::size_t>(element - 1)]);
}

// Judges a row by what is on the screen now, so rows written or cleared since the last accept
// count at once. Cells out of sight are skipped, and a row wholly out of sight is therefore blank.
bool Window::Impl::pickRowBlank(const Field& f, int row) const {
  const int r = f.row + (row - 1) * f.step;
  for (int i = 0; i < f.width; ++i) {
    int c = f.col + i;
    if (!visible(r, c)) continue;
    // The grid is 0-based, hence one less than the screen row top + r - 1, and the same for the
    // column.
    if (!blankCell(s.cells[top + r - 2][left + c - 2])) return false;
  }
  return true;
}

// The old bar comes off first, otherwise its highlight would be saved as the colour beneath when
// the same row is drawn again. Row 0 just takes the bar down.
void Window::Impl::drawBar(int fi, int row) {
  hideBar(fi);
  if (row < 1) return;
  const Field& f = layout.fields[static_cast<std::size_t>(fi)];
  FieldState& st = fs[static_cast<std::size_t>(fi)];
  const int r = f.row + (row - 1) * f.step;
  st.under.assign(static_cast<std::size_t>(std::max(0, f.width)), 0);
  for (int i = 0; i < f.width; ++i) {
    int c = f.col + i;
    if (!visible(r, c)) continue;
    // Kept per cell, because a row may hold several colours.
    st.under[static_cast<std::size_t>(i)] = cell(r, c).attr;
    cell(r, c).attr = f.highlight;
  }
  st.bar = row;
}

// Gives the cells back the attributes drawBar() saved and leaves their characters alone. With no
// bar drawn it does nothing.
void Window::Impl::hideBar(int fi) {
  const Field& f = layout.fields[static_cast<std::size_t>(fi)];
  FieldState& st = fs[static_cast<std::size_t>(fi)];
  if (st.bar == 0) return;
  const int r = f.row + (st.bar - 1) * f.step;
  for (int i = 0; i < f.width; ++i) {
    int c = f.col + i;
    if (visible(r, c) && static_cast<std::size_t>(i) < st.under.size())
      cell(r, c).attr = st.under[static_cast<std::size_t>(i)];
  }
  st.bar = 0;
}

// Moves the menu highlight; item 0 just removes it. Unlike a pick bar it saves no attributes: an
// item that loses the highlight goes back to the window's background colour.
void Window::Impl::drawMenu(int fi, int item) {
  const Field& f = layout.fields[static_cast<std::size_t>(fi)];
  FieldState& st = fs[static_cast<std::size_t>(fi)];
  auto paint = [&](int it, bool lit) {
    const int r = f.row + (it - 1) * f.step;
    // A menu without a width lights each item over the length of its own text.
    int width = f.width > 0 ? f.width : static_cast<int>(f.items[static_cast<std::size_t>(it - 1)].size());
    for (int i = 0; i < width; ++i) {
      int c = f.col + i;
      if (visible(r, c)) cell(r, c).attr = lit ? f.highlight : bg(r, c);
    }
  };
  if (st.bar > 0) paint(st.bar, false);
  st.bar = item;
  if (item > 0) paint(item, true);
}

// The field's topic comes first, then the window's, then that of the nearest open window with one.
// The result is empty when none has any.
std::string_view Window::Impl::topic(const Field* f) const {
  if (f && !f->help.empty()) return f->help;
  if (!layout.help.empty()) return layout.help;
  // A window without a topic of its own takes the one of the window beneath.
  for (auto it = s.stack.rbegin(); it != s.stack.rend(); ++it)
    if (!(*it)->layout.help.empty()) return (*it)->layout.help;
  return {};
}

// ----- Accept --------------------------------------------------------------

Window::Impl::Outcome Window::Impl::runEntry(int stop) {
  const int fi = stops[static_cast<std::size_t>(stop)].first;
  const int element = stops[static_cast<std::size_t>(stop)].second;
  const Field& f = layout.fields[static_cast<std::size_t>(fi)];
  // A reference into the field state: each key's effect is stored there, so fieldText() has the
  // typed text even when a terminating key ends the accept.
  std::string& t = fs[static_cast<std::size_t>(fi)].text[static_cast<std::size_t>(element - 1)];
  const int width = std::max(0, f.width);
  const int fieldNo = fi + 1;
  const int r = rowOf(f, element);
  LineEditor editor(t, width, numericPicture(f.picture), f.continues);
  // Redraws the element in its resting colour and switches the cursor off on the way out.
  auto leave = [&](int key, Outcome::Kind kind) {
    drawEntry(fi, element, false);
    s.cursorRow = s.cursorCol = 0;
    return Outcome{kind, Accepted{key, fieldNo, 0, element}};
  };
  // A number field keeps its normal form once the cursor leaves it.
  auto normalise = [&] {
    // The digits are read as a number and formatted again by the picture, which undoes the shift
    // to the first column made while editing.
    if (numericPicture(f.picture)) t = formatText(f.picture, width, std::to_string(textToNumber(t)));
  };
  for (;;) {
    drawEntry(fi, element, true);
    s.cursorRow = top + r - 1;
    s.cursorCol = left + f.col - 1 + editor.cursor();
    // A position off the screen becomes 0, 0, the value also set when no field is being edited.
    if (!Screen::Impl::onScreen(s.cursorRow, s.cursorCol)) s.cursorRow = s.cursorCol = 0;
    const int k = s.readKey();
    // Help is tested before the terminating keys, so a help key does not end the field even if it
    // is one of them.
    if (isHelpKey(k)) {
      screen.showHelp(topic(&f));
      continue;
    }
    // Ends the accept with the text as typed: the setter is not called and `next` stays on this
    // stop, so another accept resumes here unless select() intervenes.
    if (s.terminating(k)) return leave(k, Outcome::kEnd);
    // The insert mode belongs to the screen, so it carries over from field to field and from
    // window to window.
    const LineEditor::Step step = editor.feed(k, s.insert);
    t = editor.text();
    switch (step) {
      case LineEditor::Step::kEditing:
        break;
      case LineEditor::Step::kRefused:
        screen.beep();
        break;
      case LineEditor::Step::kComplete: {
        const Binding& b = fs[static_cast<std::size_t>(fi)].binding[static_cast<std::size_t>(element - 1)];
        // The value is read back after it is stored, so the field shows what the program made of
        // it and not what was typed.
        if (b.set) {
          b.set(t);
          if (b.get) t = entryValue(fi, element);
        } else {
          normalise();
        }
        // One completed field ends one accept; the next accept goes on from here. After the last
        // stop it wraps: with 3 stops, stop 2 leads to stop 0.
        next = (stop + 1) % static_cast<int>(stops.size());
        return leave(k, Outcome::kEnd);
      }
      case LineEditor::Step::kBack:
        // There is no wrapping backwards: on the first stop the key beeps and editing goes on.
        if (stop == 0) {
          screen.beep();
          break;
        }
        // Going back tidies a number but does not store it in the bound variable.
        normalise();
        return leave(k, Outcome::kBack);
    }
  }
}

namespace {

// Feeds keys to the state machine of a bar (a pick field or a menu) until it
// ends, by its own keys or a terminating one; help keys show the field's
// topic on the way. Returns the key that ended it.
template <typename Machine>
int feedBar(Screen::Impl& s, Screen& screen, std::string_view topic, Machine& bar,
            typename Machine::Step ends, const std::function<void()>& moved) {
  // Returns once a step equals `ends`. A bar that cannot move further gives neither a redraw nor a
  // beep.
  for (;;) {
    const int k = s.readKey();
    if (isHelpKey(k)) {
      screen.showHelp(topic);
      continue;
    }
    // A terminating key is not fed to the machine, so the bar stays put and its present row or
    // item is the one reported.
    const typename Machine::Step step = s.terminating(k) ? ends : bar.feed(k);
    if (step == ends) return k;
    if (step == Machine::Step::kMoved) moved();
    if (step == Machine::Step::kRefused) screen.beep();
  }
}

}  // namespace

Window::Impl::Outcome Window::Impl::runPick(int stop) {
  const int fi = stops[static_cast<std::size_t>(stop)].first;
  const Field& f = layout.fields[static_cast<std::size_t>(fi)];
  FieldState& st = fs[static_cast<std::size_t>(fi)];
  const Binding& b = st.binding[0];
  hideBar(fi);   // the rows may have changed since it was drawn
  // The test runs anew at each move. It looks at characters alone, so the highlight of the drawn
  // bar does not affect it.
  PickBar bar(f.count, [this, &f](int row) { return pickRowBlank(f, row); });
  // Starts on the row in the bound variable, or without a getter on the row chosen last; a value
  // that is no usable row falls back to the first one that is.
  drawBar(fi, bar.start(b.get ? static_cast<int>(textToNumber(b.get())) : st.last));
  s.cursorRow = s.cursorCol = 0;
  const int k = feedBar(s, screen, topic(&f), bar, PickBar::Step::kEnds, [&] { drawBar(fi, bar.row()); });
  return endBar(stop, k, bar.row());
}

Window::Impl::Outcome Window::Impl::runMenu(int stop) {
  const int fi = stops[static_cast<std::size_t>(stop)].first;
  const Field& f = layout.fields[static_cast<std::size_t>(fi)];
  FieldState& st = fs[static_cast<std::size_t>(fi)];
  const Binding& b = st.binding[0];
  MenuBar menu(static_cast<int>(f.items.size()));
  // The item still highlighted is the fallback: with 5 items, a variable of 0 and item 3 lit, the
  // menu starts on 3.
  drawMenu(fi, menu.start(b.get ? static_cast<int>(textToNumber(b.get())) : st.last, st.bar));
  s.cursorRow = s.cursorCol = 0;
  const int k = feedBar(s, screen, topic(&f), menu, MenuBar::Step::kChosen, [&] { drawMenu(fi, menu.item()); });
  return endBar(stop, k, menu.item());
}

// A bar's accept ends on row or item `chosen` (0: none could hold the bar).
Window::Impl::Outcome Window::Impl::endBar(int stop, int key, int chosen) {
  const int fi = stops[static_cast<std::size_t>(stop)].first;
  FieldState& st = fs[static_cast<std::size_t>(fi)];
  // Terminating keys come through here as well, so the variable is set whichever key ended the
  // bar. With nothing chosen, the variable and the remembered row keep their values.
  if (chosen > 0) {
    if (st.binding[0].set) st.binding[0].set(std::to_string(chosen));
    st.last = chosen;
  }
  // A bar does not pass on to the next stop as a completed entry field does; the caller has to
  // select() another field.
  next = stop;
  return Outcome{Outcome::kEnd, Accepted{key, fi + 1, chosen, 1}};
}

// ----- Window --------------------------------------------------------------

Window::Window(Screen& screen, const WindowLayout& layout) : Window(screen, layout, PopupParts{}) {}

// The window is painted into the cells and on the stack as soon as it is constructed.
Window::Window(Screen& screen, const WindowLayout& layout, PopupParts style)
    : impl_(std::make_unique<Impl>(screen, layout, std::move(style))) {
  impl_->openWindow();
}

Window::~Window() { close(); }

void Window::close() { impl_->closeWindow(); }

int Window::top() const { return impl_->top; }
int Window::left() const { return impl_->left; }
const WindowLayout& Window::layout() const { return impl_->layout; }

void Window::bind(int field, Binding b) { bind(field, 1, std::move(b)); }

// Attaches a variable without drawing it: display() or an accept of the field reads it. A field or
// element that does not exist is ignored.
void Window::bind(int field, int element, Binding b) {
  Impl& w = *impl_;
  const Field* f = w.field(field);
  if (!f || element < 1 || element > w.elements(*f)) return;
  w.fs[static_cast<std::size_t>(field - 1)].binding[static_cast<std::size_t>(element - 1)] = std::move(b);
}

// For an entry field the formatted text is also stored, so it is what an accept will edit; the
// bound variable is untouched until update() or completion. A display field's text lives in the
// cells alone, and pick and menu fields ignore the call.
void Window::show(int field, std::string_view text, int element) {
  Impl& w = *impl_;
  const Field* f = w.field(field);
  if (!w.open || !f || element < 1 || element > w.elements(*f)) return;
  std::string t = formatText(f->picture, f->width, text);
  if (f->kind == FieldKind::kDisplay) {
    w.drawDisplay(*f, element, t);
  } else if (f->kind == FieldKind::kEntry) {
    w.fs[static_cast<std::size_t>(field - 1)].text[static_cast<std::size_t>(element - 1)] = t;
    w.drawEntry(field - 1, element, false);
  }
}

void Window::show(int field, long number, int element) { show(field, std::to_string(number), element); }

// Blanks a display or entry element as show() would fill it, and leaves a bound variable as it is.
void Window::clear(int field, int element) {
  Impl& w = *impl_;
  const Field* f = w.field(field);
  if (!w.open || !f || element < 1 || element > w.elements(*f)) return;
  std::string blank(static_cast<std::size_t>(std::max(0, f->width)), ' ');
  if (f->kind == FieldKind::kDisplay) {
    w.drawDisplay(*f, element, blank);
  } else if (f->kind == FieldKind::kEntry) {
    w.fs[static_cast<std::size_t>(field - 1)].text[static_cast<std::size_t>(element - 1)] = blank;
    w.drawEntry(field - 1, element, false);
  }
}

void Window::showText(int row, int col, std::string_view text, uint8_t colour) {
  Impl& w = *impl_;
  if (!w.open) return;
  w.hideBarsOver(row, col, col + static_cast<int>(text.size()) - 1);
  // The colour given wins, then the one set on the screen, then the window's background at each
  // cell.
  int attr = colour != 0 ? colour : (w.s.colour >= 0 ? w.s.colour : 0x100);
  w.put(row, col, text, attr);
  // Records the cell just after the text, where a window without a position of its own opens next.
  // With left 10, "Name" at column 3 fills screen columns 12 to 15 and leaves placeCol at 16.
  w.s.placed = true;
  w.s.placeRow = w.top + row - 1;
  w.s.placeCol = w.left + col - 1 + static_cast<int>(text.size());
}

void Window::display() {
  Impl& w = *impl_;
  if (!w.open) return;
  for (std::size_t i = 0; i < w.layout.fields.size(); ++i) w.displayField(static_cast<int>(i));
}

void Window::display(int field) {
  Impl& w = *impl_;
  if (!w.open || !w.field(field)) return;
  w.displayField(field - 1);
}

// Works on a closed window too, since it reads the stored texts and not the cells.
void Window::update() {
  Impl& w = *impl_;
  for (std::size_t i = 0; i < w.layout.fields.size(); ++i)
    for (int e = 1; e <= w.elements(w.layout.fields[i]); ++e) w.updateElement(static_cast<int>(i), e);
}

void Window::update(int field) {
  Impl& w = *impl_;
  const Field* f = w.field(field);
  if (!f) return;
  for (int e = 1; e <= w.elements(*f); ++e) w.updateElement(field - 1, e);
}

void Window::update(int field, int element) {
  Impl& w = *impl_;
  const Field* f = w.field(field);
  if (!f || element < 1 || element > w.elements(*f)) return;
  w.updateElement(field - 1, element);
}

void Window::select(int field) { select(field, 1); }

// Sets where the next accept starts; one already running is not moved. A field without a stop,
// such as a display field, leaves the choice as it was.
void Window::select(int field, int element) {
  Impl& w = *impl_;
  for (std::size_t i = 0; i < w.stops.size(); ++i)
    if (w.stops[i].first == field - 1 && w.stops[i].second == element) {
      w.next = static_cast<int>(i);
      return;
    }
}

// The stop of the running or last accept, else the one selected, else the first. The result is 0
// in a window with no stops. currentElement() chooses in the same way.
int Window::currentField() const {
  const Impl& w = *impl_;
  int stop = w.cur >= 0 ? w.cur : (w.next >= 0 ? w.next : 0);
  if (stop >= static_cast<int>(w.stops.size())) return 0;
  return w.stops[static_cast<std::size_t>(stop)].first + 1;
}

int Window::currentElement() const {
  const Impl& w = *impl_;
  int stop = w.cur >= 0 ? w.cur : (w.next >= 0 ? w.next : 0);
  if (stop >= static_cast<int>(w.stops.size())) return 0;
  return w.stops[static_cast<std::size_t>(stop)].second;
}

// Gives the text at full width, trailing blanks included; for a field that is not an entry field
// it is empty.
std::string Window::fieldText(int field, int element) const {
  const Impl& w = *impl_;
  const Field* f = w.field(field);
  if (!f || f->kind != FieldKind::kEntry || element < 1 || element > w.elements(*f)) return {};
  return w.fs[static_cast<std::size_t>(field - 1)].text[static_cast<std::size_t>(element - 1)];
}

// Runs one stop after another until a field ends with a key for the caller. Moving back is handled
// here without returning; moving forward returns, and `next` carries the position to the following
// call.
Accepted Window::accept() {
  Impl& w = *impl_;
  Screen::Impl& s = w.s;
  // A closed window is treated as one without fields.
  if (!w.open || w.stops.empty()) {
    // Nothing to edit: the next key, with help still offered.
    s.cursorRow = s.cursorCol = 0;
    for (;;) {
      int k = s.readKey();
      if (isHelpKey(k)) {
        w.screen.showHelp(w.topic(nullptr));
        continue;
      }
      return Accepted{k, 0, 0, 0};
    }
  }
  // A start that was never chosen or is out of range means the first stop.
  int stop = w.next >= 0 && w.next < static_cast<int>(w.stops.size()) ? w.next : 0;
  for (;;) {
    // Set before the field runs, so a setter or getter called from it finds the right
    // currentField(). The field may change `next` again when it ends.
    w.cur = stop;
    w.next = stop;
    const Field& f = w.layout.fields[static_cast<std::size_t>(w.stops[static_cast<std::size_t>(stop)].first)];
    Impl::Outcome o = f.kind == FieldKind::kEntry  ? w.runEntry(stop)
                      : f.kind == FieldKind::kPick ? w.runPick(stop)
                                                   : w.runMenu(stop);
    if (o.kind == Impl::Outcome::kBack) {
      // The stop before may be of another kind, so the loop picks the runner afresh.
      stop = std::max(0, stop - 1);
      continue;
    }
    s.cursorRow = s.cursorCol = 0;
    return o.result;
  }
}

// ----- Screen --------------------------------------------------------------

Screen::Screen(Terminal& terminal) : impl_(std::make_unique<Impl>(terminal)) {}

Screen::~Screen() = default;

Terminal& Screen::terminal() { return impl_->term; }
CellGrid& Screen::cells() { return impl_->cells; }
Screen::Impl& Screen::impl() { return *impl_; }

const Cell& Screen::at(int row, int col) const {
  // The method returns a reference, so a position off the screen needs a cell that outlives the
  // call.
  static const Cell kOutside{};
  if (!Impl::onScreen(row, col)) return kOutside;
  return impl_->cells[row - 1][col - 1];
}

std::string Screen::rowText(int row) const {
  std::string out;
  if (row < 1 || row > kScreenRows) return out;
  for (const Cell& c : impl_->cells[row - 1]) out += static_cast<char>(c.ch);
  return out;
}

std::string Screen::rowAttrs(int row) const {
  std::string out;
  if (row < 1 || row > kScreenRows) return out;
  for (const Cell& c : impl_->cells[row - 1]) out += static_cast<char>(c.attr);
  return out;
}

// Adds a range of keys to those already there; the two ends may come in either order.
void Screen::alert(int from, int to) {
  if (from > to) std::swap(from, to);
  impl_->alerts.emplace_back(from, to);
}

// Both ends of a range belong to it.
bool Screen::alerted(int key) const {
  for (auto [a, b] : impl_->alerts)
    if (key >= a && key <= b) return true;
  return false;
}

int Screen::ask() {
  impl_->cursorRow = impl_->cursorCol = 0;
  return impl_->readKey();
}

// Writes straight to the screen's cells, with no window to clip it. Text shown over an open window
// is lost when that window closes and restores its cells. Like Window::showText() it records where
// the next window may open.
void Screen::show(int row, int col, std::string_view text, uint8_t colour) {
  Impl& s = *impl_;
  // With no colour given or set, each cell keeps the one it has.
  int attr = colour != 0 ? colour : s.colour;
  for (std::size_t i = 0; i < text.size(); ++i) {
    int c = col + static_cast<int>(i);
    if (!Impl::onScreen(row, c)) continue;
    Cell& x = s.at(row, c);
    x.ch = static_cast<uint8_t>(text[i]);
    if (attr >= 0) x.attr = static_cast<uint8_t>(attr);
  }
  s.placed = true;
  s.placeRow = row;
  s.placeCol = col + static_cast<int>(text.size());
}

void Screen::setColour(uint8_t attr) { impl_->colour = attr; }

// Swaps the three-bit text and background colours and keeps the top bit; the brightness bit of the
// text is dropped. 0x1E becomes 0x61, and 0x07 becomes 0x70.
void Screen::reverseColour() {
  Impl& s = *impl_;
  int base = s.colour;
  // With no colour set, the topmost window's base colour is the one reversed.
  if (base < 0) base = s.stack.empty() ? 0x07 : s.stack.back()->layout.colour;
  s.colour = (base & 0x80) | ((base & 0x07) << 4) | ((base >> 4) & 0x07);
}

// From here on, display fields and texts take their own or the window's colours again.
void Screen::resetColour() { impl_->colour = -1; }
int Screen::currentColour() const { return impl_->colour; }

void Screen::setHelpFile(std::string path) { impl_->helpPath = std::move(path); }

void Screen::refresh() { impl_->present(); }
void Screen::beep() { impl_->term.beep(); }

}  // namespace kl
