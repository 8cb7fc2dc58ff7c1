// The import's report of what it could not keep: a summary by kind, then
// the lines grouped by kind in the file's order.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "interchange/gedcom.h"

namespace kl::gedcom {

namespace {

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

const char* words(int kind, long n) { return n == 1 ? kKindWords[kind].one : kKindWords[kind].many; }

}  // namespace

// A loss in its kind's scratch file: its line, its place among all the
// losses and its length, then its text.
struct LossHeader {
  int32_t line;
  uint32_t sequence;
  uint64_t length;
};

void LossLog::add(LossKind kind, int line, std::string_view text) {
  const auto k = static_cast<std::size_t>(kind);
  const LossHeader h{line, static_cast<uint32_t>(size_), text.size()};
  ++size_;
  ++counts_[k];
  if (!error_.empty()) return;
  if (!files_[k]) {
    files_[k].reset(std::tmpfile());
    if (!files_[k]) {
      error_ = std::string("cannot make a scratch file for the report: ") + std::strerror(errno);
      return;
    }
  }
  // The header and the text in one piece: a write of the scratch file
  // costs about as much as the bytes it copies.
  record_.resize(sizeof h);
  std::memcpy(record_.data(), &h, sizeof h);
  record_.append(text);
  if (std::fwrite(record_.data(), record_.size(), 1, files_[k].get()) != 1)
    error_ = std::string("cannot write the scratch file of the report: ") + std::strerror(errno);
}

bool LossLog::load(std::optional<LossKind> kind, std::vector<Entry>& entries, std::string& texts) const {
  entries.clear();
  texts.clear();
  if (!error_.empty()) return false;
  for (int k = 0; k < kLossKinds; ++k) {
    if ((kind && static_cast<int>(*kind) != k) || !files_[static_cast<std::size_t>(k)]) continue;
    std::FILE* f = files_[static_cast<std::size_t>(k)].get();
    const long end = std::fflush(f) == 0 ? std::ftell(f) : -1;
    if (end < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
      error_ = std::string("cannot read back the scratch file of the report: ") + std::strerror(errno);
      return false;
    }
    const std::size_t from = texts.size(), size = static_cast<std::size_t>(end);
    texts.resize(from + size);
    const bool whole = std::fread(texts.data() + from, 1, size, f) == size;
    std::fseek(f, 0, SEEK_END);   // for more losses after
    if (!whole) {
      error_ = "cannot read back the scratch file of the report";
      return false;
    }
    entries.reserve(entries.size() + static_cast<std::size_t>(counts_[static_cast<std::size_t>(k)]));
    for (std::size_t at = from; at + sizeof(LossHeader) <= texts.size();) {
      LossHeader h;
      std::memcpy(&h, texts.data() + at, sizeof h);
      at += sizeof h;
      entries.push_back({static_cast<LossKind>(k), h.line, h.sequence, at, h.length});
      at += h.length;
    }
  }
  // Those added before lineOrderFromHere() in their order, then the rest
  // by line, those of one line in their order. Each kind's file holds its
  // losses in their order: a stable sort by line keeps that, and costs
  // little on losses mostly found in line order.
  const auto first = lineOrderFrom_;
  const auto key = [first](const Entry& e) {
    return e.sequence < first ? std::make_pair(0, e.sequence) : std::make_pair(1, static_cast<uint32_t>(e.line));
  };
  const auto before = [&key](const Entry& a, const Entry& b) { return key(a) < key(b); };
  if (!kind) {   // the kinds' files one after the other: first in the order found
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.sequence < b.sequence; });
  }
  if (!std::is_sorted(entries.begin(), entries.end(), before)) std::stable_sort(entries.begin(), entries.end(), before);
  return true;
}

bool LossLog::read(std::vector<Loss>& losses, std::string& texts) const {
  std::vector<Entry> entries;
  losses.clear();
  if (!load({}, entries, texts)) return false;
  for (const Entry& e : entries) losses.push_back({e.kind, e.line, std::string_view(texts).substr(e.at, e.length)});
  return true;
}

bool LossLog::forEach(LossKind kind, const std::function<bool(const Loss&)>& each) const {
  std::vector<Entry> entries;
  std::string texts;
  if (!load(kind, entries, texts)) return false;
  for (const Entry& e : entries)
    if (!each({e.kind, e.line, std::string_view(texts).substr(e.at, e.length)})) return false;
  return true;
}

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

std::string lossSummary(const ImportPlan& plan) {
  std::string out;
  for (int k = 0; k < kLossKinds; ++k) {
    const long n = plan.losses.count(static_cast<LossKind>(k));
    if (n == 0 || k == static_cast<int>(LossKind::kRoutine)) continue;
    char count[16];
    std::snprintf(count, sizeof count, "%6ld ", n);
    out += count + std::string(words(k, n)) + "\n";
  }
  const long routine = plan.losses.count(LossKind::kRoutine);
  if (routine > 0) out += routineLine(routine);
  return out;
}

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
    heading[0] = static_cast<char>(heading[0] - 'a' + 'A');
    piece.append("\n").append(heading).append(" (").append(std::to_string(n)).append(")\n");
    const bool all = plan.losses.forEach(static_cast<LossKind>(k), [&](const Loss& l) {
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

std::string lossReport(const ImportPlan& plan, std::string_view file) {
  std::string report;
  writeLossReport(plan, file, [&](std::string_view piece) {
    report.append(piece);
    return true;
  });
  return report;
}

}  // namespace kl::gedcom
