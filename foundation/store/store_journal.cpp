// The rollback journal: its format, the checks that it belongs to this
// store's files, putting files back from it, and the recovery of a data
// directory (see docs/file-format.md).
#include <cerrno>
#include <set>

#include "foundation/store/store_internal.h"

namespace kl::detail {

// 0 magic(8)  8 version(2)  10 reserved(2)  12 entries(4)  16 total length(8)
// entries: name length(2) name, existed(1), original size(8),
//          file id before(8), generation before(4), file id after(8),
//          generation after(4), regions(4),
//          each region: offset(8) length(4) bytes
// last 4 bytes: CRC-32C of everything before them

namespace {
constexpr std::size_t kJournalHeader = 24;

// A cursor over the entries that stops short of the 4 CRC bytes. The first take that does not fit
// clears ok, and each later take then fails too, so a caller may test once per step or once at the
// end.
struct Reader {
  const std::vector<uint8_t>& b;
  std::size_t at;
  bool ok = true;
  const uint8_t* take(std::size_t n) {
    // Comparing n with what is left, rather than adding it to at, cannot overflow. It needs at
    // least 4 bytes in b and at no further than b.size() - 4: with 40 bytes and at = 24, take(12)
    // succeeds and take(13) fails.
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

// Entries go in behind a zeroed header, which is filled in once the total is known. One entry with
// a 5-byte name and no regions takes 2 + 5 + 37 = 44 bytes, so the stored length is 24 + 44 + 4 =
// 72.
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
    put64(num, e.beforeId);
    append(num, 8);
    put32(num, e.beforeGeneration);
    append(num, 4);
    put64(num, e.afterId);
    append(num, 8);
    put32(num, e.afterGeneration);
    append(num, 4);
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
  put16(b.data() + 8, kJournalVersion);
  put32(b.data() + 12, static_cast<uint32_t>(entries.size()));
  // The 4 added bytes are the checksum still to come, so that the stored length equals the size of
  // the finished file.
  put64(b.data() + 16, b.size() + 4);
  // Must follow the header fields, since the checksum covers them as well.
  put32(num, crc32(b.data(), b.size()));
  append(num, 4);
  return b;
}

// The order of the checks tells a write cut short (kTorn) from a whole journal that cannot be used
// (kInvalid); recovery drops the first and stops on the second. On kInvalid *entries may hold some
// decoded entries, so use it only after kSound.
JournalRead decodeJournal(const std::vector<uint8_t>& b, std::vector<JournalEntry>* entries) {
  entries->clear();
  if (b.size() < kJournalHeader + 4) return JournalRead::kTorn;
  const uint8_t* p = b.data();
  if (get64(p + 16) != b.size()) return JournalRead::kTorn;
  if (get32(p + b.size() - 4) != crc32(p, b.size() - 4)) return JournalRead::kTorn;
  // Whole and as written: from here on, anything unexpected was made so.
  if (std::memcmp(p, kJournalMagic, 8) != 0 || get16(p + 8) != kJournalVersion) return JournalRead::kInvalid;
  uint32_t count = get32(p + 12);
  Reader in{b, kJournalHeader};
  for (uint32_t i = 0; i < count && in.ok; ++i) {
    JournalEntry e;
    const uint8_t* q = in.take(2);
    if (!q) break;
    std::size_t nameLen = get16(q);
    if (!(q = in.take(nameLen))) break;
    e.name.assign(reinterpret_cast<const char*>(q), nameLen);
    // The fixed part after the name is 1 + 8 + 8 + 4 + 8 + 4 + 4 = 37 bytes, which gives the
    // offsets 0, 1, 9, 17, 21, 29 and 33 below.
    if (!(q = in.take(37))) break;
    e.existed = q[0] != 0;
    e.size = get64(q + 1);
    e.beforeId = get64(q + 9);
    e.beforeGeneration = get32(q + 17);
    e.afterId = get64(q + 21);
    e.afterGeneration = get32(q + 29);
    uint32_t regions = get32(q + 33);
    // Nothing is reserved from the count, so one that is too large just runs the reader dry. That
    // leaves in.ok false, and the half-read entry pushed below is refused at the end.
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
  // Bytes left over before the checksum are as wrong as bytes lacking.
  const bool whole = in.ok && in.at == b.size() - 4 && entries->size() == count;
  return whole ? JournalRead::kSound : JournalRead::kInvalid;
}

// Returns the reason for a refusal, or an empty string when the journal fits. The first loop
// judges the entries by themselves, the second compares them with the files on disk; neither
// writes, so a refusal leaves the directory as it was.
std::string checkJournal(Env& env, const std::string& dir, const JournalFiles& files,
                         const std::vector<JournalEntry>& entries) {
  std::set<std::string> seen;
  for (const JournalEntry& e : entries) {
    // Only the store's own files, by bare name: never a path that leads out.
    const auto it = files.find(e.name);
    if (it == files.end() || e.name.find('/') != std::string::npos)
      return "it names a file that is not one of the database's: \"" + e.name + "\"";
    if (!seen.insert(e.name).second) return "it names " + e.name + " twice";
    const uint64_t most = maxFileSize(it->second);
    if (e.size > most) return "its size for " + e.name + " is more than such a file can hold";
    if (!e.existed && (e.size != 0 || !e.regions.empty()))
      return "it holds contents for " + e.name + ", which it says was new";
    // The offset is tested first so that most - r.offset cannot wrap. With most = 1000 and offset
    // 990, 10 bytes pass and 11 are refused.
    for (const JournalRegion& r : e.regions)
      if (r.offset > most || r.bytes.size() > most - r.offset)
        return "it writes past the end that " + e.name + " can have";
  }
  for (const JournalEntry& e : entries) {
    const std::size_t recLen = files.at(e.name);
    // The file on disk must be the one the journal was written for: it
    // carries the identity of before or after the unit, or a torn header.
    std::unique_ptr<EnvFile> file;
    const int err = env.open(joinPath(dir, e.name), OpenMode::kRead, &file);
    if (err == ENOENT) {
      if (e.existed) return e.name + " is missing";
      continue;
    }
    if (err == kErrNotRegularFile) return e.name + " is not a regular file";
    if (err != 0) continue;  // cannot be read: applying it will tell
    uint8_t head[kHeaderSize];
    std::size_t got = 0;
    DataHeader h;
    // A header that is short or does not decode proves nothing either way, so the file is let
    // through and the journal may repair it.
    if (file->read(0, head, kHeaderSize, &got) != 0 || got < kHeaderSize || !decodeHeader(head, &h)) continue;
    // A file the unit made has no earlier identity, so only the one after can match.
    const bool before = e.existed && h.fileId == e.beforeId && h.generation == e.beforeGeneration;
    const bool after = h.fileId == e.afterId && h.generation == e.afterGeneration;
    if (h.recordLength != recLen || !(before || after))
      return "it belongs to another database: " + e.name + " is not the file it was written for";
  }
  return "";
}

// Can be run again from the start after a failure or a crash: it writes the same bytes to the same
// offsets, and a file already removed counts as done. The entries must have passed checkJournal.
int applyJournal(Env& env, const std::string& dir, const std::vector<JournalEntry>& entries) {
  for (const JournalEntry& e : entries) {
    const std::string path = joinPath(dir, e.name);
    if (!e.existed) {
      int err = env.remove(path);
      if (err != 0 && err != ENOENT) return err;
      continue;
    }
    std::unique_ptr<EnvFile> file;
    // The open must keep what the file holds, because the regions cover only the parts the unit
    // changed.
    if (int err = env.open(path, OpenMode::kCreate, &file)) return err;
    for (const JournalRegion& r : e.regions)
      if (int err = file->write(r.offset, r.bytes.data(), r.bytes.size())) return err;
    // Cuts off what the unit appended: a file that grew from 1000 to 1100 bytes goes back to 1000.
    if (int err = file->truncate(e.size)) return err;
    if (int err = file->sync()) return err;
  }
  return env.syncDirectory(dir);
}

// Returns 0 when there was no journal or it has been dealt with. *why is set only along with
// kErrInvalidJournal; other errors come straight from the environment.
int recoverDirectory(Env& env, const std::string& dir, const JournalFiles& files, std::string* why) {
  const std::string path = joinPath(dir, kJournalName);
  std::unique_ptr<EnvFile> file;
  int err = env.open(path, OpenMode::kRead, &file);
  if (err == ENOENT) return 0;
  if (err != 0) return err;
  uint64_t size = 0;
  if ((err = file->size(&size)) != 0) return err;
  // Asked before reading, so that an oversized file is never loaded into memory.
  if (size > kMaxJournalSize) {
    *why = "it is larger than any journal of this database";
    return kErrInvalidJournal;
  }
  std::vector<uint8_t> bytes;
  err = readAll(*file, &bytes);
  file.reset();
  if (err != 0) return err;
  std::vector<JournalEntry> entries;
  switch (decodeJournal(bytes, &entries)) {
    case JournalRead::kTorn:
      break;  // never completely written, so no data file was touched yet
    case JournalRead::kInvalid:
      *why = "it is not a journal this version of the program can use";
      return kErrInvalidJournal;
    case JournalRead::kSound:
      if (std::string problem = checkJournal(env, dir, files, entries); !problem.empty()) {
        *why = problem;
        return kErrInvalidJournal;
      }
      // On failure the journal stays in place, and the next recovery starts over from it.
      if ((err = applyJournal(env, dir, entries)) != 0) return err;
      break;
  }
  // Removed only after applyJournal has synced every file it restored; earlier, a crash could
  // leave half-restored files and no journal to finish them. A torn journal is removed here too.
  if ((err = env.remove(path)) != 0 && err != ENOENT) return err;
  return env.syncDirectory(dir);
}

}  // namespace kl::detail
