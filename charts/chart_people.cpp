/*
 * Answers the layout's questions about kinship from the database and turns each box of the
 * finished chart into the UTF-8 lines the renderer sets. Both halves work through the database's
 * current IND and MAR records: a live read must succeed first, and the fields are then taken from
 * there. Reading another person or marriage replaces them, so what is needed afterwards is copied
 * out beforehand. A parent or spouse who is not live is given as 0, and such a child is left out.
 */
#include "charts/chart_people.h"

#include <string_view>

#include "foundation/base/cp437.h"
#include "foundation/data/record_rules.h"

namespace kl::chart {

namespace {

std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  // All blanks, or empty: substr from npos would throw.
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(' ');
  return std::string(s.substr(first, last - first + 1));
}

// "b. 05 MAR 1851, Stuttgart"; empty when the date and the place are blank.
std::string event(Database& db, const char* label, const FixedString<11>& date, int place) {
  const std::string d = trimmed(date.view());
  const std::string p = trimmed(placeName(db, place).view());
  if (d.empty() && p.empty()) return {};
  std::string s = std::string(label) + " " + d;
  // With only a place there is no comma, as in "b. Stuttgart".
  if (!d.empty() && !p.empty()) s += ", ";
  return cp437ToUtf8(s + p);
}

}  // namespace

bool DatabaseFamilies::exists(int rin) { return readLiveIndividual(db_, rin); }

Parents DatabaseFamilies::parentsOf(int rin) {
  Parents p;
  if (!readLiveIndividual(db_, rin)) return p;
  const int mrin = db_.IND.PAR_MRIN;
  if (mrin == 0 || !readLiveMarriage(db_, mrin)) return p;
  const int husband = db_.MAR.HUSBAND, wife = db_.MAR.WIFE;
  // A marriage that names rin as his own parent leaves that side 0, so the layout is not led from
  // him back to himself.
  if (husband != rin && readLiveIndividual(db_, husband)) p.father = husband;
  if (wife != rin && readLiveIndividual(db_, wife)) p.mother = wife;
  return p;
}

std::vector<Family> DatabaseFamilies::familiesOf(int rin) {
  std::vector<Family> all;
  if (!readLiveIndividual(db_, rin)) return all;
  // A copy, because reading the spouse and children below replaces db_.IND, and the loop would go
  // on with their marriages.
  const Array1<Short, 8> marriages = db_.IND.MRIN;
  for (int entry = 1; entry <= marriages.size(); ++entry) {
    const int mrin = marriages[entry];
    // His own entry is not enough: the marriage must name him as a partner too.
    if (mrin == 0 || !readLiveMarriage(db_, mrin) || !isPartner(db_.MAR, rin)) continue;
    const MarRecord mar = db_.MAR;
    Family f;
    f.mrin = mrin;
    const int spouse = partnerOf(mar, rin);
    // Without a live spouse the family is still kept with spouse 0, so its children stay on the
    // chart.
    if (spouse != rin && readLiveIndividual(db_, spouse)) f.spouse = spouse;
    for (int k = 1; k <= mar.CHILD.size(); ++k) {
      const int child = mar.CHILD[k];
      if (child != 0 && child != rin && readLiveIndividual(db_, child)) f.children.push_back(child);
    }
    all.push_back(std::move(f));
  }
  return all;
}

std::string displayName(Database& db, int rin) {
  if (!readLiveIndividual(db, rin)) return {};
  const std::string name = db.IND.NAME.clip();
  // The surname stands before the caret: "SMITH^John" gives "John SMITH". With no caret the whole
  // name is the surname.
  const auto caret = name.find('^');
  const std::string surname = trimmed(name.substr(0, caret));
  const std::string given = caret == std::string::npos ? std::string() : trimmed(name.substr(caret + 1));
  std::string shown = given.empty() ? surname : surname.empty() ? given : given + " " + surname;
  return cp437ToUtf8(shown);
}

std::vector<BoxText> boxTexts(Database& db, const Chart& chart) {
  std::vector<BoxText> texts;
  texts.reserve(chart.boxes.size());
  for (const Box& b : chart.boxes) {
    BoxText t;
    if (b.rin != 0 && readLiveIndividual(db, b.rin)) {
      const IndRecord ind = db.IND;
      t.name = displayName(db, b.rin);
      // An empty name would make the renderer draw him dashed, as an unknown person.
      if (t.name.empty()) t.name = "?";
      std::string born = event(db, "b.", ind.BIRTHDATE, ind.BIRTHPLACE);
      // A dated christening replaces the whole birth line, birthplace included, but only when the
      // birth has no date.
      if (ind.BIRTHDATE.blank() && !ind.CHRDATE.blank()) born = event(db, "chr.", ind.CHRDATE, ind.CHRPLACE);
      std::string died = event(db, "d.", ind.DEATHDATE, ind.DEATHPLACE);
      if (ind.DEATHDATE.blank() && !ind.BURDATE.blank()) died = event(db, "bur.", ind.BURDATE, ind.BURPLACE);
      std::string married;
      if (b.kind == BoxKind::kSpouse && readLiveMarriage(db, b.mrin)) {
        const MarRecord mar = db.MAR;
        married = event(db, "m.", mar.MARDATE, mar.MARPLACE);
      }
      // The order matters: a box too small for all of them drops lines from the end, so the death
      // goes first.
      for (std::string* line : {&married, &born, &died})
        if (!line->empty()) t.details.push_back(*line);
      t.rin = "RIN " + std::to_string(b.rin);
    } else if (b.kind == BoxKind::kSpouse && readLiveMarriage(db, b.mrin)) {
      // An unknown spouse: the marriage is still worth its line.
      const MarRecord mar = db.MAR;
      const std::string married = event(db, "m.", mar.MARDATE, mar.MARPLACE);
      if (!married.empty()) t.details.push_back(married);
    }
    if (b.continuedOn != 0)
      t.note = "cont. p. " + std::to_string(b.continuedOn);
    else if (b.continuedFrom != 0)
      t.note = "from p. " + std::to_string(b.continuedFrom);
    else if (b.shownElsewhere)
      t.note = b.kind == BoxKind::kPerson ? "shown before" : "children shown before";
    // Pushed even when blank, since the renderer matches texts to boxes by index and refuses
    // unequal counts.
    texts.push_back(std::move(t));
  }
  return texts;
}

}  // namespace kl::chart
