// The import's report of what it could not keep: a summary by kind, then
// the lines grouped by kind in the file's order.
#include "foundation/host/atomic_file.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "interchange/gedcom.h"

namespace kl::gedcom {

namespace {

// The wording of one kind of loss. words() takes `one` for a count of exactly 1 and `many` for the
// rest.
struct KindWords {
  const char* one;
  const char* many;
};
// In the order of LossKind.
constexpr KindWords kKindWords[kLossKinds] = {
    {"name cut", "names cut"},
    {"name stored otherwise than written", "names stored otherwise than written"},
    {"place name cut", "place names cut"},
    {"date cut or without its calendar", "dates cut or without their calendar"},
    {"other text cut", "other texts cut"},
    {"text with letters replaced", "texts with letters replaced"},
    {"temple given as text", "temples given as text"},
    {"note cut", "notes cut"},
    {"event without a date or place", "events without a date or place"},
    {"source or citation dropped", "sources and citations dropped"},
    {"link left out", "links left out"},
    {"family left out", "families left out"},
    {"other record not kept", "other records not kept"},
    {"other line not kept", "other lines not kept"},
    {"note on the file as a whole", "notes on the file as a whole"},
    {"routine event description", "routine event descriptions"},
};

// `kind` indexes the table unchecked, so it must lie in 0 to kLossKinds - 1. The callers count
// through that range or cast a LossKind.
const char* words(int kind, long n) { return n == 1 ? kKindWords[kind].one : kKindWords[kind].many; }

}  // namespace

// A loss in its kind's index file.
struct LossHeader {
  // Written and read back as raw bytes by this class alone. The text itself goes to the kind's
  // second file, and its position there is not stored: entries() works it out from the lengths.
  int32_t line;
  // The running number over all kinds, from 0. read() needs it to put the losses of separate files
  // back in one order.
  uint32_t sequence;
  uint64_t length;
};

// Keeps the first error only, since later ones tend to follow from it. The result is false so that
// a caller can report and return in one statement. A non-zero errno is added as words, which is
// why callers clear it before the calls they check.
bool LossLog::fail(const std::string& why) const {
  if (error_.empty()) error_ = why + (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string());
  return false;
}

// The counts go up before the error check, so the summary still has the right numbers when the
// scratch files cannot be written. After an error nothing more is stored, and entries() refuses to
// read.
void LossLog::add(LossKind kind, int line, std::string_view text) {
  Files& f = files_[static_cast<std::size_t>(kind)];
  const LossHeader h{line, static_cast<uint32_t>(size_), text.size()};
  ++size_;
  ++counts_[static_cast<std::size_t>(kind)];
  if (!error_.empty()) return;
  errno = 0;
  // The two files are made at the first loss of a kind. A null index therefore means that the kind
  // has none, and entries() relies on that.
  if (!f.index) {
    f.index.reset(openScratchFile());
    f.texts.reset(openScratchFile());
    if (!f.index || !f.texts) {
      fail("cannot make a scratch file for the report");
      return;
    }
  }
  // Header and text must both go in, or the positions summed from the lengths would be wrong for
  // every later text. An empty text skips its write, because fwrite of size 0 returns 0 and would
  // look like a failure.
  if (std::fwrite(&h, sizeof h, 1, f.index.get()) != 1 ||
      (!text.empty() && std::fwrite(text.data(), text.size(), 1, f.texts.get()) != 1))
    fail("cannot write the scratch file of the report");
}

// Fills `out` with the losses of one kind in report order, each with the place of its text but not
// the text itself. Any earlier error makes this fail, with `out` empty.
bool LossLog::entries(LossKind kind, std::vector<Entry>& out) const {
  out.clear();
  if (!error_.empty()) return false;
  const Files& f = files_[static_cast<std::size_t>(kind)];
  if (!f.index) return true;
  errno = 0;
  // The texts are flushed too, because text() reads them through the descriptor and would miss
  // what is still in the stream's buffer. The index needs the flush and the seek to turn from
  // writing to reading.
  if (std::fflush(f.texts.get()) != 0 || std::fflush(f.index.get()) != 0 || std::fseek(f.index.get(), 0, SEEK_SET) != 0)
    return fail("cannot read back the scratch file of the report");
  out.reserve(static_cast<std::size_t>(counts_[static_cast<std::size_t>(kind)]));
  uint64_t at = 0;
  // The texts lie end to end, so each starts where the lengths before it add up to: lengths 5, 0
  // and 7 give the positions 0, 5 and 5.
  for (LossHeader h; std::fread(&h, sizeof h, 1, f.index.get()) == 1; at += h.length)
    out.push_back({h.line, h.sequence, at, h.length});
  // The loop ends alike at the end of the file and on an error, so the stream's error flag and the
  // number of entries decide whether the list is complete.
  const bool whole = !std::ferror(f.index.get()) && out.size() == static_cast<std::size_t>(count(kind));
  std::fseek(f.index.get(), 0, SEEK_END);   // for more losses after
  if (!whole) return fail("cannot read back the scratch file of the report");
  // Those added before lineOrderFromHere() in their order, then the rest
  // by line, those of one line in their order. The file holds them in the
  // order added: a stable sort by line keeps that, and costs little on
  // losses mostly found in line order.
  const auto first = lineOrderFrom_;
  const auto key = [first](const Entry& e) {
    return e.sequence < first ? std::make_pair(0, e.sequence) : std::make_pair(1, static_cast<uint32_t>(e.line));
  };
  const auto before = [&key](const Entry& a, const Entry& b) { return key(a) < key(b); };
  if (!std::is_sorted(out.begin(), out.end(), before)) std::stable_sort(out.begin(), out.end(), before);
  return true;
}

// Gives the text of one entry through `window`, a stretch of the texts file that starts at
// `windowAt`. The caller keeps both between calls and starts with an empty window at 0. `text`
// points into the window, so it holds only until a later call refills it.
bool LossLog::text(LossKind kind, const Entry& entry, std::string& window, uint64_t& windowAt,
                   std::string_view& text) const {
  if (entry.at < windowAt || entry.at + entry.length > windowAt + window.size()) {
    // Mostly read in the order written: a stretch of 64 KB at a time.
    constexpr uint64_t kWindow = 64 * 1024;
    windowAt = entry.at;
    // A longer text widens the window, so that one view can cover it: a text of 200,000 bytes gets
    // a window of 200,000.
    window.resize(static_cast<std::size_t>(std::max(kWindow, entry.length)));
    std::size_t got = 0;
    while (got < window.size()) {
      // pread leaves the file position alone, so losses can still be appended afterwards. It may
      // return less than asked for, hence the loop.
      const ssize_t n = ::pread(fileno(files_[static_cast<std::size_t>(kind)].texts.get()), window.data() + got,
                                window.size() - got, static_cast<off_t>(windowAt + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return fail("cannot read back the scratch file of the report");
      // Reaching the end is normal for the last stretch. Only an entry that does not fit in what
      // was read is a failure, and that is checked below.
      if (n == 0) break;   // the end of the texts
      got += static_cast<std::size_t>(n);
    }
    window.resize(got);
    if (entry.length > got) {
      // No system call failed here, so an old errno must not find its way into the message.
      errno = 0;
      return fail("the scratch file of the report is cut short");
    }
  }
  text = std::string_view(window).substr(static_cast<std::size_t>(entry.at - windowAt),
                                         static_cast<std::size_t>(entry.length));
  return true;
}

// Hands over the losses of one kind in the order of entries(). The result is false when the log
// cannot be read and also when `each` asks to stop. A text is good only during its call, as the
// next one may refill the window.
bool LossLog::forEachEntry(LossKind kind, const std::function<bool(const Entry&, std::string_view)>& each) const {
  std::vector<Entry> all;
  if (!entries(kind, all)) return false;
  std::string window;
  uint64_t windowAt = 0;
  for (const Entry& e : all) {
    std::string_view t;
    if (!text(kind, e, window, windowAt, t)) return false;
    if (!each(e, t)) return false;
  }
  return true;
}

bool LossLog::forEach(LossKind kind, const std::function<bool(const Loss&)>& each) const {
  return forEachEntry(kind, [&](const Entry& e, std::string_view t) { return each({kind, e.line, t}); });
}

// Gives all kinds merged into one order. The losses point into `texts`, so the caller must keep
// that string unchanged for as long as it uses them.
bool LossLog::read(std::vector<Loss>& losses, std::string& texts) const {
  // Every kind's texts one after the other, then every loss in its order.
  struct Read {
    LossKind kind;
    Entry entry;
    // A position and not a view, because `texts` may move in memory while it grows. The views are
    // made after the last append.
    std::size_t at;   // of its text in `texts`
  };
  std::vector<Read> all;
  losses.clear();
  texts.clear();
  for (int k = 0; k < kLossKinds; ++k) {
    const auto kind = static_cast<LossKind>(k);
    const bool whole = forEachEntry(kind, [&](const Entry& e, std::string_view t) {
      all.push_back({kind, e, texts.size()});
      texts.append(t);
      return true;
    });
    if (!whole) return false;
  }
  const auto first = lineOrderFrom_;
  // The same order as in entries(), but across kinds. The sequence settles equal lines, so a
  // stable sort is not needed.
  std::sort(all.begin(), all.end(), [first](const Read& a, const Read& b) {
    const bool aLate = a.entry.sequence >= first, bLate = b.entry.sequence >= first;
    // Only one of the two is late: `a` goes first when the late one is `b`.
    if (aLate != bLate) return bLate;
    if (aLate && a.entry.line != b.entry.line) return a.entry.line < b.entry.line;
    return a.entry.sequence < b.entry.sequence;
  });
  for (const Read& r : all)
    losses.push_back({r.kind, r.entry.line,
                      std::string_view(texts).substr(r.at, static_cast<std::size_t>(r.entry.length))});
  return true;
}

// Without a full stop, since both callers put it inside a sentence of their own. For 1 it reads "1
// routine event description, which only repeats the event and the name".
std::string routineDescriptions(long n) {
  return std::to_string(n) + " " + words(static_cast<int>(LossKind::kRoutine), n) +
         (n == 1 ? ", which only repeats the event and the name" : ", which only repeat the event and the name");
}

namespace {

std::string routineLine(long n) { return "plus " + routineDescriptions(n) + ".\n"; }

}  // namespace

long realLosses(const ImportPlan& plan) {
  return static_cast<long>(plan.losses.size()) - plan.losses.count(LossKind::kRoutine);
}

// One line for each kind that occurs, with the routine descriptions kept apart as a closing
// sentence because they are not counted as real losses.
std::string lossSummary(const ImportPlan& plan) {
  std::string out;
  for (int k = 0; k < kLossKinds; ++k) {
    const long n = plan.losses.count(static_cast<LossKind>(k));
    if (n == 0 || k == static_cast<int>(LossKind::kRoutine)) continue;
    char count[16];
    // Right-aligned in six places, so that the words line up: 12 gives four blanks, "12" and a
    // blank.
    std::snprintf(count, sizeof count, "%6ld ", n);
    out += count + std::string(words(k, n)) + "\n";
  }
  const long routine = plan.losses.count(LossKind::kRoutine);
  if (routine > 0) out += routineLine(routine);
  return out;
}

// Sends the report to `out` in pieces, so a long one need not be held in memory whole. A false
// from `out` or a failed read ends it at once, and what was already handed over stays with the
// receiver.
bool writeLossReport(const ImportPlan& plan, std::string_view file, const std::function<bool(std::string_view)>& out) {
  std::string head = "What KINLEDGER could not keep of " + std::string(file) + "\n\n";
  if (plan.losses.empty()) return out(head + "Nothing: every line of the file was kept.\n");
  const long real = realLosses(plan);
  if (real > 0) {
    head += std::to_string(real) + (real == 1 ? " item" : " items") + " did not fit the records:\n" + lossSummary(plan);
  } else {
    head += "Every line of the file was kept but " + routineDescriptions(plan.losses.count(LossKind::kRoutine)) + ".\n";
  }
  if (!out(head)) return false;
  // One kind at a time, its lines handed on in pieces of about 64 KB.
  constexpr std::size_t kPiece = 64 * 1024;
  std::string piece;
  piece.reserve(kPiece + 256);
  // Passes the piece on once it is full, or at any size when `last` is set. A text below 64 KB may
  // still be added to a piece almost full, so a piece can outgrow 64 KB: 60 KB and a line of 50 KB
  // go out as 110 KB.
  auto hand = [&](bool last) {
    if (piece.size() < kPiece && !last) return true;
    const bool ok = out(piece);
    piece.clear();
    return ok;
  };
  for (int k = 0; k < kLossKinds; ++k) {
    const long n = plan.losses.count(static_cast<LossKind>(k));
    if (n == 0) continue;
    std::string heading = words(k, n);
    // Makes the first letter a capital, "names cut" to "Names cut". It works because every phrase
    // in the table starts with a small ASCII letter.
    heading[0] = static_cast<char>(heading[0] - 'a' + 'A');
    piece.append("\n").append(heading).append(" (").append(std::to_string(n)).append(")\n");
    const bool all = plan.losses.forEach(static_cast<LossKind>(k), [&](const Loss& l) {
      // A text this long goes out directly instead of being copied. What is waiting in the piece
      // must go first to keep the order, and the line end starts the next piece.
      if (l.text.size() >= kPiece) {
        if (!hand(true) || !out(l.text)) return false;
        piece.append("\n");
        return true;
      }
      piece.append(l.text).append("\n");
      return hand(false);
    });
    if (!all) return false;
  }
  return hand(true);
}

// The same report as one string: the receiver only appends and never asks to stop.
std::string lossReport(const ImportPlan& plan, std::string_view file) {
  std::string report;
  writeLossReport(plan, file, [&](std::string_view piece) {
    report.append(piece);
    return true;
  });
  return report;
}

}  // namespace kl::gedcom
