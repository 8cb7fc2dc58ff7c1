// A GEDCOM file into records: checked whole, then mapped a record at a
// time, every link resolved, before a single record is written; whatever
// does not fit our records is listed in plain words.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "foundation/data/record_rules.h"
#include "interchange/charsets.h"
#include "interchange/dates.h"
#include "interchange/gedcom.h"
#include "interchange/gedcom_lines.h"

namespace kl::gedcom {

namespace {

constexpr std::size_t kNoteWidth = 70;
constexpr int kNoteLines = 5;

// Tags in plain words, for the report.
struct TagWord {
  std::string_view tag, words;
};
constexpr TagWord kTagWords[] = {
    {"ADDR", "address"}, {"ADR1", "address line"}, {"ADR2", "address line"}, {"ADOP", "adoption"},
    {"BIRT", "birth"}, {"CHR", "christening"}, {"DEAT", "death"}, {"BURI", "burial"}, {"MARR", "marriage"},
    {"BAPL", "LDS baptism"}, {"ENDL", "LDS endowment"}, {"SLGC", "sealing to parents"},
    {"SLGS", "sealing to spouse"}, {"CITY", "city"}, {"STAE", "state"}, {"POST", "postal code"},
    {"CTRY", "country"}, {"DATE", "date"}, {"TEMP", "temple"}, {"HUSB", "husband"}, {"WIFE", "wife"},
    {"CHIL", "child"}, {"FILE", "file"}, {"NAME", "name"}, {"SEX", "sex"}, {"AGE", "age"}, {"ALIA", "alias"},
    {"ANUL", "annulment"}, {"ASSO", "association"}, {"BAPM", "baptism"}, {"BARM", "bar mitzvah"},
    {"BLES", "blessing"}, {"CAST", "caste"}, {"CAUS", "cause"}, {"CENS", "census"},
    {"CHAN", "date of change"}, {"CHRA", "adult christening"}, {"CONF", "confirmation"},
    {"CREM", "cremation"}, {"DIV", "divorce"}, {"DIVF", "divorce filing"}, {"DSCR", "description"},
    {"EDUC", "education"}, {"EMAIL", "e-mail address"}, {"EMIG", "emigration"},
    {"ENGA", "engagement"}, {"EVEN", "event"}, {"FACT", "fact"}, {"FAMC", "family of parents"},
    {"FAMS", "own family"}, {"FCOM", "first communion"}, {"FORM", "form"}, {"FSID", "FamilySearch number"},
    {"GRAD", "graduation"}, {"IDNO", "identity number"}, {"IMMI", "immigration"}, {"LANG", "language"},
    {"MAP", "map position"}, {"MARB", "marriage banns"}, {"MARC", "marriage contract"},
    {"MARL", "marriage licence"}, {"MARS", "marriage settlement"}, {"NATI", "nationality"},
    {"NATU", "naturalization"}, {"NCHI", "number of children"}, {"NICK", "nickname"},
    {"NMR", "number of marriages"}, {"NOTE", "note"}, {"NPFX", "name prefix"}, {"NSFX", "name suffix"},
    {"OBJE", "multimedia link"}, {"OCCU", "occupation"}, {"ORDN", "ordination"}, {"PEDI", "pedigree"},
    {"PHON", "phone number"}, {"PLAC", "place"}, {"PROB", "probate"}, {"PROP", "property"},
    {"QUAY", "quality of the evidence"}, {"REFN", "reference number"}, {"RELI", "religion"},
    {"REPO", "repository"}, {"RESI", "residence"}, {"RESN", "restriction"}, {"RETI", "retirement"},
    {"RFN", "record file number"}, {"RIN", "record number"}, {"SOUR", "source"}, {"SPFX", "surname prefix"},
    {"SSN", "social security number"}, {"STAT", "status"}, {"SUBM", "submitter"}, {"SUBN", "submission"},
    {"TIME", "time"}, {"TITL", "title"}, {"TYPE", "type"}, {"WILL", "will"}, {"WWW", "web address"},
    {"_FREL", "relation to the father"}, {"_MREL", "relation to the mother"}, {"_MILT", "military service"},
    {"_PHOTO", "photo"}, {"_LINK", "web link"}, {"_MARNM", "married name"}, {"_UID", "unique number"},
};

// The words of a tag, "" for one we have none for.
std::string_view wordsOf(std::string_view tag) {
  static const std::unordered_map<std::string_view, std::string_view> words = [] {
    std::unordered_map<std::string_view, std::string_view> m;
    for (const TagWord& t : kTagWords) m.emplace(t.tag, t.words);
    return m;
  }();
  const auto it = words.find(tag);
  return it == words.end() ? std::string_view() : it->second;
}

void appendTagWords(std::string& out, std::string_view tag) {
  const std::string_view w = wordsOf(tag);
  if (w.empty()) out.append("tag ").append(tag);
  else out.append(w).append(" (").append(tag).append(")");
}

std::string tagWords(std::string_view tag) {
  std::string out;
  appendTagWords(out, tag);
  return out;
}

// `s` in quotes, cut after 80 bytes (at a character's start) with "...".
void appendQuoted(std::string& out, std::string_view s) {
  constexpr std::size_t kShown = 80;
  std::size_t n = s.size();
  if (n > kShown) {
    n = kShown;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  }
  out += '"';
  out.append(s.data(), n);
  if (n < s.size()) out += "...";
  out += '"';
}

std::string quoted(std::string_view s) {
  std::string out;
  out.reserve(std::min<std::size_t>(s.size(), 80) + 5);
  appendQuoted(out, s);
  return out;
}

// Code page 437 bytes as UTF-8, added to `out`; printable ASCII is the same in both.
void appendUtf8(std::string& out, std::string_view cp437) {
  if (plainAscii(cp437)) out.append(cp437);
  else out.append(fromCp437(cp437));
}

void appendNumber(std::string& out, long n) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// `utf8` in code page 437: itself when it is all printable ASCII (most text
// is), else converted into `scratch`.
std::string_view cp437View(std::string_view utf8, std::string& scratch, bool& changed) {
  if (plainAscii(utf8)) return utf8;
  scratch = toCp437(utf8, changed);
  return scratch;
}

std::string plural(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

template <std::size_t N>
std::string utf8Of(const FixedString<N>& f) {
  return fromCp437(f.clip());
}

// Texts kept in blocks that never move, so that views of them hold as more
// are added: one allocation for many short texts, none wasted on each.
class TextBlocks {
 public:
  std::string_view keep(std::string_view text) {
    constexpr std::size_t kBlock = 16 * 1024;
    if (text.empty()) return {};
    char* at = nullptr;
    if (text.size() > kBlock / 4) {   // a long text has a block of its own
      blocks_.push_back(std::make_unique<char[]>(text.size()));
      at = blocks_.back().get();
    } else {
      if (room_ - used_ < text.size()) {
        blocks_.push_back(std::make_unique<char[]>(kBlock));
        current_ = blocks_.back().get();
        used_ = 0;
        room_ = kBlock;
      }
      at = current_ + used_;
      used_ += text.size();
    }
    std::memcpy(at, text.data(), text.size());
    return {at, text.size()};
  }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* current_ = nullptr;   // the block short texts go into
  std::size_t used_ = 0, room_ = 0;
};

// The entries of one individual or family in a list the importer keeps for
// all of them: they are added for one after the other, so that each one's
// lie together, and a small allocation of its own is saved for each.
struct Run {
  uint32_t first = 0, count = 0;
};

template <typename T>
void addTo(std::vector<T>& all, Run& run, T entry) {
  if (run.count == 0) run.first = static_cast<uint32_t>(all.size());
  all.push_back(entry);
  ++run.count;
}

template <typename T>
std::span<const T> entriesOf(const std::vector<T>& all, Run run) {
  return {all.data() + run.first, run.count};
}

// Entries grouped by a number from 0 to n - 1, each group in the order its
// entries were added, in two lists for all of them.
template <typename T>
class Groups {
 public:
  // `each(add)` calls add(group, entry) for every entry, the same way twice.
  template <typename Each>
  Groups(std::size_t n, const Each& each) : at_(n + 1) {
    each([&](std::size_t group, const T&) { ++at_[group + 1]; });
    for (std::size_t g = 0; g < n; ++g) at_[g + 1] += at_[g];
    entries_.resize(at_[n]);
    std::vector<std::size_t> next(at_.begin(), at_.end() - 1);
    each([&](std::size_t group, const T& entry) { entries_[next[group]++] = entry; });
  }
  std::span<const T> of(std::size_t group) const { return {entries_.data() + at_[group], at_[group + 1] - at_[group]}; }

 private:
  std::vector<std::size_t> at_;
  std::vector<T> entries_;
};

struct Person {
  int line = -1;                  // the INDI line
  int numberLine = -1;            // the line of its record number, if any
  int fileNumber = 0;             // that number, when it is one
  std::string_view who;           // "@I1@ William Clinton", for the report
  std::string_view plain;         // the name in plain words, for routine descriptions
  IndRecord* rec = nullptr;       // its place in the plan
  Run famc, fams;                 // in the importer's lists of (family, line)
  int sealFamily = -1, sealLine = 0;
  int parents = -1;               // the family kept as parents
  Run own;                        // own families, in order, in the importer's list
};

struct Family {
  int line = -1;
  std::string_view xref;          // its cross-reference, kept apart from the file's text
  int numberLine = -1;            // the line of its record number, if any
  int fileNumber = 0;             // that number, when it is one
  std::string_view who;
  MarRecord* rec = nullptr;       // its place in the plan
  int husband = -1, wife = -1;
  Run children;                   // in the importer's list of (person, line)
  std::vector<int> kept;          // children kept, in order
};

class Importer {
 public:
  // `individuals` and `families`: how many the file holds, for room.
  Importer(Tree& t, ImportPlan& plan, long individuals, long families) : t_(t), plan_(plan) {
    people_.reserve(static_cast<std::size_t>(individuals));
    families_.reserve(static_cast<std::size_t>(families));
  }

  // Takes in the record whose first line is `r`, open, as the file is
  // parsed: what it is and what it is called. A cross-reference that names
  // two records is told by run(), once the whole file is known to parse.
  void index(int r) {
    const Line& l = L(r);
    std::unordered_map<std::string_view, int>* map = nullptr;
    if (l.tag() == "HEAD") {
      head_ = r;
      return;
    }
    if (l.tag() == "TRLR") return;
    if (l.tag() == "INDI") {
      map = &personAt_;
      Person p;
      p.line = r;
      p.numberLine = rinLine(r);
      p.fileNumber = fileNumber(p.numberLine);
      notedPeople_ += t_.child(r, "NOTE") >= 0;
      people_.push_back(p);
    } else if (l.tag() == "FAM") {
      map = &familyAt_;
      Family f;
      f.line = r;
      f.numberLine = rinLine(r);
      f.fileNumber = fileNumber(f.numberLine);
      families_.push_back(f);
    } else if (l.tag() == "NOTE") {
      map = &noteAt_;
    } else if (l.tag() == "SUBM") {
      map = &submitterAt_;
      submitters_.push_back(r);
    } else {
      others_.push_back(r);
    }
    if (l.tag() == "NOTE" && l.xref().empty()) unnamedNotes_.push_back(r);
    if (map == nullptr || l.xref().empty()) return;
    const int value = map == &personAt_   ? static_cast<int>(people_.size()) - 1
                      : map == &familyAt_ ? static_cast<int>(families_.size()) - 1
                                          : r;
    if (!map->count(l.xref())) {
      const std::string_view xref = names_.keep(l.xref());
      map->emplace(xref, value);
      if (map == &familyAt_) families_.back().xref = xref;
    } else if (indexError_.empty()) {
      indexError_ = "line " + std::to_string(t_.number(r)) + ": the cross-reference " + std::string(l.xref()) +
                    " names two records";
    }
  }

  bool run(std::string& error) {
    plan_.losses.lineOrderFromHere();
    if (!indexError_.empty()) {
      error = indexError_;
      return false;
    }
    number();
    allot();
    for (std::size_t i = 0; i < people_.size(); ++i) readPerson(static_cast<int>(i));
    for (std::size_t f = 0; f < families_.size(); ++f) readFamily(static_cast<int>(f));
    linkPartners();
    linkParents();
    readSubmitter();
    others();
    assemble();
    return true;
  }

 private:
  Tree& t_;
  ImportPlan& plan_;
  std::vector<Person> people_;
  std::vector<Family> families_;
  std::vector<std::pair<int, int>> famcs_, famss_, children_;   // the runs of Person and Family
  std::vector<int> owns_;
  std::unordered_map<std::string_view, int> personAt_, familyAt_, noteAt_, submitterAt_;
  std::set<int> notesUsed_;
  std::vector<int> submitters_, others_;
  int head_ = -1;
  std::string indexError_;   // the first cross-reference that names two records
  TextBlocks names_;         // the records' cross-references, which the maps above are keyed by,
                             // and the names the report gives individuals and families
  std::vector<int> unnamedNotes_;   // note records without a cross-reference
  long notedPeople_ = 0;     // individuals with notes
  std::vector<int> rin_, mrin_;
  bool usedRins_ = false, usedMrins_ = false;   // numbered by the file's own numbers
  // Hashes and compares a string_view as well as a string, so that lookups
  // build no key.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, int, TextHash, std::equal_to<>> placeNumber_;
  std::vector<std::string> subjects_;   // the names a routine description may repeat
  // A tag seen, with its first eight bytes as a number: most tags are told
  // apart by that alone, without comparing their bytes.
  struct SeenTag {
    uint64_t head;
    std::string_view tag;
    bool operator==(const SeenTag& o) const {
      return head == o.head && tag.size() == o.tag.size() && (tag.size() <= 8 || tag == o.tag);
    }
  };
  static SeenTag seenTag(std::string_view tag) {
    uint64_t head = 0;
    std::memcpy(&head, tag.data(), std::min<std::size_t>(tag.size(), 8));
    return {head, tag};
  }
  std::vector<SeenTag> tagsSeen_;
  std::unordered_set<std::string_view> tagSet_;
  std::string lossText_, notKeptText_, fieldText_, fieldCp437_, noteText_, utf8Text_;   // scratch buffers, reused
  std::vector<std::string> noteSlots_;
  std::size_t noteLines_ = 0;   // of noteSlots_, in use

  const Line& L(int i) const { return t_.at(i); }

  void lose(LossKind kind, int line, std::string_view who, std::string_view what) {
    add(kind, t_.number(line), who, ": ", what);
  }
  void told(LossKind kind, int number, std::string_view text) { add(kind, number, text, {}, {}); }
  // Whether `tag` is new among the tags of the record read now (see
  // clearTags). A record has few distinct tags, looked through in a list;
  // past 32 of them, a hash set keeps a strange file from costing their square.
  bool firstOf(std::string_view tag) {
    if (tagsSeen_.size() < 32) {
      const SeenTag seen = seenTag(tag);
      if (std::find(tagsSeen_.begin(), tagsSeen_.end(), seen) != tagsSeen_.end()) return false;
      tagsSeen_.push_back(seen);
      if (tagsSeen_.size() == 32)
        for (const SeenTag& t : tagsSeen_) tagSet_.insert(t.tag);
      return true;
    }
    return tagSet_.insert(tag).second;
  }
  void clearTags() {
    tagsSeen_.clear();
    tagSet_.clear();
  }
  // "Line N, " and the texts, built in one piece.
  void add(LossKind kind, int number, std::string_view a, std::string_view b, std::string_view c) {
    std::string& s = startLoss(number);
    s.append(a).append(b).append(c);
    keepLoss(kind, number);
  }
  // A loss's text is built in one buffer ("Line N, " first) and kept at its
  // own size.
  std::string& startLoss(int number) {
    lossText_.assign("Line ");
    appendNumber(lossText_, number);
    lossText_.append(", ");
    return lossText_;
  }
  void keepLoss(LossKind kind, int number) { plan_.losses.add(kind, number, lossText_); }
  // Code page 437 text as UTF-8: itself when it is printable ASCII, else
  // converted into a scratch buffer (valid until the next call).
  std::string_view asUtf8(std::string_view cp437) {
    if (plainAscii(cp437)) return cp437;
    utf8Text_ = fromCp437(cp437);
    return utf8Text_;
  }
  // A line and all below it, not kept. `event` is the tag of the event the
  // line belongs to, for telling routine descriptions apart.
  void notKept(int line, std::string_view who, std::string_view event = {}) {
    const Line& l = L(line);
    const std::string_view v = fullText(t_, line, notKeptText_);
    int below = 0;
    for (int c = t_.firstChild(line); c >= 0; c = L(c).nextSibling)
      if (L(c).tag() != "CONC" && L(c).tag() != "CONT") below += 1 + t_.below(c);
    const LossKind kind = l.tag() == "SOUR"                                            ? LossKind::kSourceDropped
                          : l.tag() == "TYPE" && below == 0 && routine(event, v) ? LossKind::kRoutine
                                                                                  : LossKind::kLineDropped;
    std::string& s = startLoss(t_.number(line));
    s.append(who).append(": ");
    appendTagWords(s, l.tag());
    if (!v.empty()) {
      s += ' ';
      appendQuoted(s, v);
    }
    if (below > 0) {
      s.append(" with ");
      appendNumber(s, below);
      s.append(below == 1 ? " line below it" : " lines below it");
    }
    s.append(" is not kept");
    keepLoss(kind, t_.number(line));
  }

  // Letters and digits of `s` in lower case, any other run of characters
  // one blank: "Gustaf Smith, Sr." and "gustaf smith sr" are alike.
  static std::string plainWords(std::string_view s) {
    std::string out;
    bool blank = false;
    for (char ch : s) {
      const auto u = static_cast<unsigned char>(ch);
      const bool word = u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
      if (!word) {
        blank = !out.empty();
        continue;
      }
      if (blank) out += ' ';
      blank = false;
      out += static_cast<char>(u >= 'A' && u <= 'Z' ? u + 32 : u);
    }
    return out;
  }

  // Whether `text` only says which event it is and whose ("Birth of Anna
  // Hansdotter", "Marriage of Martin Smith and Elna Jefferson").
  bool routine(std::string_view event, std::string_view text) const {
    if (event.empty()) return false;
    const std::string word = plainWords(wordsOf(event));
    if (word.empty()) return false;
    const std::string plain = plainWords(text), lead = word + " of ";
    if (plain.compare(0, lead.size(), lead) != 0) return false;
    const std::string rest = plain.substr(lead.size());
    return std::find(subjects_.begin(), subjects_.end(), rest) != subjects_.end();
  }

  // Text for a record field: code page 437, cut to `n`, each change listed.
  template <std::size_t N>
  void text(FixedString<N>& field, std::string_view utf8, int line, std::string_view who, const char* what,
            LossKind cut = LossKind::kTextCut) {
    bool changed = false;
    std::string_view s = cp437View(utf8, fieldCp437_, changed);
    if (changed)
      lose(LossKind::kLettersReplaced, line, who,
           std::string("the ") + what + " " + quoted(utf8) + " has characters that code page 437 lacks; kept as " +
               quoted(fromCp437(s)));
    if (s.size() > N) {
      std::string& m = startLoss(t_.number(line));
      m.append(who).append(": the ").append(what).append(" ");
      appendQuoted(m, asUtf8(s));
      m.append(" is longer than ");
      appendNumber(m, static_cast<long>(N));
      m.append(" characters; kept as ");
      appendQuoted(m, asUtf8(s.substr(0, N)));
      keepLoss(cut, t_.number(line));
      s = s.substr(0, N);
    }
    field = s;
  }

  // Record numbers: the file's RIN lines when every record has a distinct
  // one that fits (our own export), else the order of the file.
  template <typename Rec>
  std::vector<int> numbers(std::vector<Rec>& recs, const char* what) {
    std::vector<int> out;
    std::set<int> seen;
    bool any = false, all = true;
    for (const Rec& r : recs) {
      any = any || r.numberLine >= 0;
      const int n = r.fileNumber;
      if (n < 1 || n > kMaxRecords || !seen.insert(n).second) all = false;
      out.push_back(n);
    }
    if (all) {
      usedRins_ = true;
      return out;
    }
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = static_cast<int>(k) + 1;
    if (any)
      told(LossKind::kFileNote, t_.number(recs.front().line),
                           std::string("the file's record numbers (RIN) of ") + what +
                               " are not all distinct numbers up to 32767; the records are numbered in file order");
    return out;
  }

  // The number on a record's number line (of the record open), 0 when
  // there is none or it is not a number of up to five digits.
  int fileNumber(int line) const {
    if (line < 0) return 0;
    const std::string v(L(line).value());
    if (!v.empty() && v.size() <= 5 && v.find_first_not_of("0123456789") == std::string::npos) return std::stoi(v);
    return 0;
  }

  // The line that carries a record's number: RIN, or the fact of type RIN
  // that Gramps makes of it. -1 when none.
  int rinLine(int record) const {
    for (int c = t_.firstChild(record); c >= 0; c = L(c).nextSibling) {
      if (L(c).tag() == "RIN") return c;
      if (L(c).tag() == "FACT") {
        const int type = t_.child(c, "TYPE");
        if (type >= 0 && L(type).value() == "RIN") return c;
      }
    }
    return -1;
  }
  void number() {
    usedRins_ = false;
    rin_ = numbers(people_, "individuals");
    const bool people = usedRins_;
    usedRins_ = false;
    mrin_ = numbers(families_, "families");
    usedMrins_ = usedRins_;
    usedRins_ = people;
  }

  int person(int line, std::string_view who) {
    const auto it = personAt_.find(L(line).value());
    if (it != personAt_.end()) return it->second;
    lose(LossKind::kLinkDropped, line, who, "the link " + tagWords(L(line).tag()) + " to " + quoted(L(line).value()) +
                        ", which is not an individual of the file, is left out");
    return -1;
  }
  int family(int line, std::string_view who) {
    const auto it = familyAt_.find(L(line).value());
    if (it != familyAt_.end()) return it->second;
    lose(LossKind::kLinkDropped, line, who, "the link " + tagWords(L(line).tag()) + " to " + quoted(L(line).value()) +
                        ", which is not a family of the file, is left out");
    return -1;
  }

  int place(int line, std::string_view who) {
    PlaRecord p;
    text(p.NAME, fullText(t_, line, fieldText_), line, who, "place", LossKind::kPlaceCut);
    if (p.NAME.blank()) return 0;
    const std::string_view key = p.NAME.view();
    const auto it = placeNumber_.find(key);
    if (it != placeNumber_.end()) return it->second;
    if (static_cast<long>(plan_.places.size()) >= kMaxRecords) {
      lose(LossKind::kPlaceCut, line, who, "the place " + quoted(fromCp437(p.NAME.clip())) + " is left out: the place file is full");
      return 0;
    }
    plan_.places.push_back(p);
    const int n = static_cast<int>(plan_.places.size());
    placeNumber_.emplace(std::string(key), n);
    return n;
  }

  void date(FixedString<11>& field, int line, std::string_view who) {
    const std::string_view value = fullText(t_, line, fieldText_);
    bool changed = false;
    const std::string_view cp = cp437View(value, fieldCp437_, changed);
    const StoredDate d = dateFromGedcom(cp);
    field = d.text;
    auto kept = [&] { return quoted(fromCp437(field.clip())); };
    if (!d.calendar.empty())
      lose(LossKind::kDateCut, line, who,
           "the calendar (" + d.calendar + ") of the date " + quoted(value) + " is not kept; kept as " + kept());
    else if (!d.whole)
      lose(LossKind::kDateCut, line, who, "the date " + quoted(value) + " does not fit in 11 characters; kept as " + kept());
    else if (changed)
      lose(LossKind::kLettersReplaced, line, who,
           "the date " + quoted(value) + " has characters that code page 437 lacks; kept as " + kept());
    for (int c = t_.firstChild(line); c >= 0; c = L(c).nextSibling)
      if (L(c).tag() != "CONC" && L(c).tag() != "CONT") notKept(c, who);
  }

  // BIRT, CHR, DEAT, BURI, MARR: a date and a place.
  void event(int line, std::string_view who, FixedString<11>& dateField, Short& placeField) {
    bool any = false;
    for (int c = t_.firstChild(line); c >= 0; c = L(c).nextSibling) {
      const Line& l = L(c);
      if (l.tag() == "DATE" && dateField.blank()) {
        date(dateField, c, who);
        any = true;
      } else if (l.tag() == "PLAC" && placeField == 0) {
        placeField = place(c, who);
        for (int d = t_.firstChild(c); d >= 0; d = L(d).nextSibling)
          if (L(d).tag() != "CONC" && L(d).tag() != "CONT") notKept(d, who);
        any = true;
      } else {
        notKept(c, who, L(line).tag());
      }
    }
    const std::string_view v = L(line).value();
    if (!v.empty() && v != "Y")
      lose(routine(L(line).tag(), v) ? LossKind::kRoutine : LossKind::kLineDropped, line, who,
           "the text " + quoted(v) + " of the " + tagWords(L(line).tag()) + " is not kept");
    else if (!any)
      lose(LossKind::kEventBare, line, who, "the " + tagWords(L(line).tag()) + " is recorded without a date or place, which is all KINLEDGER keeps of it");
  }

  // BAPL, ENDL, SLGC, SLGS: a date and a temple (SLGC a family too).
  void ordinance(int line, std::string_view who, FixedString<11>& dateField, FixedString<3>& temple,
                 Person* sealed) {
    for (int c = t_.firstChild(line); c >= 0; c = L(c).nextSibling) {
      const Line& l = L(c);
      if (l.tag() == "DATE" && dateField.blank()) {
        date(dateField, c, who);
      } else if (l.tag() == "TEMP" && temple.blank()) {
        templeCode(temple, c, who);
      } else if (l.tag() == "FAMC" && sealed != nullptr && sealed->sealFamily < 0) {
        sealed->sealFamily = family(c, who);
        sealed->sealLine = c;
      } else {
        notKept(c, who, L(line).tag());
      }
    }
  }

  // A temple code of up to three characters; a longer text (a temple's
  // name) is no code: the field stays blank and the text is listed.
  void templeCode(FixedString<3>& temple, int line, std::string_view who) {
    const std::string value = fullText(t_, line);
    bool changed = false;
    std::string code = toCp437(value, changed);
    while (!code.empty() && code.back() == ' ') code.pop_back();
    if (code.size() > 3) {
      lose(LossKind::kTempleText, line, who,
           "the temple " + quoted(value) + " is not a temple code of up to 3 characters; the temple is left blank");
      return;
    }
    text(temple, value, line, who, "temple code");
  }

  // The lines of a note, CONC joined and CONT kept, each cut into lines of 70.
  void noteText(int line, Person& p) {
    std::string_view all;
    const Line& l = L(line);
    if (!l.value().empty() && l.value().front() == '@' && l.value().back() == '@' && l.value().size() > 2 &&
        l.value()[1] != '@') {
      const auto it = noteAt_.find(l.value());
      if (it == noteAt_.end()) {
        lose(LossKind::kLinkDropped, line, p.who, "the note " + quoted(l.value()) + " is not in the file; the link is left out");
        return;
      }
      notesUsed_.insert(it->second);
      t_.openAside(it->second);
      all = fullText(t_, it->second, noteText_);
      for (int c = t_.firstChild(it->second); c >= 0; c = L(c).nextSibling)
        if (L(c).tag() != "CONC" && L(c).tag() != "CONT") notKept(c, std::string(p.who) + ", note " + std::string(l.value()));
    } else {
      all = fullText(t_, line, noteText_);
    }
    for (int c = t_.firstChild(line); c >= 0; c = L(c).nextSibling)
      if (L(c).tag() != "CONC" && L(c).tag() != "CONT") notKept(c, p.who);
    std::size_t at = 0;
    while (at <= all.size()) {
      std::size_t end = all.find('\n', at);
      if (end == std::string::npos) end = all.size();
      bool changed = false;
      std::string_view s = cp437View(all.substr(at, end - at), fieldCp437_, changed);
      if (changed)
        lose(LossKind::kLettersReplaced, line, p.who, "the note line " + quoted(all.substr(at, end - at)) +
                              " has characters that code page 437 lacks; kept as " + quoted(fromCp437(s)));
      while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
      // Lines of 70, broken at a blank where one is near; a view moves
      // along the text, so a long line costs its length once.
      std::string_view rest = s;
      do {
        std::size_t n = rest.size();
        if (n > kNoteWidth) {
          n = rest.rfind(' ', kNoteWidth);
          if (n == std::string_view::npos || n < kNoteWidth / 2) n = kNoteWidth;
        }
        const bool atBlank = n < rest.size() && rest[n] == ' ';
        std::string_view piece = rest.substr(0, n);
        while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
        addNoteLine(piece);
        rest.remove_prefix(n);
        while (atBlank && !rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      } while (!rest.empty());
      at = end + 1;
    }
    dropBlankNoteLines();
  }

  // The note lines of the individual read now, in slots kept from one
  // individual to the next so that their room is reused.
  void addNoteLine(std::string_view piece) {
    if (noteLines_ == noteSlots_.size()) noteSlots_.emplace_back();
    noteSlots_[noteLines_++].assign(piece);
  }
  void dropBlankNoteLines() {
    while (noteLines_ > 0 && noteSlots_[noteLines_ - 1].empty()) --noteLines_;
  }

  // The individual's note lines into the plan, chained from the record.
  void keepNotes(const Person& p, int rin) {
    int previous = 0;
    for (std::size_t k = 0; k < noteLines_; ++k) {
      if (static_cast<long>(plan_.notes.size()) >= kMaxRecords) {
        lose(LossKind::kNoteCut, p.line, p.who, "the notes from " + quoted(fromCp437(noteSlots_[k])) + " on are left out: the notes file is full");
        break;
      }
      HisRecord h;
      h.INDIV = rin;
      h.NOTE = noteSlots_[k];
      plan_.notes.push_back(h);
      const int n = static_cast<int>(plan_.notes.size());
      if (previous == 0) p.rec->HISTORY = n;
      else plan_.notes[static_cast<std::size_t>(previous - 1)].NEXTPTR = n;
      previous = n;
    }
  }

  void name(int line, Person& p) {
    const std::string v = fullText(t_, line);
    auto trim = [](std::string s) {
      const std::size_t from = s.find_first_not_of(' ');
      if (from == std::string::npos) return std::string();
      return s.substr(from, s.find_last_not_of(' ') + 1 - from);
    };
    std::string given, surname, suffix;
    const std::size_t a = v.find('/');
    if (a == std::string::npos) {
      given = v;
    } else {
      const std::size_t b = v.find('/', a + 1);
      given = v.substr(0, a);
      surname = v.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
      if (b != std::string::npos) suffix = trim(v.substr(b + 1));
    }
    given = trim(given);
    surname = trim(surname);
    for (int c = t_.firstChild(line); c >= 0; c = L(c).nextSibling) {
      const Line& l = L(c);
      if (l.tag() == "GIVN" && given.empty()) given = trim(unescape(l.value()));
      else if (l.tag() == "SURN" && surname.empty()) surname = trim(unescape(l.value()));
      else if (l.tag() != "GIVN" && l.tag() != "SURN" && l.tag() != "CONC" && l.tag() != "CONT") notKept(c, p.who);
    }
    // The record has no place for a suffix: it goes after the given names.
    if (!suffix.empty()) given += (given.empty() ? "" : " ") + suffix;
    bool changed = false;
    std::string g = toCp437(given, changed), s = toCp437(surname, changed);
    // "^" parts surname and given names in the record: a blank in a name.
    const bool caret = g.find('^') != std::string::npos || s.find('^') != std::string::npos;
    std::replace(g.begin(), g.end(), '^', ' ');
    std::replace(s.begin(), s.end(), '^', ' ');
    // 32 characters: the surname, "^", the given names. What does not fit
    // comes off the given names first, then the surname; the "^" stays.
    std::string cut;
    if (s.size() + 1 + g.size() > 32) {
      const std::string g0 = g, s0 = s;
      if (s.size() > 31) s = clipRightCopy(s.substr(0, 31));
      g = clipRightCopy(g.substr(0, 31 - s.size()));
      if (g != g0)
        cut = g.empty() ? "the given names " + quoted(fromCp437(g0)) + " left out"
                        : "the given names " + quoted(fromCp437(g0)) + " cut to " + quoted(fromCp437(g));
      if (s != s0)
        cut += (cut.empty() ? "" : " and ") + std::string("the surname ") + quoted(fromCp437(s0)) + " cut to " +
               quoted(fromCp437(s));
    }
    const std::string stored = s + "^" + g;
    const std::string shown = quoted(fromCp437(displayName(stored)));
    if (!suffix.empty())
      lose(LossKind::kNameChanged, line, p.who,
           "the suffix " + quoted(suffix) + " after the surname has no field of its own; it is kept after the "
           "given names, as " + shown);
    if (caret)
      lose(LossKind::kNameChanged, line, p.who,
           "the name " + quoted(v) + " holds \"^\", which parts surname and given names in the record; kept "
           "with a blank in its place, as " + shown);
    if (changed)
      lose(LossKind::kLettersReplaced, line, p.who,
           "the name " + quoted(v) + " has characters that code page 437 lacks; kept as " + shown);
    if (!cut.empty())
      lose(LossKind::kNameCut, line, p.who,
           "the name " + quoted(v) + " does not fit in the 32 characters of a name; kept as " + shown + ": " + cut);
    p.rec->NAME = stored;
    if (p.rec->NAME == DELETED_NAME) {   // that would make the record a free one
      p.rec->NAME = "?^@";
      lose(LossKind::kNameChanged, line, p.who, "the name " + quoted(v) + " is the mark of a deleted record; kept as \"@ ?\"");
    }
  }

  static std::string clipRightCopy(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  void readPerson(int i) {
    Person& p = people_[static_cast<std::size_t>(i)];
    t_.open(p.line);
    noteLines_ = 0;
    const Line& top = L(p.line);
    const int nameLine = t_.child(p.line, "NAME");
    std::string who = "individual " + std::string(top.xref().empty() ? "without a cross-reference" : top.xref());
    if (nameLine >= 0) {
      std::string n = fullText(t_, nameLine);
      n.erase(std::remove(n.begin(), n.end(), '/'), n.end());
      if (n.find_first_not_of(' ') != std::string::npos) who += " (" + n + ")";
      p.plain = names_.keep(plainWords(n));
    }
    p.who = names_.keep(who);
    subjects_.assign(1, std::string(p.plain));
    const int numberLine = p.numberLine;
    bool named = false, sexed = false;
    clearTags();
    for (int c = t_.firstChild(p.line); c >= 0; c = L(c).nextSibling) {
      const Line& l = L(c);
      const std::string_view tag = l.tag();
      const bool first = firstOf(tag);
      if (tag == "NAME") {
        if (named) {
          notKept(c, p.who);
        } else {
          name(c, p);
          named = true;
        }
      } else if (tag == "SEX" && !sexed) {
        sexed = true;
        if (l.value() == "M" || l.value() == "F") p.rec->SEX = std::string(l.value());
        else if (!l.value().empty() && l.value() != "U") notKept(c, p.who);
      } else if (tag == "BIRT" && first) {
        event(c, p.who, p.rec->BIRTHDATE, p.rec->BIRTHPLACE);
      } else if (tag == "CHR" && first) {
        event(c, p.who, p.rec->CHRDATE, p.rec->CHRPLACE);
      } else if (tag == "DEAT" && first) {
        event(c, p.who, p.rec->DEATHDATE, p.rec->DEATHPLACE);
      } else if (tag == "BURI" && first) {
        event(c, p.who, p.rec->BURDATE, p.rec->BURPLACE);
      } else if (tag == "BAPL" && first) {
        ordinance(c, p.who, p.rec->BAPDATE, p.rec->BAPTEMP, nullptr);
      } else if (tag == "ENDL" && first) {
        ordinance(c, p.who, p.rec->ENDDATE, p.rec->ENDTEMP, nullptr);
      } else if (tag == "SLGC" && first) {
        ordinance(c, p.who, p.rec->SEALDATE, p.rec->SEALTEMP, &p);
      } else if (tag == "FAMC" || tag == "FAMS") {
        const int f = family(c, p.who);
        if (f >= 0) addTo(tag == "FAMC" ? famcs_ : famss_, tag == "FAMC" ? p.famc : p.fams, std::pair(f, c));
        for (int d = t_.firstChild(c); d >= 0; d = L(d).nextSibling)
          if (L(d).tag() != "PEDI" || L(d).value() != "birth") notKept(d, p.who);   // birth: what we keep
      } else if (tag == "NOTE") {
        noteText(c, p);
      } else if (c == numberLine && (tag == "RIN" || usedRins_)) {
        // the record number: used for numbering, or told of once for the file
      } else {
        notKept(c, p.who);
      }
    }
    if (!named) p.rec->NAME = joinName("", "");
    if (noteLines_ > static_cast<std::size_t>(kNoteLines)) {
      std::string& m = startLoss(t_.number(p.line));
      m.append(p.who).append(": the notes have ");
      appendNumber(m, static_cast<long>(noteLines_));
      m.append(" lines; KINLEDGER keeps five, and these are left out: \"");
      for (std::size_t k = kNoteLines; k < noteLines_; ++k) {
        if (k > static_cast<std::size_t>(kNoteLines)) m.append(" / ");
        appendUtf8(m, noteSlots_[k]);
      }
      m += '"';
      keepLoss(LossKind::kNoteCut, t_.number(p.line));
      noteLines_ = kNoteLines;
      dropBlankNoteLines();
    }
    keepNotes(p, rin_[static_cast<std::size_t>(i)]);
  }

  void readFamily(int f) {
    Family& fam = families_[static_cast<std::size_t>(f)];
    t_.open(fam.line);
    const Line& top = L(fam.line);
    fam.who = names_.keep("family " + std::string(top.xref().empty() ? "without a cross-reference" : top.xref()));
    // The partners' names, which a routine description of its events repeats.
    std::string partner[2];
    for (int k = 0; k < 2; ++k)
      if (const int c = t_.child(fam.line, k == 0 ? "HUSB" : "WIFE"); c >= 0)
        if (const auto it = personAt_.find(L(c).value()); it != personAt_.end()) partner[k] = std::string(P(it->second).plain);
    subjects_.clear();
    for (const std::string& one : partner)
      if (!one.empty()) subjects_.push_back(one);
    if (!partner[0].empty() && !partner[1].empty()) {
      subjects_.push_back(partner[0] + " and " + partner[1]);
      subjects_.push_back(partner[1] + " and " + partner[0]);
    }
    const int numberLine = fam.numberLine;
    clearTags();
    for (int c = t_.firstChild(fam.line); c >= 0; c = L(c).nextSibling) {
      const Line& l = L(c);
      const bool first = firstOf(l.tag());
      if (l.tag() == "HUSB" && first) {
        fam.husband = person(c, fam.who);
      } else if (l.tag() == "WIFE" && first) {
        fam.wife = person(c, fam.who);
      } else if (l.tag() == "CHIL") {
        const int child = person(c, fam.who);
        if (child >= 0) addTo(children_, fam.children, std::pair(child, c));
      } else if (l.tag() == "MARR" && first) {
        event(c, fam.who, fam.rec->MARDATE, fam.rec->MARPLACE);
        continue;
      } else if (l.tag() == "SLGS" && first) {
        ordinance(c, fam.who, fam.rec->SEALDATE, fam.rec->SEALPLACE, nullptr);
        continue;
      } else if (c == numberLine && (l.tag() == "RIN" || usedMrins_)) {
        continue;
      } else {
        notKept(c, fam.who);
        continue;
      }
      for (int d = t_.firstChild(c); d >= 0; d = L(d).nextSibling) notKept(d, fam.who);
    }
    if (fam.husband >= 0 && fam.husband == fam.wife) {
      lose(LossKind::kLinkDropped, fam.line, fam.who, "the same individual is named as husband and wife; kept as husband only");
      fam.wife = -1;
    }
  }

  Person& P(int i) { return people_[static_cast<std::size_t>(i)]; }
  Family& F(int f) { return families_[static_cast<std::size_t>(f)]; }

  // Own marriages: the individual's FAMS order, then the families naming
  // him that he does not list; at most eight.
  void linkPartners() {
    for (std::size_t i = 0; i < people_.size(); ++i) {
      Person& p = people_[i];
      const int me = static_cast<int>(i);
      for (auto [f, line] : entriesOf(famss_, p.fams)) {
        Family& fam = F(f);
        if (fam.husband == me || fam.wife == me) continue;
        // The family does not name him: take him in where his place is free.
        const bool male = p.rec->SEX == "M", female = p.rec->SEX == "F";
        if (fam.husband < 0 && !female) {
          fam.husband = me;
        } else if (fam.wife < 0 && !male) {
          fam.wife = me;
        } else {
          lose(LossKind::kLinkDropped, line, p.who, "the own family " + std::string(fam.xref) +
                                " names another husband and wife; the link is left out");
        }
      }
    }
    const Groups<int> naming(people_.size(), [&](const auto& add) {
      for (std::size_t f = 0; f < families_.size(); ++f) {
        const Family& fam = F(static_cast<int>(f));
        if (fam.husband >= 0) add(static_cast<std::size_t>(fam.husband), static_cast<int>(f));
        if (fam.wife >= 0) add(static_cast<std::size_t>(fam.wife), static_cast<int>(f));
      }
    });
    std::vector<int> order;   // one individual's at a time, its room reused
    for (std::size_t i = 0; i < people_.size(); ++i) {
      Person& p = people_[i];
      const int me = static_cast<int>(i);
      order.clear();
      for (auto [f, line] : entriesOf(famss_, p.fams))
        if ((F(f).husband == me || F(f).wife == me) && std::find(order.begin(), order.end(), f) == order.end())
          order.push_back(f);
      for (int f : naming.of(i))
        if (std::find(order.begin(), order.end(), f) == order.end()) order.push_back(f);
      for (std::size_t k = 0; k < order.size(); ++k) {
        Family& fam = F(order[k]);
        if (k < 8) {
          addTo(owns_, p.own, order[k]);
          continue;
        }
        lose(LossKind::kLinkDropped, fam.line, fam.who, std::string(p.who) + " has more than eight marriages; he or she is left out of this one");
        if (fam.husband == me) fam.husband = -1;
        if (fam.wife == me) fam.wife = -1;
      }
    }
  }

  // Parents: the first family the individual names with FAMC, else the
  // first that lists him as a child; children in the family's order; at most
  // twenty.
  void linkParents() {
    const Groups<std::pair<int, int>> listedIn(people_.size(), [&](const auto& add) {
      for (std::size_t f = 0; f < families_.size(); ++f)
        for (auto [c, line] : entriesOf(children_, F(static_cast<int>(f)).children))
          add(static_cast<std::size_t>(c), std::pair(static_cast<int>(f), line));
    });
    std::vector<std::pair<int, int>> candidates;   // one individual's at a time, their room reused
    std::vector<int> toldBy(families_.size(), -1);   // per family, the individual last told of it
    for (std::size_t i = 0; i < people_.size(); ++i) {
      Person& p = people_[i];
      const int me = static_cast<int>(i);
      const auto famc = entriesOf(famcs_, p.famc), listed = listedIn.of(i);
      candidates.assign(famc.begin(), famc.end());
      candidates.insert(candidates.end(), listed.begin(), listed.end());
      for (auto [f, line] : candidates) {
        int& told = toldBy[static_cast<std::size_t>(f)];
        if (f == p.parents || told == me) continue;
        if (F(f).husband == me || F(f).wife == me) {
          lose(LossKind::kLinkDropped, line, p.who, "is given as a child of " + std::string(F(f).xref) +
                                ", where he or she is a partner; the link is left out");
        } else if (p.parents < 0) {
          p.parents = f;
          continue;
        } else {
          lose(LossKind::kLinkDropped, line, p.who, "is also given as a child of " + std::string(F(f).xref) +
                                "; KINLEDGER keeps one family of parents, " +
                                std::string(F(p.parents).xref));
        }
        told = me;
      }
      if (p.sealFamily >= 0 && p.sealFamily != p.parents)
        lose(LossKind::kLinkDropped, p.sealLine, p.who, "the sealing to parents names family " + std::string(F(p.sealFamily).xref) +
                                    ", which is not the family of parents kept; the link is left out");
    }
    for (std::size_t f = 0; f < families_.size(); ++f) {
      Family& fam = F(static_cast<int>(f));
      for (auto [c, line] : entriesOf(children_, fam.children))
        if (P(c).parents == static_cast<int>(f) &&
            std::find(fam.kept.begin(), fam.kept.end(), c) == fam.kept.end())
          fam.kept.push_back(c);
    }
    for (std::size_t i = 0; i < people_.size(); ++i) {
      Person& p = people_[i];
      if (p.parents < 0) continue;
      Family& fam = F(p.parents);
      if (std::find(fam.kept.begin(), fam.kept.end(), static_cast<int>(i)) == fam.kept.end())
        fam.kept.push_back(static_cast<int>(i));
    }
    for (Family& fam : families_) {
      for (std::size_t k = 20; k < fam.kept.size(); ++k) {
        Person& child = P(fam.kept[k]);
        lose(LossKind::kLinkDropped, fam.line, fam.who, std::string(child.who) + " is a child beyond the twentieth; the link is left out");
        child.parents = -1;
      }
      if (fam.kept.size() > 20) fam.kept.resize(20);
    }
  }

  void readSubmitter() {
    int chosen = -1;
    if (head_ >= 0) {
      t_.open(head_);
      const int s = t_.child(head_, "SUBM");
      if (s >= 0) {
        const auto it = submitterAt_.find(L(s).value());
        if (it != submitterAt_.end()) chosen = it->second;
      }
    }
    if (chosen < 0 && !submitters_.empty()) chosen = submitters_.front();
    for (int s : submitters_) {
      if (s == chosen) continue;
      t_.open(s);
      lose(LossKind::kRecordDropped, s, "the file", "the submitter record " + std::string(L(s).xref()) + " is not kept");
    }
    if (chosen < 0) return;
    plan_.hasUser = true;
    t_.open(chosen);
    UsrRecord& u = plan_.user;
    const std::string who = "submitter " + std::string(L(chosen).xref());
    std::set<std::string_view> seen;
    for (int c = t_.firstChild(chosen); c >= 0; c = L(c).nextSibling) {
      const Line& l = L(c);
      const bool first = seen.insert(l.tag()).second;
      if (l.tag() == "NAME" && first) {
        text(u.UNAME, fullText(t_, c), c, who, "name");
      } else if (l.tag() == "ADDR" && first) {
        const std::string a = fullText(t_, c);
        const std::size_t nl = a.find('\n');
        text(u.UADD1, a.substr(0, nl), c, who, "address line");
        if (nl != std::string::npos) {
          const std::size_t nl2 = a.find('\n', nl + 1);
          text(u.UADD2, a.substr(nl + 1, nl2 == std::string::npos ? std::string::npos : nl2 - nl - 1), c, who,
               "address line");
          if (nl2 != std::string::npos)
            lose(LossKind::kTextCut, c, who, "the address lines after the second, " + quoted(a.substr(nl2 + 1)) + ", are not kept");
        }
        for (int d = t_.firstChild(c); d >= 0; d = L(d).nextSibling)
          if (L(d).tag() != "CONC" && L(d).tag() != "CONT") notKept(d, who);
        continue;
      } else if (l.tag() == "PHON" && first) {
        text(u.PHONE, fullText(t_, c), c, who, "phone number");
      } else if (l.tag() == "_STAKE" && first) {
        text(u.USTAKE, fullText(t_, c), c, who, "stake name");
      } else if (l.tag() == "_STAKENO" && first) {
        text(u.STAKENO, fullText(t_, c), c, who, "stake number");
      } else if (l.tag() == "_RTITLE" && first) {
        text(u.RTITLE, fullText(t_, c), c, who, "report title");
      } else if (l.tag() == "NOTE") {
        submitterNote(c, who);
        continue;
      } else {
        notKept(c, who);
        continue;
      }
      for (int d = t_.firstChild(c); d >= 0; d = L(d).nextSibling)
        if (L(d).tag() != "CONC" && L(d).tag() != "CONT") notKept(d, who);
    }
  }

  // The submitter's note: the labelled lines of our own export fill the
  // stake and the report title; any other line is not kept.
  void submitterNote(int line, std::string_view who) {
    UsrRecord& u = plan_.user;
    const std::string all = fullText(t_, line);
    std::string rest;
    std::size_t at = 0;
    while (at <= all.size()) {
      std::size_t end = all.find('\n', at);
      if (end == std::string::npos) end = all.size();
      const std::string_view l = std::string_view(all).substr(at, end - at);
      auto labelled = [&](std::string_view label) { return l.substr(0, label.size()) == label; };
      if (labelled(kStakeLabel) && u.USTAKE.blank())
        text(u.USTAKE, std::string(l.substr(kStakeLabel.size())), line, who, "stake name");
      else if (labelled(kStakeNumberLabel) && u.STAKENO.blank())
        text(u.STAKENO, std::string(l.substr(kStakeNumberLabel.size())), line, who, "stake number");
      else if (labelled(kReportTitleLabel) && u.RTITLE.blank())
        text(u.RTITLE, std::string(l.substr(kReportTitleLabel.size())), line, who, "report title");
      else if (!l.empty())
        rest += (rest.empty() ? "" : "\n") + std::string(l);
      at = end + 1;
    }
    if (!rest.empty()) lose(LossKind::kLineDropped, line, who, "the note " + quoted(rest) + " is not kept");
    for (int d = t_.firstChild(line); d >= 0; d = L(d).nextSibling)
      if (L(d).tag() != "CONC" && L(d).tag() != "CONT") notKept(d, who);
  }

  // Records of kinds we do not keep, and notes no kept link names.
  void others() {
    if (head_ >= 0) {   // the header describes the file; only its note is content
      t_.open(head_);
      for (int c = t_.firstChild(head_); c >= 0; c = L(c).nextSibling)
        if (L(c).tag() == "NOTE") notKept(c, "the header");
    }
    for (int r : others_) {
      t_.open(r);
      const Line& l = L(r);
      std::string what = tagWords(l.tag()) + " record";
      if (!l.xref().empty()) what += " " + std::string(l.xref());
      const int title = t_.child(r, l.tag() == "OBJE" ? "FILE" : l.tag() == "REPO" ? "NAME" : "TITL");
      if (title >= 0) what += " " + quoted(fullText(t_, title));
      told(l.tag() == "SOUR" ? LossKind::kSourceDropped : LossKind::kRecordDropped, t_.number(r),
           "the " + what + " is not kept");
    }
    for (const auto& [xref, r] : noteAt_) {
      if (notesUsed_.count(r)) continue;
      t_.open(r);
      told(LossKind::kRecordDropped, t_.number(r), "the note record " + std::string(xref) + " " +
                                            quoted(fullText(t_, r)) + " is not linked to an individual; not kept");
    }
    for (int r : unnamedNotes_) {
      t_.open(r);
      told(LossKind::kRecordDropped, t_.number(r), "the note record " + quoted(fullText(t_, r)) + " is not kept");
    }
  }

  // The plan's records, numbered, gaps free; each individual and family is
  // read straight into its own, so that no record is held twice.
  void allot() {
    const int inds = people_.empty() ? 0 : *std::max_element(rin_.begin(), rin_.end());
    const int mars = families_.empty() ? 0 : *std::max_element(mrin_.begin(), mrin_.end());
    IndRecord free;
    free.NAME = DELETED_NAME;
    plan_.individuals.assign(static_cast<std::size_t>(inds), free);
    plan_.marriages.assign(static_cast<std::size_t>(mars), MarRecord{});
    for (std::size_t i = 0; i < people_.size(); ++i) {
      people_[i].rec = &plan_.individuals[static_cast<std::size_t>(rin_[i] - 1)];
      *people_[i].rec = IndRecord();
    }
    for (std::size_t f = 0; f < families_.size(); ++f)
      families_[f].rec = &plan_.marriages[static_cast<std::size_t>(mrin_[f] - 1)];
    // Room for the note lines once: at most five an individual with notes.
    plan_.notes.reserve(static_cast<std::size_t>(std::min(notedPeople_ * kNoteLines, kMaxRecords)));
  }

  void assemble() {
    auto mrinOf = [&](int f) { return f < 0 ? 0 : mrin_[static_cast<std::size_t>(f)]; };
    auto rinOf = [&](int i) { return i < 0 ? 0 : rin_[static_cast<std::size_t>(i)]; };
    for (std::size_t i = 0; i < people_.size(); ++i) {
      Person& p = people_[i];
      IndRecord& r = *p.rec;
      r.PAR_MRIN = mrinOf(p.parents);
      const auto own = entriesOf(owns_, p.own);
      for (std::size_t k = 0; k < own.size(); ++k) r.MRIN[static_cast<int>(k) + 1] = mrinOf(own[k]);
    }
    for (std::size_t f = 0; f < families_.size(); ++f) {
      Family& fam = families_[f];
      MarRecord& m = *fam.rec;
      m.HUSBAND = rinOf(fam.husband);
      m.WIFE = rinOf(fam.wife);
      for (std::size_t k = 0; k < fam.kept.size(); ++k) m.CHILD[static_cast<int>(k) + 1] = rinOf(fam.kept[k]);
      if (m.HUSBAND == 0 && m.WIFE == 0 && fam.kept.empty() && m.MARPLACE == 0 && m.MARDATE.blank() &&
          m.SEALDATE.blank() && m.SEALPLACE.blank())
        lose(LossKind::kFamilyDropped, fam.line, fam.who,
             "no husband, wife or child is left in it, nor a date or place; a family without members is not kept");
    }
    plan_.counts.individuals = static_cast<long>(people_.size());
    plan_.counts.families = static_cast<long>(families_.size());
    plan_.counts.places = static_cast<long>(plan_.places.size());
    plan_.counts.noteLines = static_cast<long>(plan_.notes.size());
  }
};

// The records added one by one, then let go: the data files keep them.
template <typename R>
bool addAll(StoreFile& file, R& buffer, std::vector<R>& records, Progress* progress, const char* what) {
  long n = 0;
  const long total = static_cast<long>(records.size());
  for (const R& r : records) {
    buffer = r;
    if (!file.add() || file.pointer() != ++n) return false;
    if (progress != nullptr) progress->step(n, total, what);
  }
  std::vector<R>().swap(records);
  return true;
}

// The individuals and families of a decoded file, counted from its level-0
// lines without building anything.
void countRecords(std::string_view text, long& individuals, long& families) {
  individuals = families = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = lineEnd(text, at);
    std::string_view l = text.substr(at, end - at);
    at = end + 1;
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    std::size_t k = 0;
    while (k < l.size() && l[k] == '0') ++k;
    if (k == 0 || k > 2 || k >= l.size() || (l[k] != ' ' && l[k] != '\t')) continue;
    l.remove_prefix(k);
    while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    if (!l.empty() && l.front() == '@') {
      const std::size_t close = l.find('@', 1);
      if (close == std::string_view::npos) continue;
      l.remove_prefix(close + 1);
      while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
    }
    const std::string_view tag = l.substr(0, l.find_first_of(" \t"));
    if (tag == "INDI") ++individuals;
    else if (tag == "FAM") ++families;
  }
}

}  // namespace

bool readGedcom(std::string bytes, ImportPlan& plan, std::string& error) {
  plan = ImportPlan{};
  std::string text;
  std::vector<LineNote> dropped;
  if (!decodeFile(std::move(bytes), text, error, dropped)) return false;
  long individuals = 0, families = 0;
  countRecords(text, individuals, families);
  if (individuals > kMaxRecords || families > kMaxRecords) {
    error = "the file holds " + plural(individuals, "individual", "individuals") + " and " +
            plural(families, "family", "families") +
            "; KINLEDGER's files hold at most 32767 of each. Nothing was written.";
    return false;
  }
  Tree tree;
  Importer importer(tree, plan, individuals, families);
  if (!parseTree(std::move(text), tree, error, [&](int record) { importer.index(record); })) return false;
  // What the records need of the text is read back as they are opened: the
  // text makes room for what is built of them.
  if (!tree.spill(error)) return false;
  for (const LineNote& d : dropped)
    plan.losses.add(LossKind::kLettersReplaced, d.line, "Line " + std::to_string(d.line) + ", " + d.text);
  try {
    if (!importer.run(error)) return false;
  } catch (const std::runtime_error& e) {
    error = e.what();
    return false;
  }
  error = plan.losses.error();
  return error.empty();
}

bool writePlan(Database& db, ImportPlan& plan, Progress* progress) {
  if (!addAll(db.INDIVID, db.IND, plan.individuals, progress, "individuals")) return false;
  if (!addAll(db.MARRIAGE, db.MAR, plan.marriages, progress, "marriages")) return false;
  if (!addAll(db.PLACE, db.PLA, plan.places, progress, "places")) return false;
  if (!addAll(db.HISTORY, db.HIS, plan.notes, progress, "note lines")) return false;
  if (plan.hasUser) {
    db.USR = plan.user;
    if (!db.USERID.add()) return false;
  }
  if (progress != nullptr) progress->finish();
  return true;
}

}  // namespace kl::gedcom
