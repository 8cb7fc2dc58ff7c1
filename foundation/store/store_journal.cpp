// The rollback journal: its format, putting files back from it, and the
// recovery of a data directory (see docs/file-format.md).
#include <cerrno>
#include <set>

#include "foundation/store/store_internal.h"

namespace kl::detail {

// ---- journal ------------------------------------------------------------------------
// 0 magic(8)  8 version(2)  10 reserved(2)  12 entries(4)  16 total length(8)
// entries: name length(2) name, existed(1), original size(8), regions(4),
//          each region: offset(8) length(4) bytes
// last 4 bytes: CRC-32C of everything before them

namespace {
constexpr std::size_t kJournalHeader = 24;

struct Reader {
  const std::vector<uint8_t>& b;
  std::size_t at;
  bool ok = true;
  const uint8_t* take(std::size_t n) {
    if (!ok || b.size() - 4 - at < n) {
      ok = false;
      return nullptr;
    }
    const uint8_t* p = b.data() + at;
    at += n;
    return p;
  }
};
}  // namespace

std::vector<uint8_t> encodeJournal(const std::vector<JournalEntry>& entries) {
  std::vector<uint8_t> b(kJournalHeader, 0);
  auto append = [&b](const void* p, std::size_t n) {
    const auto* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
  };
  uint8_t num[8];
  for (const JournalEntry& e : entries) {
    put16(num, static_cast<uint16_t>(e.name.size()));
    append(num, 2);
    append(e.name.data(), e.name.size());
    num[0] = e.existed ? 1 : 0;
    append(num, 1);
    put64(num, e.size);
    append(num, 8);
    put32(num, static_cast<uint32_t>(e.regions.size()));
    append(num, 4);
    for (const JournalRegion& r : e.regions) {
      put64(num, r.offset);
      append(num, 8);
      put32(num, static_cast<uint32_t>(r.bytes.size()));
      append(num, 4);
      append(r.bytes.data(), r.bytes.size());
    }
  }
  std::memcpy(b.data(), kJournalMagic, 8);
  put16(b.data() + 8, kFormatVersion);
  put32(b.data() + 12, static_cast<uint32_t>(entries.size()));
  put64(b.data() + 16, b.size() + 4);
  put32(num, crc32(b.data(), b.size()));
  append(num, 4);
  return b;
}

bool decodeJournal(const std::vector<uint8_t>& b, std::vector<JournalEntry>* entries) {
  entries->clear();
  if (b.size() < kJournalHeader + 4) return false;
  const uint8_t* p = b.data();
  if (std::memcmp(p, kJournalMagic, 8) != 0 || get16(p + 8) != kFormatVersion) return false;
  if (get64(p + 16) != b.size()) return false;
  if (get32(p + b.size() - 4) != crc32(p, b.size() - 4)) return false;
  uint32_t count = get32(p + 12);
  Reader in{b, kJournalHeader};
  for (uint32_t i = 0; i < count && in.ok; ++i) {
    JournalEntry e;
    const uint8_t* q = in.take(2);
    if (!q) break;
    std::size_t nameLen = get16(q);
    if (!(q = in.take(nameLen))) break;
    e.name.assign(reinterpret_cast<const char*>(q), nameLen);
    if (!(q = in.take(13))) break;
    e.existed = q[0] != 0;
    e.size = get64(q + 1);
    uint32_t regions = get32(q + 9);
    for (uint32_t k = 0; k < regions && in.ok; ++k) {
      JournalRegion r;
      if (!(q = in.take(12))) break;
      r.offset = get64(q);
      std::size_t len = get32(q + 8);
      if (!(q = in.take(len))) break;
      r.bytes.assign(q, q + len);
      e.regions.push_back(std::move(r));
    }
    entries->push_back(std::move(e));
  }
  return in.ok && in.at == b.size() - 4 && entries->size() == count;
}

int applyJournal(Env& env, const std::string& dir, const std::vector<JournalEntry>& entries) {
  std::set<std::string> dirs;
  for (const JournalEntry& e : entries) {
    const std::string path =
        (!e.name.empty() && e.name[0] == '/') || dir.empty() ? e.name : dir + "/" + e.name;
    dirs.insert(parentDirectory(path));
    if (!e.existed) {
      int err = env.remove(path);
      if (err != 0 && err != ENOENT) return err;
      continue;
    }
    std::unique_ptr<EnvFile> file;
    if (int err = env.open(path, OpenMode::kCreate, &file)) return err;
    for (const JournalRegion& r : e.regions)
      if (int err = file->write(r.offset, r.bytes.data(), r.bytes.size())) return err;
    if (int err = file->truncate(e.size)) return err;
    if (int err = file->sync()) return err;
  }
  for (const std::string& d : dirs)
    if (int err = env.syncDirectory(d)) return err;
  return 0;
}

int recoverDirectory(Env& env, const std::string& dir) {
  const std::string path = dir.empty() ? kJournalName : dir + "/" + kJournalName;
  std::unique_ptr<EnvFile> file;
  int err = env.open(path, OpenMode::kRead, &file);
  if (err == ENOENT) return 0;
  if (err != 0) return err;
  std::vector<uint8_t> bytes;
  err = readAll(*file, &bytes);
  file.reset();
  if (err != 0) return err;
  std::vector<JournalEntry> entries;
  if (decodeJournal(bytes, &entries)) {
    if ((err = applyJournal(env, dir, entries)) != 0) return err;
  }
  if ((err = env.remove(path)) != 0 && err != ENOENT) return err;
  return env.syncDirectory(dir);
}

}  // namespace kl::detail
