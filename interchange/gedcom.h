// GEDCOM 5.5.1 export and import of the family database.
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/base/records.h"
#include "foundation/data/database.h"
#include "foundation/host/host.h"
#include "interchange/progress.h"

namespace kl::gedcom {

struct Counts {
  long individuals = 0;
  long families = 0;
  long places = 0;
  long noteLines = 0;
};

// Which of the people presumed living go out, and how: all as stored, as
// "Living" with no dates, places or notes, or not at all.
enum class LivingPeople { kAll, kPrivate, kOmit };
struct ExportOptions {
  LivingPeople living = LivingPeople::kAll;
  int currentYear = 0;   // what "living" is reckoned from
};

// The database (its data files open) as a GEDCOM 5.5.1 file, lineage-linked,
// UTF-8: every live individual, every marriage that is not empty, the
// submitter, the living kept private as `options` asks. `today` goes into
// the header. Reads only.
std::string writeGedcom(Database& db, const Date& today, Counts& counts, Progress* progress = nullptr,
                        const ExportOptions& options = {});

// What kind of thing an import could not keep, for the report's summary.
// The order is the report's.
enum class LossKind {
  kNameCut,         // a name longer than its field
  kNameChanged,     // a name stored otherwise than written (a suffix moved)
  kPlaceCut,        // a place name longer than its field
  kDateCut,         // a date that does not fit, or whose calendar is not kept
  kTextCut,         // another field cut (the submitter's)
  kLettersReplaced, // characters code page 437 lacks
  kTempleText,      // a temple given as text, not as a code
  kNoteCut,         // note lines beyond the fifth
  kEventBare,       // an event with neither date nor place
  kSourceDropped,   // sources and citations
  kLinkDropped,     // links to nothing, or beyond what the records hold
  kFamilyDropped,   // a family left with nobody in it
  kRecordDropped,   // records of kinds we do not keep
  kLineDropped,     // other lines not kept
  kFileNote,        // about the file as a whole (its numbering, its bytes)
  kRoutine,         // a description that only repeats the event and the name
};
inline constexpr int kLossKinds = static_cast<int>(LossKind::kRoutine) + 1;

struct Loss {
  LossKind kind;
  int line;                 // in the file, from 1
  std::string_view text;    // "Line 12, individual @I1@ (Ann Smith): ...", in the buffer it was read into
};

// What an import could not keep, in the order found. Together the texts are
// about as large as the file, so they go to scratch files as they come (one
// a kind, so that the report reads back one kind at a time, and its texts a
// stretch at a time) rather than stay in memory beside the file's records;
// only the counts by kind are kept at hand, for the summary. A scratch file
// that cannot be made, written or read is told by error().
class LossLog {
 public:
  void add(LossKind kind, int line, std::string_view text);
  // The losses added from now on are listed in the order of their lines
  // (those of one line as they came), after those added before.
  void lineOrderFromHere() { lineOrderFrom_ = size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  long count(LossKind kind) const { return counts_[static_cast<std::size_t>(kind)]; }
  const std::string& error() const { return error_; }   // "" when fine
  // Every loss in its order, the texts read back into `texts`. False with
  // error() set when they cannot be read.
  bool read(std::vector<Loss>& losses, std::string& texts) const;
  // Hands the losses of `kind` to `each` in their order, each text valid
  // until the next. False with error() set when they cannot be read, or as
  // soon as `each` returns false.
  bool forEach(LossKind kind, const std::function<bool(const Loss&)>& each) const;

 private:
  struct CloseFile {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // The scratch files of a kind: what each loss is (its line, its place
  // among all the losses, its text's length), and the texts one after the
  // other.
  struct Files {
    std::unique_ptr<std::FILE, CloseFile> index, texts;
  };
  // A loss read back: its text at `at` in its kind's texts.
  struct Entry {
    int line;
    uint32_t sequence;
    uint64_t at, length;
  };
  bool entries(LossKind kind, std::vector<Entry>& out) const;
  // `entry`'s text, read from the texts of its kind into `window` when it
  // does not lie in what the window holds (from `windowAt` on).
  bool text(LossKind kind, const Entry& entry, std::string& window, uint64_t& windowAt,
            std::string_view& text) const;
  // Hands each entry of `kind` with its text to `each`, in their order;
  // false as forEach.
  bool forEachEntry(LossKind kind, const std::function<bool(const Entry&, std::string_view)>& each) const;
  bool fail(const std::string& why) const;

  std::array<Files, kLossKinds> files_;
  std::size_t size_ = 0, lineOrderFrom_ = 0;
  std::array<long, kLossKinds> counts_{};
  mutable std::string error_;   // a failed read back sets it too
};

// Everything an import will write, record by record and numbered, with what
// did not fit.
struct ImportPlan {
  std::vector<IndRecord> individuals;   // record n at index n-1; gaps deleted
  std::vector<MarRecord> marriages;     // gaps blank
  std::vector<PlaRecord> places;
  std::vector<HisRecord> notes;
  bool hasUser = false;
  UsrRecord user;
  LossLog losses;
  Counts counts;
};

// The labels of the submitter's note lines that hold what GEDCOM has no
// tag for.
inline constexpr std::string_view kStakeLabel = "Stake: ";
inline constexpr std::string_view kStakeNumberLabel = "Stake number: ";
inline constexpr std::string_view kReportTitleLabel = "Report title: ";

// The most records a file can address.
inline constexpr long kMaxRecords = 32767;

// Reads a GEDCOM file (its bytes as they are on disk, taken over) into a
// plan. False with `error` naming the line for a damaged or foreign file, or
// one with more individuals or families than the files can hold (counted
// before any record is built); false with `error` saying why, too, when a
// scratch file for the text or the losses cannot be made, written or read.
bool readGedcom(std::string bytes, ImportPlan& plan, std::string& error);

// The report of an import of `file`: a summary by kind, then the losses
// grouped by kind in the file's order, routine descriptions last and
// counted apart. Handed to `out` in pieces; false (with the log's error)
// when the losses cannot be read back, or as soon as `out` returns false.
bool writeLossReport(const ImportPlan& plan, std::string_view file, const std::function<bool(std::string_view)>& out);
// The same report whole; what could be read of it when the losses cannot.
std::string lossReport(const ImportPlan& plan, std::string_view file);
// The summary alone, one line a kind ("    26 place names cut"), routine
// descriptions left out; empty when nothing was lost.
std::string lossSummary(const ImportPlan& plan);
// "3 routine event descriptions, which only repeat the event and the name".
std::string routineDescriptions(long n);
// How many losses are not routine descriptions.
long realLosses(const ImportPlan& plan);

// Adds the plan's records to the empty data files of `db` in the open unit
// of work (no commit), letting each kind go once the data file holds it.
// False with the store's error set when a write fails.
bool writePlan(Database& db, ImportPlan& plan, Progress* progress = nullptr);

}  // namespace kl::gedcom
