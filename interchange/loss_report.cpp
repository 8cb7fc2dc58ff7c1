// The import's report of what it could not keep: a summary by kind, then
// the lines grouped by kind in the file's order.
#include <array>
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

std::array<long, kLossKinds> countByKind(const ImportPlan& plan) {
  std::array<long, kLossKinds> n{};
  for (const Loss& l : plan.losses) ++n[static_cast<std::size_t>(l.kind)];
  return n;
}

const char* words(int kind, long n) { return n == 1 ? kKindWords[kind].one : kKindWords[kind].many; }

}  // namespace

std::string_view TextBlocks::keep(std::string_view text) {
  constexpr std::size_t kBlock = 64 * 1024;
  if (text.empty()) return {};
  char* at = nullptr;
  if (text.size() > kBlock / 4) {   // a long text has a block of its own
    blocks_.push_back(std::unique_ptr<char[]>(new char[text.size()]));
    at = blocks_.back().get();
  } else {
    if (room_ - used_ < text.size()) {
      blocks_.push_back(std::unique_ptr<char[]>(new char[kBlock]));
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

std::string routineDescriptions(long n) {
  return std::to_string(n) + " " + words(static_cast<int>(LossKind::kRoutine), n) +
         (n == 1 ? ", which only repeats the event and the name" : ", which only repeat the event and the name");
}

namespace {

std::string routineLine(long n) { return "plus " + routineDescriptions(n) + ".\n"; }

}  // namespace

long realLosses(const ImportPlan& plan) {
  long n = 0;
  for (const Loss& l : plan.losses) n += l.kind != LossKind::kRoutine;
  return n;
}

std::string lossSummary(const ImportPlan& plan) {
  const auto n = countByKind(plan);
  std::string out;
  for (int k = 0; k < kLossKinds; ++k) {
    if (n[static_cast<std::size_t>(k)] == 0 || k == static_cast<int>(LossKind::kRoutine)) continue;
    char count[16];
    std::snprintf(count, sizeof count, "%6ld ", n[static_cast<std::size_t>(k)]);
    out += count + std::string(words(k, n[static_cast<std::size_t>(k)])) + "\n";
  }
  const long routine = n[static_cast<std::size_t>(LossKind::kRoutine)];
  if (routine > 0) out += routineLine(routine);
  return out;
}

std::string lossReport(const ImportPlan& plan, std::string_view file) {
  std::string out = "What KINLEDGER could not keep of " + std::string(file) + "\n\n";
  if (plan.losses.empty()) return out + "Nothing: every line of the file was kept.\n";
  const long real = realLosses(plan);
  const auto n = countByKind(plan);
  if (real > 0) {
    out += std::to_string(real) + (real == 1 ? " item" : " items") + " did not fit the records:\n" + lossSummary(plan);
  } else {
    const long routine = n[static_cast<std::size_t>(LossKind::kRoutine)];
    out += "Every line of the file was kept but " + routineDescriptions(routine) + ".\n";
  }
  std::array<std::vector<const Loss*>, kLossKinds> groups;
  std::size_t size = out.size() + 64 * kLossKinds;
  for (const Loss& l : plan.losses) {
    groups[static_cast<std::size_t>(l.kind)].push_back(&l);
    size += l.text.size() + 1;
  }
  out.reserve(size);
  for (int k = 0; k < kLossKinds; ++k) {
    const auto& g = groups[static_cast<std::size_t>(k)];
    if (g.empty()) continue;
    std::string heading = words(k, static_cast<long>(g.size()));
    heading[0] = static_cast<char>(heading[0] - 'a' + 'A');
    out += "\n" + heading + " (" + std::to_string(g.size()) + ")\n";
    for (const Loss* l : g) out.append(l->text).append("\n");
  }
  return out;
}

}  // namespace kl::gedcom
