// The individual form: one INDIVID record entered or changed, after asking
// whether a new or an existing individual is meant when no RIN is given.
#include <array>
#include <string>

#include "foundation/data/record_rules.h"
#include "choose/choose.h"
#include "editing/editing.h"
#include "editing/places.h"

namespace kl {

namespace {

// ----- Layouts ---------------------------------------------------------------

constexpr Text kFormTexts[] = {
    {4, 10, "Sex:"},
    {5, 6, "Surname:"},
    {5, 49, "RIN:"},
    {6, 3, "Given name:"},
    {7, 13, "---Date----  ----Place-----------------------"},
    {8, 6, "Birth:"},
    {9, 8, "Chr:"},
    {10, 6, "Death:"},
    {11, 5, "Burial:"},
    {12, 29, "Temple"},
    {13, 4, "Baptism:"},
    {14, 6, "Endow:"},
    {15, 3, "Seal-Par:"},
    {17, 7, "F1-Help  F3-Alpha-Place  F4-Num-Place  Esc-Quit"},
};

constexpr Field entry(int row, int col, int width, std::string_view help) {
  return {.kind = FieldKind::kEntry, .row = row, .col = col, .width = width, .help = help,
          .highlight = 0x03};
}

// Window fields in table order; the entry fields among them are the form's
// fields 1 to 17 in the order the cursor visits them.
enum WindowField {
  kTitle = 1, kSex, kSurname, kRin, kGiven,
  kBirthDate, kBirthPlace, kChrDate, kChrPlace, kDeathDate, kDeathPlace, kBurDate, kBurPlace,
  kBapDate, kBapTemp, kEndDate, kEndTemp, kSealDate, kSealTemp,
};
constexpr Field kFormFields[] = {
    {.kind = FieldKind::kDisplay, .row = 2, .col = 6, .width = 50, .picture = Picture::kCentred},
    entry(4, 15, 1, "SEX"),
    entry(5, 15, 32, "NAME"),
    {.kind = FieldKind::kDisplay, .row = 5, .col = 54, .width = 5,
     .picture = Picture::kNumberZeros},
    entry(6, 15, 32, "NAME"),
    entry(8, 13, 11, "DATE"),  entry(8, 26, 32, "PLACE"),
    entry(9, 13, 11, "CHR"),   entry(9, 26, 32, "PLACE"),
    entry(10, 13, 11, "DATE"), entry(10, 26, 32, "PLACE"),
    entry(11, 13, 11, "DATE"), entry(11, 26, 32, "PLACE"),
    entry(13, 13, 11, "DATE"), entry(13, 30, 3, "TEMPLE"),
    entry(14, 13, 11, "DATE"), entry(14, 30, 3, "TEMPLE"),
    entry(15, 13, 11, "DATE"), entry(15, 30, 3, "TEMPLE"),
};
constexpr WindowLayout kFormWindow{.rows = 18, .cols = 59, .row = 4, .col = 10, .colour = 0x30,
                                   .help = "IEDIT", .texts = kFormTexts, .fields = kFormFields};

// The question asked when no RIN is given.
constexpr Text kQuestionTexts[] = {{2, 4, "New or Existing RIN (N/E):"}};
constexpr Field kQuestionFields[] = {entry(2, 31, 1, {})};
constexpr WindowLayout kQuestionWindow{.rows = 4, .cols = 33, .row = 11, .col = 25,
                                       .colour = 0x07, .help = "newexist",
                                       .texts = kQuestionTexts, .fields = kQuestionFields};


// The place fields with the record field each one resolves into.
struct PlaceField {
  WindowField field;
  Short IndRecord::*number;
};
constexpr PlaceField kPlaceFields[] = {
    {kBirthPlace, &IndRecord::BIRTHPLACE},
    {kChrPlace, &IndRecord::CHRPLACE},
    {kDeathPlace, &IndRecord::DEATHPLACE},
    {kBurPlace, &IndRecord::BURPLACE},
};

// A new individual: the first deleted record in name order is reused, else a
// record is appended. Returns its RIN, 0 when no record could be written.
int16_t newIndividual(Program& p) {
  p.db.IND.NAME = DELETED_NAME;
  bool reuse = p.db.INDIVID.get(p.db.NAME_KEY);
  // Whatever the old record still held, a new individual starts blank.
  clearRecord(p.db.IND);
  bool ok = reuse ? p.db.INDIVID.put() : p.db.INDIVID.add();
  return ok ? static_cast<int16_t>(p.db.INDIVID.pointer()) : 0;
}

// Asks whether a new or an existing individual is meant and returns the RIN
// to edit, setting EDIT_RESULT; 0 when the question was left with Esc or no
// record could be written.
int16_t chooseIndividual(Program& p, std::string_view title) {
  Window q(p.scr, kQuestionWindow, boxParts(4, 33));
  FixedString<1> answer("N");
  q.bind(1, answer);
  q.display();
  // Once, whatever key ends it; only a completed answer counts. Esc backs
  // out: no record is made and nothing is chosen.
  if (q.accept().key == kEsc) return 0;
  if (answer == std::string_view("E") || answer == std::string_view("e")) {
    SearchFor mode = SearchFor::kAnyone;
    if (title.substr(0, 5) != "Enter") {
      if (p.SEL_SLOT > 4) mode = SearchFor::kWithoutParents;   // a child
      else if (p.SEL_SLOT == 3) mode = SearchFor::kMen;       // father
      else if (p.SEL_SLOT == 4) mode = SearchFor::kWomen;     // mother
    }
    int16_t rin = NAMESEARCH(p, mode);
    if (readLiveIndividual(p.db, rin)) {
      p.EDIT_RESULT = EditResult::kChoseExisting;
      return rin;
    }
  }
  // "N", any other answer and an abandoned search all make a new individual.
  int16_t rin = newIndividual(p);
  p.EDIT_RESULT = rin != 0 ? EditResult::kMadeNew : EditResult::kEdited;
  return rin;
}

void foldSex(FixedString<1>& sex) {
  if (sex[0] == 'm') sex = "M";
  if (sex[0] == 'f') sex = "F";
}

bool validSex(const FixedString<1>& sex) {
  return sex.blank() || sex == std::string_view("M") || sex == std::string_view("F");
}

}  // namespace

int16_t EDIT_RIN(Program& p, int16_t rin, std::string_view title, std::string_view sex) {
  p.EDIT_RESULT = EditResult::kEdited;
  // A RIN that names nobody (past the end, or deleted) has nothing to edit.
  if (rin != 0 && !readLiveIndividual(p.db, rin)) return 0;

  Window form(p.scr, kFormWindow, popupParts(PopupStyle{.rows = 18, .cols = 59,
                                                        .ruleRows = {3, 16}}));
  if (rin == 0) {
    rin = chooseIndividual(p, title);
    if (rin == 0) return 0;
  }
  form.show(kTitle, title);
  form.show(kRin, static_cast<long>(rin));
  if (!p.db.INDIVID.get(rin)) return 0;

  IndRecord& ind = p.db.IND;
  if (ind.SEX.blank()) ind.SEX = sex;
  // The father's and mother's rows of the family screen fix the sex; the
  // marriage form's spouse (its title begins "Enter") keeps its own.
  if (title.substr(0, 5) != "Enter") {
    if (p.SEL_SLOT == 3) ind.SEX = "M";
    if (p.SEL_SLOT == 4) ind.SEX = "F";
  }
  NameParts parts = splitName(ind.NAME.view());
  FixedString<32> surname(parts.surname), given(parts.given);

  std::array<FixedString<32>, 4> placeText;
  for (std::size_t i = 0; i < placeText.size(); ++i) {
    placeText[i] = placeName(p.db, ind.*kPlaceFields[i].number);
  }

  form.bind(kSex, ind.SEX);
  form.bind(kSurname, surname);
  form.bind(kGiven, given);
  form.bind(kBirthDate, ind.BIRTHDATE);
  form.bind(kChrDate, ind.CHRDATE);
  form.bind(kDeathDate, ind.DEATHDATE);
  form.bind(kBurDate, ind.BURDATE);
  form.bind(kBapDate, ind.BAPDATE);
  form.bind(kBapTemp, ind.BAPTEMP);
  form.bind(kEndDate, ind.ENDDATE);
  form.bind(kEndTemp, ind.ENDTEMP);
  form.bind(kSealDate, ind.SEALDATE);
  form.bind(kSealTemp, ind.SEALTEMP);
  for (std::size_t i = 0; i < placeText.size(); ++i) form.bind(kPlaceFields[i].field, placeText[i]);

  FixedString<1> goodSex;  // the last valid sex the field held
  for (;;) {
    form.display();
    if (validSex(ind.SEX)) goodSex = ind.SEX;
    Accepted a = form.accept();
    // Text typed before a key ended the input counts as well.
    if (a.field >= kSex) form.update(a.field);

    if (a.key == kEsc) {
      // A place typed and left with Esc counts like any other typed text.
      for (std::size_t i = 0; i < placeText.size(); ++i) {
        Short& number = ind.*kPlaceFields[i].number;
        if (kPlaceFields[i].field == a.field) number = resolvePlaceText(p, placeText[i], number);
      }
      foldSex(ind.SEX);
      // Only M, F or blank is ever stored: an invalid letter left with Esc
      // gives way to the last valid sex the field held.
      if (!validSex(ind.SEX)) ind.SEX = goodSex;
      if (surname.blank() && given.blank()) surname = "?";
      ind.NAME = joinName(surname.view(), given.view());
      // A living person must never carry the mark of a free record: the
      // next new individual would take over his RIN and his links.
      if (ind.NAME == DELETED_NAME) ind.NAME = joinName("?", given.view());
      if (p.db.INDIVID.pointer() != rin) {  // keep the edits, write them to this RIN
        IndRecord edited = ind;
        if (!p.db.INDIVID.get(rin)) return rin;
        ind = edited;
      }
      p.db.INDIVID.put();
      return rin;
    }

    const PlaceField* place = nullptr;
    for (const PlaceField& f : kPlaceFields)
      if (f.field == a.field) place = &f;
    FixedString<32>* text = place ? &placeText[place - kPlaceFields] : nullptr;
    if (text && (a.key == kF3 || a.key == kF4)) {
      // The pick step resolves what it puts into the field itself.
      ind.*place->number = placePickStep(p, *text, ind.*place->number, a.key == kF3 ? PlaceOrder::kByName : PlaceOrder::kByNumber);
      continue;
    }

    if (a.field == kSealTemp) {
      form.select(kSex);
    } else if (a.field == kSex) {
      foldSex(ind.SEX);
      if (!(ind.SEX == std::string_view("M")) && !(ind.SEX == std::string_view("F")))
        form.select(kSex);
    } else if (text) {
      ind.*place->number = resolvePlaceText(p, *text, ind.*place->number);
    }
  }
}

}  // namespace kl
