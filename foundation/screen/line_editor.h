// The editing of one entry field, fed keys: the text (exactly `width`
// bytes), the cursor, the insert mode. The first printable key replaces the
// whole text; after that keys edit at the cursor. A field that continues its
// text instead has every key edit at the cursor, which starts after the
// text. A number field keeps its digits together from its first column once
// edited, so the digits typed join the number shown. A key that cannot be
// taken is refused (the caller beeps). Help, terminating keys and what
// completing a field does are the window's.
#pragma once

#include <string>

namespace kl {

class LineEditor {
 public:
  enum class Step {
    kEditing,    // the key was taken (or changed nothing)
    kRefused,    // beep: not a digit in a number field, no room, unknown key
    kComplete,   // Enter, Tab, Down: the field is done
    kBack,       // Shift-Tab, Up: to the field before
  };

  // `text` is cut or padded with blanks to `width`. `continues`: no
  // replacing on the first key, the cursor starts after the text.
  LineEditor(std::string text, int width, bool digitsOnly, bool continues = false);

  // `insert` is the insert mode, shared by all fields and toggled by Ins.
  Step feed(int key, bool& insert);

  const std::string& text() const { return text_; }
  // The cursor's column, 0-based, kept inside the field (0 in an empty one).
  int cursor() const;

 private:
  void startEditing();
  int textEnd() const;   // the column after the last non-blank, 0-based

  std::string text_;
  int width_;
  bool digitsOnly_;
  int pos_ = 0;
  bool fresh_ = true;   // no key has edited the text yet
};

}  // namespace kl
