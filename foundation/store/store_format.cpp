// On-disk formats of the record store: data header, key file, journal; and
// the key index kept in memory.
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <chrono>
#include <random>
#include <set>

#include "foundation/store/store_internal.h"

namespace kl::detail {

// ---- checksum --------------------------------------------------------------
// CRC-32C (Castagnoli): the processor's instruction where there is one,
// else eight table look-ups per eight bytes.

namespace {
constexpr uint32_t kCastagnoli = 0x82F63B78u;

struct CrcTables {
  uint32_t t[8][256];
  CrcTables() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? kCastagnoli ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
};

uint32_t crcTable(const uint8_t* p, std::size_t n, uint32_t crc) {
  static const CrcTables tables;
  const auto& t = tables.t;
  while (n >= 8) {
    uint32_t lo = crc ^ get32(p);
    uint32_t hi = get32(p + 4);
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    p += 8;
    n -= 8;
  }
  while (n--) crc = t[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return crc;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("sse4.2"))) uint32_t crcInstruction(const uint8_t* p, std::size_t n, uint32_t crc) {
  uint64_t c = crc;
  while (n >= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    c = __builtin_ia32_crc32di(c, v);
    p += 8;
    n -= 8;
  }
  auto c32 = static_cast<uint32_t>(c);
  while (n--) c32 = __builtin_ia32_crc32qi(c32, *p++);
  return c32;
}
bool haveCrcInstruction() {
  static const bool have = __builtin_cpu_supports("sse4.2");
  return have;
}
#else
uint32_t crcInstruction(const uint8_t* p, std::size_t n, uint32_t crc) { return crcTable(p, n, crc); }
bool haveCrcInstruction() { return false; }
#endif
}  // namespace

uint32_t crc32(const void* data, std::size_t n, uint32_t crc) {
  const auto* p = static_cast<const uint8_t*>(data);
  crc = ~crc;
  crc = haveCrcInstruction() ? crcInstruction(p, n, crc) : crcTable(p, n, crc);
  return ~crc;
}

uint32_t crc32Portable(const void* data, std::size_t n, uint32_t crc) {
  return ~crcTable(static_cast<const uint8_t*>(data), n, ~crc);
}

// ---- data header -------------------------------------------------------------

void encodeHeader(const DataHeader& h, uint8_t out[kHeaderSize]) {
  std::memset(out, 0, kHeaderSize);
  std::memcpy(out, kDataMagic, 8);
  put16(out + 8, kFormatVersion);
  put16(out + 10, h.recordLength);
  put32(out + 12, h.generation);
  put64(out + 16, h.fileId);
  put32(out + 28, crc32(out, 28));
}

bool decodeHeader(const uint8_t in[kHeaderSize], DataHeader* h) {
  if (std::memcmp(in, kDataMagic, 8) != 0) return false;
  if (get16(in + 8) != kFormatVersion) return false;
  if (get32(in + 28) != crc32(in, 28)) return false;
  h->recordLength = get16(in + 10);
  h->generation = get32(in + 12);
  h->fileId = get64(in + 16);
  return h->recordLength > 0;
}

uint64_t newFileId() {
  static std::mt19937_64 gen([] {
    std::random_device rd;
    uint64_t seed = (static_cast<uint64_t>(rd()) << 32) ^ rd();
    return seed ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }());
  uint64_t id;
  do id = gen();
  while (id == 0);
  return id;
}

std::string parentDirectory(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string siblingPath(const std::string& path, const char* extension) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  std::size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
  if (dot == std::string::npos || dot < baseStart || dot == baseStart) return path + extension;
  return path.substr(0, dot) + extension;
}

int readAll(EnvFile& file, std::vector<uint8_t>* out) {
  uint64_t size = 0;
  if (int err = file.size(&size)) return err;
  out->resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  if (int err = file.read(0, out->data(), out->size(), &got)) return err;
  out->resize(got);
  return 0;
}

// ---- record area ---------------------------------------------------------------

void RecordArea::reserve(std::size_t n) {
  if (n <= cap_) return;
  std::size_t cap = cap_ ? cap_ : 4096;
  while (cap < n) cap *= 2;
  // Not zeroed: every byte is written or read from the file before use.
  std::unique_ptr<uint8_t[]> b(new uint8_t[cap]);
  if (size_) std::memcpy(b.get(), buf_.get(), size_);
  buf_ = std::move(b);
  cap_ = cap;
}

void RecordArea::lazy(EnvFile* file, uint64_t offset, std::size_t bytes) {
  clear();
  reserve(bytes);
  size_ = lazyBytes_ = bytes;
  file_ = file;
  offset_ = offset;
  loaded_.assign((bytes + kChunk - 1) / kChunk, 0);
}

void RecordArea::assign(std::vector<uint8_t> bytes) {
  clear();
  reserve(bytes.size());
  if (!bytes.empty()) std::memcpy(buf_.get(), bytes.data(), bytes.size());
  size_ = bytes.size();
}

void RecordArea::clear() {
  buf_.reset();
  size_ = cap_ = lazyBytes_ = 0;
  file_ = nullptr;
  loaded_.clear();
}

void RecordArea::resize(std::size_t n) {
  if (n >= size_) return;
  size_ = n;
  if (lazyBytes_ > n) lazyBytes_ = n;
}

void RecordArea::append(const uint8_t* p, std::size_t n) {
  reserve(size_ + n);
  std::memcpy(buf_.get() + size_, p, n);
  size_ += n;
}

void RecordArea::load(std::size_t off, std::size_t n) const {
  const std::size_t last = std::min(off + (n ? n : 1), lazyBytes_) - 1;
  for (std::size_t c = off / kChunk; c <= last / kChunk; ++c) {
    if (loaded_[c]) continue;
    const std::size_t at = c * kChunk, len = std::min(kChunk, lazyBytes_ - at);
    std::size_t got = 0;
    int err = file_ ? file_->read(offset_ + at, buf_.get() + at, len, &got) : EBADF;
    if (err != 0 || got != len) {
      std::memset(buf_.get() + at + got, 0, len - got);
      loaded_[c] = 1;
      if (onReadFailure) onReadFailure(err);
      continue;
    }
    loaded_[c] = 1;
  }
}

void RecordArea::loadAll() const {
  if (lazyBytes_ == 0) return;
  // One read for the lot when nothing is loaded yet, else chunk by chunk.
  bool none = std::none_of(loaded_.begin(), loaded_.end(), [](uint8_t l) { return l != 0; });
  if (none && file_) {
    std::size_t got = 0;
    int err = file_->read(offset_, buf_.get(), lazyBytes_, &got);
    if (err == 0 && got == lazyBytes_) {
      std::fill(loaded_.begin(), loaded_.end(), 1);
      return;
    }
  }
  load(0, lazyBytes_);
}

// ---- key index -----------------------------------------------------------------

int FileData::compareEntry(int32_t e, const uint8_t* k, int32_t r) const {
  if (std::size_t len = keyLength()) {
    int c = std::memcmp(keyOf(e), k, len);
    if (c != 0) return c;
  }
  return e < r ? -1 : e > r ? 1 : 0;
}

int32_t FileData::lowerBound(const uint8_t* k, int32_t r) const {
  int32_t lo = 0, hi = entries();
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (compareEntry(entry(mid), k, r) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

int32_t FileData::upperBound(const uint8_t* k, int32_t r) const {
  int32_t lo = 0, hi = entries();
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (compareEntry(entry(mid), k, r) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

int32_t FileData::position(int32_t r) const {
  if (!hasKey) return r - 1;
  return lowerBound(keyOf(r), r);
}

void FileData::buildIndex() {
  index.clear();
  if (!hasKey) return;
  recs.loadAll();
  index.resize(static_cast<std::size_t>(count));
  for (int32_t r = 1; r <= count; ++r) index[static_cast<std::size_t>(r - 1)] = static_cast<uint16_t>(r);
  const std::size_t len = key.length;
  std::stable_sort(index.begin(), index.end(), [&](uint16_t a, uint16_t b) {
    return std::memcmp(keyOf(a), keyOf(b), len) < 0;
  });
}

void FileData::indexInsert(int32_t r) {
  if (!hasKey) return;
  index.insert(index.begin() + upperBound(keyOf(r), r), static_cast<uint16_t>(r));
}

void FileData::indexMove(int32_t at, const uint8_t* oldKey, int32_t r) {
  if (!hasKey || std::memcmp(oldKey, keyOf(r), key.length) == 0) return;
  if (at < 0 || at >= entries() || index[static_cast<std::size_t>(at)] != r) {
    buildIndex();  // cannot happen while the index is sound; mend it rather than trust it
    return;
  }
  index.erase(index.begin() + at);
  index.insert(index.begin() + lowerBound(keyOf(r), r), static_cast<uint16_t>(r));
}

// ---- key file --------------------------------------------------------------------
// 0 magic(8)  8 version(2)  10 key offset(2)  12 key length(2)  14 record length(2)
// 16 file id(8)  24 generation(4)  28 entries(4)  32 record numbers(2 each)  then CRC-32C(4)

namespace {
constexpr std::size_t kKeyHeader = 32;
}

namespace {
// True when every entry is a record number 1..n (n <= 32767); four at a
// time: a lane is bad when it is 0 or has its top bit set after adding
// 0x7FFF - n.
bool entriesInRange(const uint16_t* e, std::size_t count, std::size_t n) {
  constexpr uint64_t kOnes = 0x0001000100010001ull, kTops = 0x8000800080008000ull;
  const uint64_t add = kOnes * (0x7FFF - n);
  uint64_t bad = 0;
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    uint64_t x;
    std::memcpy(&x, e + i, 8);
    bad |= x & kTops;                              // 32768 and more
    const uint64_t low = x & ~kTops;
    bad |= (low + add) & kTops;                    // above n
    bad |= (low - kOnes) & ~low & kTops;           // zero
  }
  for (; i < count; ++i) bad |= (e[i] == 0 || e[i] > n);
  return bad == 0;
}
}  // namespace

bool loadKeyFile(Env& env, FileData& f) {
  std::unique_ptr<EnvFile> file;
  if (env.open(siblingPath(f.path, ".key"), OpenMode::kRead, &file) != 0) return false;
  const std::size_t n = static_cast<std::size_t>(f.count);
  uint64_t size = 0;
  if (file->size(&size) != 0 || size != kKeyHeader + 2 * n + 4) return false;
  uint8_t p[kKeyHeader];
  std::size_t got = 0;
  if (file->read(0, p, kKeyHeader, &got) != 0 || got != kKeyHeader) return false;
  if (std::memcmp(p, kKeyMagic, 8) != 0 || get16(p + 8) != kFormatVersion) return false;
  if (get16(p + 10) != f.key.offset || get16(p + 12) != f.key.length || get16(p + 14) != f.recLen)
    return false;
  if (get64(p + 16) != f.header.fileId || get32(p + 24) != f.header.generation) return false;
  if (get32(p + 28) != n) return false;
  // The entries and the checksum straight into the index.
  std::vector<uint16_t> index(n + 2);
  if (file->read(kKeyHeader, index.data(), 2 * n + 4, &got) != 0 || got != 2 * n + 4) return false;
  const auto* raw = reinterpret_cast<const uint8_t*>(index.data());
  if (get32(raw + 2 * n) != crc32(raw, 2 * n, crc32(p, kKeyHeader))) return false;
  index.resize(n);
  if constexpr (std::endian::native != std::endian::little)
    for (uint16_t& r : index) r = get16(reinterpret_cast<const uint8_t*>(&r));
  // No entry may point outside the file. (A damaged entry fails the
  // checksum; a duplicate could only be forged, and costs order, not safety.)
  if (!entriesInRange(index.data(), n, n)) return false;
  f.index = std::move(index);
  return true;
}

int writeKeyFile(Env& env, FileData& f) {
  const std::size_t n = f.index.size();
  std::vector<uint8_t> b(kKeyHeader + 2 * n + 4, 0);
  uint8_t* p = b.data();
  std::memcpy(p, kKeyMagic, 8);
  put16(p + 8, kFormatVersion);
  put16(p + 10, static_cast<uint16_t>(f.key.offset));
  put16(p + 12, static_cast<uint16_t>(f.key.length));
  put16(p + 14, static_cast<uint16_t>(f.recLen));
  put64(p + 16, f.header.fileId);
  put32(p + 24, f.header.generation);
  put32(p + 28, static_cast<uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) put16(p + kKeyHeader + 2 * i, f.index[i]);
  put32(p + b.size() - 4, crc32(p, b.size() - 4));

  // A torn or lost write fails the checksum and is rebuilt; no sync needed.
  const std::string tmp = siblingPath(f.path, ".ktp");
  std::unique_ptr<EnvFile> file;
  if (int err = env.open(tmp, OpenMode::kTruncate, &file)) return err;
  int err = file->write(0, b.data(), b.size());
  file.reset();
  if (err == 0) err = env.rename(tmp, siblingPath(f.path, ".key"));
  if (err != 0) env.remove(tmp);
  return err;
}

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
