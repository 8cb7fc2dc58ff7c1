// The four-generation family tree window: the subject, parents, grandparents
// and great-grandparents, walked with the arrow keys. Up goes to a father,
// Down to a mother, Left back to the child; past the great-grandparents the
// whole tree moves one generation back, and Left from the subject moves the
// tree to one of his children. Returns the highlighted RIN (Enter) or 0.
#include <array>
#include <string>

#include "foundation/data/record_rules.h"
#include "editing/editing.h"
#include "choose/choose.h"
#include "family/family.h"

namespace kl {

namespace {

constexpr int kPositions = 15;   // 1 subject, 2-3 parents, 4-7, 8-15
constexpr int kFirstGreat = 8;   // the first great-grandparent
constexpr int kTextWidth = 36;
constexpr uint8_t kPlain = 0x30, kHighlight = 0x03;

// The lines joining each position to its parents, in code page 437:
// 214 "╓", 196 "─", 186 "║", 211 "╙".
constexpr Text kTexts[] = {
    {2, 28, "FAMILY TREE"},
    {4, 31, "\xD6\xC4\xC4"},
    {5, 21, "\xD6\xC4\xC4"},
    {6, 21, "\xBA" "         " "\xD3\xC4\xC4"},
    {7, 10, "\xD6\xC4\xC4\xC4"},
    {8, 10, "\xBA" "          " "\xBA" "         " "\xD6\xC4\xC4"},
    {9, 10, "\xBA" "          " "\xD3\xC4\xC4"},
    {10, 10, "\xBA" "                    " "\xD3\xC4\xC4"},
    {11, 2, "\xC4\xC4"},
    {12, 10, "\xBA" "                    " "\xD6\xC4\xC4"},
    {13, 10, "\xBA" "          " "\xD6\xC4\xC4"},
    {14, 10, "\xBA" "          " "\xBA" "         " "\xD3\xC4\xC4"},
    {15, 10, "\xD3\xC4\xC4\xC4"},
    {16, 21, "\xBA" "         " "\xD6\xC4\xC4"},
    {17, 21, "\xD3\xC4\xC4"},
    {18, 31, "\xD3\xC4\xC4"},
    {20, 7, "F1-Help"},
    {20, 16, "\x1B"},   // left arrow
    {20, 17, "Child"},
    {20, 24, "\x18"},   // up arrow
    {20, 25, "Father"},
    {20, 33, "\x19"},   // down arrow
    {20, 34, "Mother  Enter-Select   Esc-Abort"},
};

// Field n is tree position n.
constexpr Field kFields[] = {
    {.kind = FieldKind::kDisplay, .row = 11, .col = 4, .width = kTextWidth},   // 1
    {.kind = FieldKind::kDisplay, .row = 7, .col = 14, .width = kTextWidth},   // 2
    {.kind = FieldKind::kDisplay, .row = 15, .col = 14, .width = kTextWidth},  // 3
    {.kind = FieldKind::kDisplay, .row = 5, .col = 24, .width = kTextWidth},   // 4
    {.kind = FieldKind::kDisplay, .row = 9, .col = 24, .width = kTextWidth},   // 5
    {.kind = FieldKind::kDisplay, .row = 13, .col = 24, .width = kTextWidth},  // 6
    {.kind = FieldKind::kDisplay, .row = 17, .col = 24, .width = kTextWidth},  // 7
    {.kind = FieldKind::kDisplay, .row = 4, .col = 34, .width = kTextWidth},   // 8
    {.kind = FieldKind::kDisplay, .row = 6, .col = 34, .width = kTextWidth},   // 9
    {.kind = FieldKind::kDisplay, .row = 8, .col = 34, .width = kTextWidth},   // 10
    {.kind = FieldKind::kDisplay, .row = 10, .col = 34, .width = kTextWidth},  // 11
    {.kind = FieldKind::kDisplay, .row = 12, .col = 34, .width = kTextWidth},  // 12
    {.kind = FieldKind::kDisplay, .row = 14, .col = 34, .width = kTextWidth},  // 13
    {.kind = FieldKind::kDisplay, .row = 16, .col = 34, .width = kTextWidth},  // 14
    {.kind = FieldKind::kDisplay, .row = 18, .col = 34, .width = kTextWidth},  // 15
};

constexpr int kRows = 21, kCols = 70;
constexpr WindowLayout kLayout{.rows = kRows, .cols = kCols, .row = 2, .col = 5, .colour = 0x30,
                               .help = "chtree", .texts = kTexts, .fields = kFields};

// The tree as built around one subject.
struct Tree {
  std::array<int16_t, kPositions + 1> rin{};
  std::array<std::string, kPositions + 1> text{};
};

// Name and birth year of the individual in the buffer: "John SMITH [1851]".
std::string positionText(const IndRecord& ind) {
  const std::string year = std::string(ind.BIRTHDATE.view().substr(7, 4));
  std::string t = displayName(ind.NAME.view()) + " [" + year + "]";
  if (t.size() > kTextWidth) t.resize(kTextWidth);
  return t;
}

// Reads the subject and his ancestors. A person who cannot be read (a
// deleted record, a number past the end) is an empty position, and so are
// his parents; a parent marriage that cannot be read gives no parents.
Tree build(Program& p, int16_t subject) {
  Tree t;
  t.rin[1] = subject;
  for (int pos = 1; pos <= kPositions; ++pos) {
    if (t.rin[pos] == 0 || !readLiveIndividual(p.db, t.rin[pos])) {
      t.rin[pos] = 0;
      t.text[pos] = std::string(20, '\xC4');
      continue;
    }
    t.text[pos] = positionText(p.db.IND);
    const int16_t parents = p.db.IND.PAR_MRIN;
    if (pos < kFirstGreat && parents != 0 && readLiveMarriage(p.db, parents)) {
      t.rin[2 * pos] = p.db.MAR.HUSBAND;
      t.rin[2 * pos + 1] = p.db.MAR.WIFE;
    }
  }
  return t;
}

void showAll(Program& p, Window& w, const Tree& t) {
  p.scr.resetColour();
  for (int pos = 1; pos <= kPositions; ++pos) w.show(pos, t.text[pos]);
}

void showIn(Program& p, Window& w, const Tree& t, int pos, uint8_t colour) {
  p.scr.setColour(colour);
  w.show(pos, t.text[pos]);
  p.scr.resetColour();
}

// Left from the subject: the marriage (asked when he has a second one), then
// one of its children, who becomes the subject. The subject stays when either
// choice is abandoned.
int16_t childOf(Program& p, int16_t subject) {
  if (!readLiveIndividual(p.db, subject)) return subject;
  int16_t entry = 1;
  if (marriageAt(p.db.IND, 2) != 0) entry = MULTMAR(p, subject, MarriageListMode::kChooseOnly);
  if (entry == 0) return subject;
  p.clearSlots();
  LOADFAMILY(p, subject, entry);
  const int16_t slot = CHCHILD(p);
  if (slot >= 5 && slot <= 24 && p.SLOT_RIN[slot] != 0) return p.SLOT_RIN[slot];
  return subject;
}

}  // namespace

int16_t CHTREE(Program& p, int16_t rin) {
  // With nobody to start from there is no tree to show.
  if (!readLiveIndividual(p.db, rin)) return 0;

  Window w(p.scr, kLayout, popupParts(PopupStyle{.rows = kRows, .cols = kCols, .ruleRows = {3, 19}}));
  int16_t subject = rin;
  Tree t = build(p, subject);
  showAll(p, w, t);
  int current = 1, previous = 1;
  showIn(p, w, t, current, kHighlight);

  for (;;) {
    const int key = w.accept().key;
    previous = current;
    switch (key) {
      case kEsc:
        w.close();
        p.scr.resetColour();
        return 0;
      case kEnter:
        w.close();
        p.scr.resetColour();
        return t.rin[static_cast<std::size_t>(current)];
      case kUp:
      case kDown:
        current = current * 2 + (key == kDown ? 1 : 0);
        if (current <= kPositions && t.rin[static_cast<std::size_t>(current)] == 0) current = previous;
        break;
      case kLeft:
        current /= 2;
        break;
      default:
        break;
    }

    if (current == 0) {
      // Left from the subject: to one of his children.
      p.scr.resetColour();
      const int16_t child = childOf(p, subject);
      if (child != subject) {
        subject = child;
        t = build(p, subject);
        showAll(p, w, t);
      }
      current = previous = 1;
    } else if (current > kPositions) {
      // Past a great-grandparent: the tree moves one generation back, with
      // the father's or the mother's side as the new subject.
      p.scr.resetColour();
      const bool down = key == kDown;
      if (previous > 11) {
        subject = t.rin[3];
        current = (previous - 8) * 2;
      } else {
        subject = t.rin[2];
        current = (previous - 4) * 2;
      }
      if (down) ++current;
      t = build(p, subject);
      showAll(p, w, t);
      if (t.rin[static_cast<std::size_t>(current)] == 0) current /= 2;
    }

    showIn(p, w, t, previous, kPlain);
    showIn(p, w, t, current, kHighlight);
  }
}

}  // namespace kl
