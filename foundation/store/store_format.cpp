// The record store's shared pieces: the checksum, the data file header,
// paths beside a data file, and the record area read on first use. The key
// index is in store_index.cpp, the journal in store_journal.cpp.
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
// The polynomial with its bits reversed, since the sums here take the low bit first and shift
// right.
constexpr uint32_t kCastagnoli = 0x82F63B78u;

// t[0][i] is the sum of the single byte i; t[s][i] is that byte followed by s zero bytes. The
// second loop needs t[0] complete, as it feeds each sum one more zero byte.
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

// Works on the raw register: the inversions before and after belong to the callers, so
// crcInstruction can stand in for it unchanged.
uint32_t crcTable(const uint8_t* p, std::size_t n, uint32_t crc) {
  static const CrcTables tables;
  const auto& t = tables.t;
  while (n >= 8) {
    // Only the first four bytes meet the running sum. The first byte has seven more behind it and
    // so goes through t[7], the eighth has none and goes through t[0].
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
// Compiled for SSE4.2 whatever the build's own target, so it may run only after
// haveCrcInstruction() has said yes.
__attribute__((target("sse4.2"))) uint32_t crcInstruction(const uint8_t* p, std::size_t n, uint32_t crc) {
  uint64_t c = crc;
  while (n >= 8) {
    uint64_t v;
    // Copied because p need not be aligned.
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
// The records of four slots at once, each record's stored check compared
// with its sum: the instruction's latency is hidden by running four
// independent sums side by side, each in a register of its own.
// Bit k of the result: record r + k is damaged.
__attribute__((target("sse4.2"))) unsigned fourDamaged(const uint8_t* p, std::size_t slot, std::size_t recLen,
                                                       int32_t r) {
  const uint8_t* q0 = p;
  const uint8_t* q1 = q0 + slot;
  const uint8_t* q2 = q1 + slot;
  const uint8_t* q3 = q2 + slot;
  // The same start as recordCheck: the four number bytes go in first, low byte first. No inversion
  // follows them, because the one ending crc32 and the one beginning the next call cancel out.
  uint64_t a = __builtin_ia32_crc32si(0xFFFFFFFFu, static_cast<uint32_t>(r));
  uint64_t b = __builtin_ia32_crc32si(0xFFFFFFFFu, static_cast<uint32_t>(r + 1));
  uint64_t c = __builtin_ia32_crc32si(0xFFFFFFFFu, static_cast<uint32_t>(r + 2));
  uint64_t d = __builtin_ia32_crc32si(0xFFFFFFFFu, static_cast<uint32_t>(r + 3));
  auto load = [](const uint8_t* at) {
    uint64_t v;
    std::memcpy(&v, at, 8);
    return v;
  };
  std::size_t i = 0;
  for (; i + 8 <= recLen; i += 8) {
    a = __builtin_ia32_crc32di(a, load(q0 + i));
    b = __builtin_ia32_crc32di(b, load(q1 + i));
    c = __builtin_ia32_crc32di(c, load(q2 + i));
    d = __builtin_ia32_crc32di(d, load(q3 + i));
  }
  auto a32 = static_cast<uint32_t>(a), b32 = static_cast<uint32_t>(b), c32 = static_cast<uint32_t>(c),
       d32 = static_cast<uint32_t>(d);
  // The last recLen % 8 bytes, one at a time: a load of eight would take in the stored check.
  for (; i < recLen; ++i) {
    a32 = __builtin_ia32_crc32qi(a32, q0[i]);
    b32 = __builtin_ia32_crc32qi(b32, q1[i]);
    c32 = __builtin_ia32_crc32qi(c32, q2[i]);
    d32 = __builtin_ia32_crc32qi(d32, q3[i]);
  }
  // The final inversion makes each sum equal to what recordCheck stores. With only records r + 1
  // and r + 3 damaged the result is 2 | 8 = 10.
  return unsigned{~a32 != get32(q0 + recLen)} | unsigned{~b32 != get32(q1 + recLen)} << 1 |
         unsigned{~c32 != get32(q2 + recLen)} << 2 | unsigned{~d32 != get32(q3 + recLen)} << 3;
}
#else
// Not reached: findDamaged asks haveCrcInstruction() first, and that is false in this branch.
unsigned fourDamaged(const uint8_t*, std::size_t, std::size_t, int32_t) { return 0; }
uint32_t crcInstruction(const uint8_t* p, std::size_t n, uint32_t crc) { return crcTable(p, n, crc); }
bool haveCrcInstruction() { return false; }
#endif
}  // namespace

// Inverting on the way in and out lets calls be chained: the sum of A passed as `crc` for B gives
// the sum of A and B joined. With n = 0 `crc` comes back as it was.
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

void encodeHeader(const DataHeader& h, int32_t count, uint8_t out[kHeaderSize]) {
  std::memset(out, 0, kHeaderSize);
  std::memcpy(out, kDataMagic, 8);
  put16(out + 8, kDataVersion);
  put16(out + 10, h.recordLength);
  put32(out + 12, h.generation);
  put64(out + 16, h.fileId);
  put32(out + 24, static_cast<uint32_t>(count));
  // Last, because it covers the 28 bytes before it, the count included.
  put32(out + 28, crc32(out, 28));
}

bool decodeHeader(const uint8_t in[kHeaderSize], DataHeader* h) {
  if (std::memcmp(in, kDataMagic, 8) != 0) return false;
  const uint16_t version = get16(in + 8);
  if (version < 1 || version > kDataVersion) return false;
  if (get32(in + 28) != crc32(in, 28)) return false;
  h->version = version;
  h->recordLength = get16(in + 10);
  h->generation = get32(in + 12);
  h->fileId = get64(in + 16);
  // Older headers hold no count, so a 0 here means "no records" only when version is 3.
  h->count = version >= 3 ? get32(in + 24) : 0;
  // A record length of 0 is refused too, though *h has been filled by then.
  return h->recordLength > 0;
}

// fourDamaged computes this same sum its own way; a change to one must be made to both.
uint32_t recordCheck(const uint8_t* rec, std::size_t recLen, int32_t r) {
  uint8_t number[4];
  put32(number, static_cast<uint32_t>(r));
  return crc32(rec, recLen, crc32(number, 4));
}

void FileData::setRecord(int32_t r, const uint8_t* bytes) {
  // While the index comes from the key file, rec() tests the old bytes first, so damage is noticed
  // before it is overwritten.
  uint8_t* p = rec(r);
  // memmove, as `bytes` may overlap the record itself.
  std::memmove(p, bytes, recLen);
  put32(p + recLen, recordCheck(p, recLen, r));
}

void findDamaged(const uint8_t* first, std::size_t slot, std::size_t recLen, int32_t r, int32_t n,
                 std::vector<int32_t>* out) {
  int32_t k = 0;
  // The instruction takes eight bytes in native order, which gives the stored sums only on a
  // little-endian machine.
  if (haveCrcInstruction() && std::endian::native == std::endian::little) {
    for (; k + 4 <= n; k += 4) {
      const unsigned bad = fourDamaged(first + static_cast<std::size_t>(k) * slot, slot, recLen, r + k);
      // Ends at once when no bit is left, so four sound records cost one test. With r = 1, k = 4
      // and bad = 5 (bits 0 and 2), records 5 and 7 are added.
      for (int j = 0; bad >> j; ++j)
        if (bad >> j & 1) out->push_back(r + k + j);
    }
  }
  // What the groups of four left over, or every record when the instruction is not used: of 10
  // records the groups take 8 and this loop 2.
  for (; k < n; ++k) {
    const uint8_t* p = first + static_cast<std::size_t>(k) * slot;
    if (get32(p + recLen) != recordCheck(p, recLen, r + k)) out->push_back(r + k);
  }
}

void FileData::firstRead(int32_t r) const {
  const auto i = static_cast<std::size_t>(r - 1);
  // Records past the end of `checked`, such as ones appended since, are not tested.
  if (i >= checked.size() || checked[i]) return;
  checked[i] = 1;
  const uint8_t* p = recs.at(i * slot, slot);
  // Only raises the flag: rebuilding here would change the index under a search that is reading
  // it. StoreFile::Impl::guarded rebuilds afterwards and repeats the operation.
  if (get32(p + recLen) != recordCheck(p, recLen, r)) indexSuspect = true;
}

void FileData::rebuildIndex() {
  // Cleared before buildIndex, which reads every key through rec() and would otherwise test each
  // record against the index being replaced.
  indexFromKeyFile = false;
  indexSuspect = false;
  checked.clear();
  checked.shrink_to_fit();
  buildIndex();
  keyFileCurrent = false;
}

void FileData::appendRecord(const uint8_t* bytes) {
  uint8_t check[4];
  // The new record's number is count + 1, as count is raised only at the end.
  put32(check, recordCheck(bytes, recLen, count + 1));
  // May move the whole buffer, which is why `bytes` must not point into it.
  recs.append(bytes, recLen);
  recs.append(check, sizeof check);
  ++count;
}

uint64_t hash64(const void* data, std::size_t n, uint64_t seed) {
  // Multiply-and-shift over eight bytes at a time (MurmurHash64A's rounds).
  constexpr uint64_t m = 0xC6A4A7935BD1E995ull;
  constexpr int r = 47;
  const auto* p = static_cast<const uint8_t*>(data);
  // The length goes into the start value, so inputs that differ only in trailing zero bytes start
  // differently.
  uint64_t h = seed ^ (n * m);
  for (; n >= 8; n -= 8, p += 8) {
    uint64_t k = get64(p);
    k *= m;
    k ^= k >> r;
    k *= m;
    h ^= k;
    h *= m;
  }
  if (n > 0) {
    uint64_t k = 0;
    // The one to seven bytes left over, low byte first as get64 reads them, with zeros above.
    for (std::size_t i = 0; i < n; ++i) k |= static_cast<uint64_t>(p[i]) << (8 * i);
    h ^= k;
    h *= m;
  }
  h ^= h >> r;
  h *= m;
  h ^= h >> r;
  return h;
}

uint64_t newFileId() {
  static std::mt19937_64 gen([] {
    std::random_device rd;
    uint64_t seed = (static_cast<uint64_t>(rd()) << 32) ^ rd();
    // The clock is mixed in for platforms where random_device gives the same sequence on each run.
    return seed ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }());
  uint64_t id;
  // 0 is never handed out as an id.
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
  // A dot in a directory name or at the start of the file name begins no extension: "a.b/orders"
  // gives "a.b/orders.key" and ".orders" gives ".orders.key", while "orders.dat" gives
  // "orders.key".
  if (dot == std::string::npos || dot < baseStart || dot == baseStart) return path + extension;
  return path.substr(0, dot) + extension;
}

int readAll(EnvFile& file, std::vector<uint8_t>* out) {
  uint64_t size = 0;
  if (int err = file.size(&size)) return err;
  out->resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  if (int err = file.read(0, out->data(), out->size(), &got)) return err;
  // A file that yields fewer bytes than its size is no error here; *out is just shorter.
  out->resize(got);
  return 0;
}

// ---- record area ---------------------------------------------------------------

void RecordArea::reserve(std::size_t n) {
  if (n <= cap_) return;
  // Doubling keeps repeated appends cheap: from empty, a need of 10000 bytes gives 16384.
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
  // size_ counts the bytes at once, though none is read; at() loads them when they are asked for.
  size_ = lazyBytes_ = bytes;
  file_ = file;
  offset_ = offset;
  // Rounded up, so 65537 bytes make two chunks.
  loaded_.assign((bytes + kChunk - 1) / kChunk, 0);
}

void RecordArea::assign(std::vector<uint8_t> bytes) {
  clear();
  reserve(bytes.size());
  if (!bytes.empty()) std::memcpy(buf_.get(), bytes.data(), bytes.size());
  size_ = bytes.size();
}

// onReadFailure stays set, so it also outlives lazy() and assign(), which begin here.
void RecordArea::clear() {
  buf_.reset();
  size_ = cap_ = lazyBytes_ = 0;
  file_ = nullptr;
  loaded_.clear();
}

void RecordArea::resize(std::size_t n) {
  if (n >= size_) return;
  size_ = n;
  // Bytes appended after a cut must not count as backed by the file, or a later load would
  // overwrite them with the old ones.
  if (lazyBytes_ > n) lazyBytes_ = n;
}

void RecordArea::append(const uint8_t* p, std::size_t n) {
  reserve(size_ + n);
  std::memcpy(buf_.get() + size_, p, n);
  size_ += n;
}

void RecordArea::load(std::size_t off, std::size_t n) const {
  // Needs off < lazyBytes_. An n of 0 counts as one byte, so `last` never falls before off. With
  // off = 65000 and n = 1000, last is 65999 and chunks 0 and 1 are loaded.
  const std::size_t last = std::min(off + (n ? n : 1), lazyBytes_) - 1;
  for (std::size_t c = off / kChunk; c <= last / kChunk; ++c) {
    // A loaded chunk may hold changed records, and reading it again would lose them.
    if (loaded_[c]) continue;
    const std::size_t at = c * kChunk, len = std::min(kChunk, lazyBytes_ - at);
    std::size_t got = 0;
    int err = file_ ? file_->read(offset_ + at, buf_.get() + at, len, &got) : EBADF;
    if (err != 0 || got != len) {
      std::memset(buf_.get() + at + got, 0, len - got);
      // Marked before the handler runs, so that a handler which reads here again gets the zeros
      // and does not fail anew.
      loaded_[c] = 1;
      if (onReadFailure) onReadFailure(err);
      continue;
    }
    loaded_[c] = 1;
  }
}

// Example: 100000 lazy bytes, only chunk 0 loaded, and a range from 1000 to 120000. Successive
// calls end at 65536 (memory), 100000 (file) and 120000 (appended bytes, in memory), so peek
// copies, reads and copies.
std::size_t RecordArea::sameUntil(std::size_t off, std::size_t end) const {
  const bool memory = inMemory(off);
  std::size_t at = off;
  while (at < end && inMemory(at) == memory)
    at = at >= lazyBytes_ ? end : std::min((at / kChunk + 1) * kChunk, lazyBytes_);
  return std::min(at, end);
}

const uint8_t* RecordArea::peek(std::size_t off, std::size_t n, std::vector<uint8_t>& scratch,
                                std::vector<int>* failures) const {
  const std::size_t end = off + n;
  if (n == 0 || (inMemory(off) && sameUntil(off, end) == end)) return buf_.get() + off;
  // Only ever grown, so a caller can reuse one scratch for a whole pass.
  if (scratch.size() < n) scratch.resize(n);
  for (std::size_t at = off; at < end;) {
    const std::size_t to = sameUntil(at, end);
    uint8_t* into = scratch.data() + (at - off);
    if (inMemory(at)) {
      std::memcpy(into, buf_.get() + at, to - at);   // changed records live here
    } else {
      std::size_t got = 0;
      const int err = file_ ? file_->read(offset_ + at, into, to - at, &got) : EBADF;
      if (err != 0 || got != to - at) {
        std::memset(into + got, 0, to - at - got);
        failures->push_back(err);
      }
    }
    at = to;
  }
  return scratch.data();
}

void RecordArea::prefetch(std::size_t off, std::size_t n) const {
  if (n == 0 || off + n > size_) return;
  // Bytes still in the file stay there: a hint reads nothing.
  if (off < lazyBytes_ && !(loaded_[off / kChunk] && loaded_[(std::min(off + n, lazyBytes_) - 1) / kChunk])) return;
  constexpr std::size_t kCacheLine = 64;
  for (std::size_t at = off; at < off + n; at += kCacheLine) __builtin_prefetch(buf_.get() + at);
  __builtin_prefetch(buf_.get() + off + n - 1);   // the last line, when the bytes start inside a line
}

void RecordArea::loadAll() const {
  if (lazyBytes_ == 0) return;
  // One read for the lot when nothing is loaded yet, else chunk by chunk.
  bool none = std::none_of(loaded_.begin(), loaded_.end(), [](uint8_t l) { return l != 0; });
  // One read over the whole buffer is allowed only while no chunk is loaded, since it would
  // overwrite changes made in memory.
  if (none && file_) {
    std::size_t got = 0;
    int err = file_->read(offset_, buf_.get(), lazyBytes_, &got);
    if (err == 0 && got == lazyBytes_) {
      std::fill(loaded_.begin(), loaded_.end(), 1);
      return;
    }
  }
  // Also taken when the single read failed: going by chunks keeps those that can be read and
  // reports the others through onReadFailure.
  load(0, lazyBytes_);
}

}  // namespace kl::detail
