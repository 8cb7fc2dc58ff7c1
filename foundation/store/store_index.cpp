// The key index kept in memory in key order, and its saved copy, the key
// file (see docs/file-format.md).
#include <algorithm>
#include <bit>
#include <cerrno>

#include "foundation/store/store_internal.h"

namespace kl::detail {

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

int loadKeyFile(Env& env, FileData& f) {
  std::unique_ptr<EnvFile> file;
  if (int err = env.open(siblingPath(f.path, ".key"), OpenMode::kRead, &file)) return err;
  constexpr int kRebuild = ENOENT;
  const std::size_t n = static_cast<std::size_t>(f.count);
  uint64_t size = 0;
  if (file->size(&size) != 0 || size != kKeyHeader + 2 * n + 4) return kRebuild;
  uint8_t p[kKeyHeader];
  std::size_t got = 0;
  if (file->read(0, p, kKeyHeader, &got) != 0 || got != kKeyHeader) return kRebuild;
  if (std::memcmp(p, kKeyMagic, 8) != 0 || get16(p + 8) != kKeyVersion) return kRebuild;
  if (get16(p + 10) != f.key.offset || get16(p + 12) != f.key.length || get16(p + 14) != f.recLen)
    return kRebuild;
  if (get64(p + 16) != f.header.fileId || get32(p + 24) != f.header.generation) return kRebuild;
  if (get32(p + 28) != n) return kRebuild;
  // The entries and the checksum straight into the index.
  std::vector<uint16_t> index(n + 2);
  if (file->read(kKeyHeader, index.data(), 2 * n + 4, &got) != 0 || got != 2 * n + 4) return kRebuild;
  const auto* raw = reinterpret_cast<const uint8_t*>(index.data());
  if (get32(raw + 2 * n) != crc32(raw, 2 * n, crc32(p, kKeyHeader))) return kRebuild;
  index.resize(n);
  if constexpr (std::endian::native != std::endian::little)
    for (uint16_t& r : index) r = get16(reinterpret_cast<const uint8_t*>(&r));
  // Each record exactly once (in range, none twice). That the order agrees
  // with the records needs no reading: the identity changes at every
  // committed change, so a key file that matches it was made from these very
  // records, unless they were damaged since, which their checksums tell as
  // they are first read (the index is then rebuilt).
  if (!entriesInRange(index.data(), n, n)) return kRebuild;
  // n entries in range are each record once when they mark n records.
  std::vector<uint64_t> seen((n + 64) / 64, 0);
  for (uint16_t r : index) seen[r / 64] |= uint64_t{1} << (r % 64);
  std::size_t marked = 0;
  for (uint64_t word : seen) marked += static_cast<std::size_t>(std::popcount(word));
  if (marked != n) return kRebuild;
  f.index = std::move(index);
  return 0;
}

int writeKeyFile(Env& env, FileData& f) {
  const std::size_t n = f.index.size();
  std::vector<uint8_t> b(kKeyHeader + 2 * n + 4, 0);
  uint8_t* p = b.data();
  std::memcpy(p, kKeyMagic, 8);
  put16(p + 8, kKeyVersion);
  put16(p + 10, static_cast<uint16_t>(f.key.offset));
  put16(p + 12, static_cast<uint16_t>(f.key.length));
  put16(p + 14, static_cast<uint16_t>(f.recLen));
  put64(p + 16, f.header.fileId);
  put32(p + 24, f.header.generation);
  put32(p + 28, static_cast<uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) put16(p + kKeyHeader + 2 * i, f.index[i]);
  put32(p + b.size() - 4, crc32(p, b.size() - 4));

  // A torn or lost write fails the checksum and is rebuilt; no sync needed.
  // The temporary name is made new, so that nothing standing there (a link
  // above all) is followed or truncated.
  const std::string tmp = siblingPath(f.path, kTempExtension);
  std::unique_ptr<EnvFile> file;
  if (int err = env.remove(tmp); err != 0 && err != ENOENT) return err;
  if (int err = env.open(tmp, OpenMode::kCreateNew, &file)) return err;
  int err = file->write(0, b.data(), b.size());
  file.reset();
  if (err == 0) err = env.rename(tmp, siblingPath(f.path, ".key"));
  if (err != 0) env.remove(tmp);
  return err;
}

}  // namespace kl::detail
