// The record store against SQLite doing the same work in the same run, at
// the largest file the program can address (32,767 individuals). Each
// benchmark times both sides in every iteration and reports
// ratio = store time / SQLite time (below 1: the store is faster). The
// key-order read is also set against copying the records out of a plain
// array (ratio_array, target within 10).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/data/database.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kl::Database;

constexpr int kPeople = 32767;
// Each marriage takes two new people, so 10,000 of them use RINs 1 to 20000 and stay within
// kPeople.
constexpr int kMarriages = 10000;
constexpr int kPlaces = 2000;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// mkdtemp writes the final name over the X's, so the template has to be a writable array; the
// return copies it into a string.
std::string tempDir() {
  char tmpl[] = "/tmp/kl-bench-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
  return tmpl;
}

// Surname^Given names, as the program stores them, with many duplicates.
const std::vector<std::string>& names() {
  // Made once from a fixed seed, so the store, SQLite and the look-ups all work with the same
  // names.
  static const std::vector<std::string> all = [] {
    static const char* sur[] = {"SMITH", "JONES", "Brown", "JOHNSON", "van Dyke", "MILLER", "Young",
                                "DAVIS", "GARCIA", "RODRIGUEZ", "WILSON", "MARTINEZ", "ANDERSON",
                                "TAYLOR", "THOMAS", "HERNANDEZ", "MOORE", "MARTIN", "JACKSON", "LEE"};
    static const char* giv[] = {"John", "Mary", "William", "Elizabeth", "James", "Sarah", "George",
                                "Ann", "Thomas", "Margaret", "Henry", "Jane", "Joseph", "Alice"};
    std::mt19937 rng(42);
    std::vector<std::string> v;
    for (int i = 0; i < kPeople; ++i) {
      std::string s = std::string(sur[rng() % 20]) + std::to_string(rng() % 400) + "^" + giv[rng() % 14] +
                      " " + giv[rng() % 14];
      // The name field's 32 bytes. The longest name these lists can make, such as
      // RODRIGUEZ399^Elizabeth Elizabeth, is 9 + 3 + 1 + 9 + 1 + 9 = 32, so nothing is cut now; a
      // longer entry in a list would be.
      v.push_back(s.substr(0, 32));
    }
    return v;
  }();
  return all;
}

// Depends on `i` alone, so both sides store identical records. `i` counts from 0 while RINs count
// from 1: person(0) becomes RIN 1, with place 1 and marriage 1.
kl::IndRecord person(int i) {
  kl::IndRecord r{};
  r.NAME = names()[static_cast<std::size_t>(i)];
  r.SEX = i % 2 ? "M" : "F";
  r.BIRTHDATE = "05 MAR 1851";
  r.BIRTHPLACE = i % kPlaces + 1;
  r.MRIN[1] = i % kMarriages + 1;
  return r;
}

void nameFiles(Database& db, const std::string& dir) {
  db.nameFilesIn(dir);
  
}

// ---- SQLite side ---------------------------------------------------------------------

struct Sql {
  // Throws when the file can't be opened or made. A negative cache_size is in KiB, so this allows
  // 64 MiB.
  explicit Sql(const std::string& path) {
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite open");
    exec("PRAGMA cache_size=-65536");  // room for the whole database, as the store has
  }
  ~Sql() {
    // Every statement has to be finalized first, since sqlite3_close refuses to close a connection
    // that still has some.
    for (auto& [_, s] : stmts) sqlite3_finalize(s);
    sqlite3_close(db);
  }
  void exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      // The message is copied before it is freed, as SQLite owns the buffer.
      std::string e = err ? err : "?";
      sqlite3_free(err);
      throw std::runtime_error(e);
    }
  }
  // Prepares each SQL text once and hands out the same statement afterwards, so parsing is not
  // charged to every row. The reset makes it ready to run again but keeps the old bindings, so
  // callers bind every parameter anew. Asking for the same text again also ends a read still in
  // progress on it.
  sqlite3_stmt* stmt(const char* sql) {
    auto& s = stmts[sql];
    if (!s && sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sql);
    sqlite3_reset(s);
    return s;
  }
  sqlite3* db = nullptr;
  std::map<std::string, sqlite3_stmt*> stmts;
};

void sqlSchema(Sql& s) {
  // The indexes end in the record number, which puts equal names in a fixed order, lowest number
  // first. The name is kept apart from `rec` because an index can't look inside the blob.
  s.exec("CREATE TABLE ind(rin INTEGER PRIMARY KEY, name BLOB, rec BLOB);"
         "CREATE INDEX ind_name ON ind(name, rin);"
         "CREATE TABLE mar(mrin INTEGER PRIMARY KEY, rec BLOB);"
         "CREATE TABLE pla(pn INTEGER PRIMARY KEY, name BLOB, rec BLOB);"
         "CREATE INDEX pla_name ON pla(name, pn);");
}

void sqlAddPeople(Sql& s) {
  // One transaction for all rows, to match the single commit on the store's side; without it
  // SQLite would commit every insert by itself.
  s.exec("BEGIN");
  for (int i = 0; i < kPeople; ++i) {
    kl::IndRecord r = person(i);
    sqlite3_stmt* st = s.stmt("INSERT INTO ind(rin, name, rec) VALUES(?, ?, ?)");
    sqlite3_bind_int(st, 1, i + 1);
    // Binds the whole 32-byte field, not just the text. Blobs compare byte by byte with their
    // length, so look-ups must bind the same width to find a row.
    sqlite3_bind_blob(st, 2, r.NAME.b, 32, SQLITE_TRANSIENT);
    sqlite3_bind_blob(st, 3, &r, sizeof r, SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error("insert");
  }
  s.exec("COMMIT");
}

// ---- prepared databases ----------------------------------------------------------------

// One store and one SQLite database holding the same 32,767 individuals,
// 10,000 marriages and 2,000 places; made once, copied by the benchmarks
// that change them.
struct Prepared {
  // The SQLite file goes into the same directory as the store's files, so copying the directory
  // copies both sides.
  Prepared() : dir(tempDir()) {
    Database db;
    nameFiles(db, dir);
    db.store.attach(dir);
    // All five files are created, also the two that stay empty here.
    for (kl::StoreFile* f : {&db.INDIVID, &db.MARRIAGE, &db.PLACE, &db.HISTORY, &db.USERID}) f->create();
    for (int i = 0; i < kPeople; ++i) {
      db.IND = person(i);
      db.INDIVID.add();
    }
    for (int i = 0; i < kMarriages; ++i) {
      kl::clearRecord(db.MAR);
      db.MAR.HUSBAND = 2 * i + 1;
      db.MAR.WIFE = 2 * i + 2;
      db.MARRIAGE.add();
    }
    for (int i = 0; i < kPlaces; ++i) {
      // 7 and 2000 share no factor, so each number from 0 to 1999 comes up exactly once but out of
      // order: 0, 7, 14, and at i = 286 it wraps to 2. The key order thus differs from the record
      // order.
      db.PLA.NAME = "Place " + std::to_string(i * 7 % kPlaces);
      db.PLACE.add();
    }
    if (!db.store.commit()) throw std::runtime_error("commit");
    db.store.detach();  // saves the key files

    Sql s(dir + "/sqlite.db");
    sqlSchema(s);
    sqlAddPeople(s);
    s.exec("BEGIN");
    for (int i = 0; i < kMarriages; ++i) {
      // The same couples as in the store: marriage 1 joins RINs 1 and 2, marriage 10000 joins
      // 19999 and 20000.
      kl::MarRecord m{};
      m.HUSBAND = 2 * i + 1;
      m.WIFE = 2 * i + 2;
      sqlite3_stmt* st = s.stmt("INSERT INTO mar(mrin, rec) VALUES(?, ?)");
      sqlite3_bind_int(st, 1, i + 1);
      sqlite3_bind_blob(st, 2, &m, sizeof m, SQLITE_TRANSIENT);
      sqlite3_step(st);
    }
    for (int i = 0; i < kPlaces; ++i) {
      kl::PlaRecord p{};
      p.NAME = "Place " + std::to_string(i * 7 % kPlaces);
      sqlite3_stmt* st = s.stmt("INSERT INTO pla(pn, name, rec) VALUES(?, ?, ?)");
      sqlite3_bind_int(st, 1, i + 1);
      sqlite3_bind_blob(st, 2, p.NAME.b, 32, SQLITE_TRANSIENT);
      sqlite3_bind_blob(st, 3, &p, sizeof p, SQLITE_TRANSIENT);
      sqlite3_step(st);
    }
    s.exec("COMMIT");
  }
  ~Prepared() { fs::remove_all(dir); }
  std::string dir;
};

// One instance for the whole run; its directory goes when the program ends. Benchmarks that change
// data must work on a copy of it.
Prepared& prepared() {
  static Prepared p;
  return p;
}

void copyDir(const std::string& from, const std::string& to) {
  // The target is cleared first, so the copy holds nothing but the source's files and meets none
  // that already exist.
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

// The ratios of the run, printed at the end.
std::map<std::string, double>& summary() {
  static std::map<std::string, double> m;
  return m;
}

// `ours` and `theirs` are seconds summed over all iterations: 0.5 s over 5 iterations shows as 100
// ms. The ratio needs no division by the count, as both sides ran equally often. `what` is the key
// in the summary, so two benchmarks must not share one.
void report(benchmark::State& state, const char* what, double ours, double theirs) {
  state.counters["store_ms"] = ours * 1e3 / static_cast<double>(state.iterations());
  state.counters["sqlite_ms"] = theirs * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio"] = ours / theirs;
  summary()[what] = ours / theirs;
}

// ---- benchmarks ------------------------------------------------------------------------

void BM_AddOneByOne(benchmark::State& state) {
  const std::string a = tempDir(), b = tempDir();
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    // Every iteration starts from an empty directory, so no add is made to a file filled by the
    // one before.
    fs::remove_all(a);
    fs::create_directory(a);
    auto db = std::make_unique<Database>();
    nameFiles(*db, a);
    db->store.attach(a);
    db->INDIVID.create();
    // Commits the new file before the clock starts, so that only the adds and their own commit are
    // timed.
    db->store.commit();
    auto t0 = Clock::now();
    for (int i = 0; i < kPeople; ++i) {
      db->IND = person(i);
      db->INDIVID.add();
    }
    if (!db->store.commit()) state.SkipWithError("commit");
    auto t1 = Clock::now();
    // Closed after the second clock reading, so the closing work is not counted as adding.
    db.reset();

    // The old file must go, or creating the tables would fail because they exist.
    fs::remove(b + "/sqlite.db");
    Sql s(b + "/sqlite.db");
    sqlSchema(s);
    auto t2 = Clock::now();
    sqlAddPeople(s);
    auto t3 = Clock::now();
    ours += seconds(t1 - t0);
    theirs += seconds(t3 - t2);
    // The benchmark's own time column shows the store alone; SQLite's time appears only in the
    // counters.
    state.SetIterationTime(seconds(t1 - t0));
  }
  report(state, "add 32767 one by one, one unit", ours, theirs);
  fs::remove_all(a);
  fs::remove_all(b);
}

void BM_ReadAllInKeyOrder(benchmark::State& state) {
  const std::string dir = prepared().dir;
  Database db;
  nameFiles(db, dir);
  db.store.attach(dir);
  Sql s(dir + "/sqlite.db");
  // The plain baseline: the records in an array, the key order known.
  std::vector<kl::IndRecord> array(kPeople);
  std::vector<uint16_t> order(kPeople);
  // After NAME_KEY.get(n) the nth record by name is in db.IND and pointer() tells its number. One
  // untimed pass keeps both: the record at its number, and the number at its place in the key
  // order.
  for (int n = 1; n <= kPeople; ++n) {
    db.NAME_KEY.get(n);
    order[static_cast<std::size_t>(n - 1)] = static_cast<uint16_t>(db.INDIVID.pointer());
    array[static_cast<std::size_t>(db.INDIVID.pointer() - 1)] = db.IND;
  }
  double ours = 0, theirs = 0, plain = 0;
  kl::IndRecord out;
  for (auto _ : state) {
    auto t0 = Clock::now();
    // All three reads add to one sum, which keeps each of them from being optimized away.
    long sum = 0;
    for (int n = 1; n <= kPeople; ++n) {
      db.NAME_KEY.get(n);
      sum += db.IND.BIRTHPLACE;
    }
    auto t1 = Clock::now();
    sqlite3_stmt* st = s.stmt("SELECT rec FROM ind ORDER BY name, rin");
    while (sqlite3_step(st) == SQLITE_ROW) {
      // Copied out at once, because the blob's memory is only valid until the next step.
      std::memcpy(&out, sqlite3_column_blob(st, 0), sizeof out);
      sum += out.BIRTHPLACE;
    }
    auto t2 = Clock::now();
    // Follows the key order through an array laid out by record number, so it jumps about in
    // memory in the order the store's records are asked for.
    for (uint16_t r : order) {
      std::memcpy(&out, &array[r - 1u], sizeof out);
      benchmark::DoNotOptimize(out);
      sum += out.BIRTHPLACE;
    }
    auto t3 = Clock::now();
    benchmark::DoNotOptimize(sum);
    ours += seconds(t1 - t0);
    theirs += seconds(t2 - t1);
    plain += seconds(t3 - t2);
    state.SetIterationTime(seconds(t1 - t0));
  }
  report(state, "read 32767 in key order by position", ours, theirs);
  state.counters["ratio_array"] = ours / plain;
  summary()["read in key order, against a plain array"] = ours / plain;
}

void BM_ExactLookups(benchmark::State& state) {
  const std::string dir = prepared().dir;
  Database db;
  nameFiles(db, dir);
  db.store.attach(dir);
  Sql s(dir + "/sqlite.db");
  std::mt19937 rng(7);
  // Drawn once, before the timing, and used for both sides in the same order; a person may be
  // picked more than once.
  std::vector<int> picks(10000);
  for (int& p : picks) p = static_cast<int>(rng() % kPeople);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    long found = 0;
    auto t0 = Clock::now();
    for (int p : picks) {
      // A look-up by key takes its search value from the record buffer, so the name is set there
      // first.
      db.IND.NAME = names()[static_cast<std::size_t>(p)];
      found += db.INDIVID.get(db.NAME_KEY);
    }
    auto t1 = Clock::now();
    for (int p : picks) {
      kl::FixedString<32> key(names()[static_cast<std::size_t>(p)]);
      // With several people of one name, the ordering makes this the one with the lowest RIN.
      sqlite3_stmt* st = s.stmt("SELECT rin, rec FROM ind WHERE name = ? ORDER BY name, rin LIMIT 1");
      // No copy is needed: `key` lives through the step below, and the next pass binds a new one
      // before it steps again.
      sqlite3_bind_blob(st, 1, key.b, 32, SQLITE_STATIC);
      if (sqlite3_step(st) == SQLITE_ROW) {
        std::memcpy(&db.IND, sqlite3_column_blob(st, 1), sizeof db.IND);
        ++found;
      }
    }
    auto t2 = Clock::now();
    // 10,000 hits from each side; any miss makes the sum fall short.
    if (found != 20000) state.SkipWithError("a look-up failed");
    ours += seconds(t1 - t0);
    theirs += seconds(t2 - t1);
    state.SetIterationTime(seconds(t1 - t0));
  }
  report(state, "10000 exact look-ups by key", ours, theirs);
}

// Opening until the first record in key order is in the buffer. Without key
// files the store rebuilds its keys; SQLite rebuilds its indexes.
void BM_Open(benchmark::State& state) {
  const bool keyFiles = state.range(0) != 0;
  const std::string dir = tempDir();
  // Works on a copy, since this benchmark deletes key files and drops indexes that others rely on.
  copyDir(prepared().dir, dir);
  // Drops the indexes once up front. Each iteration then creates them inside the timing and drops
  // them again after it.
  if (!keyFiles) {
    Sql s(dir + "/sqlite.db");
    s.exec("DROP INDEX ind_name; DROP INDEX pla_name");
  }
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    // Needed in every iteration, because the store saves its key files again when it is closed.
    if (!keyFiles) {
      fs::remove(dir + "/individ.key");
      fs::remove(dir + "/place.key");
    }
    auto db = std::make_unique<Database>();
    auto t0 = Clock::now();
    nameFiles(*db, dir);
    db->store.attach(dir);
    // Reading the first entry of both keys brings any rebuilding into the timed part, whether it
    // is done on opening or on first use.
    db->NAME_KEY.get(1);
    db->PLACE_KEY.get(1);
    auto t1 = Clock::now();
    db.reset();

    auto t2 = Clock::now();
    {
      Sql s(dir + "/sqlite.db");
      if (!keyFiles) s.exec("CREATE INDEX ind_name ON ind(name, rin); CREATE INDEX pla_name ON pla(name, pn)");
      sqlite3_stmt* st = s.stmt("SELECT rec FROM ind ORDER BY name, rin LIMIT 1");
      sqlite3_step(st);
      st = s.stmt("SELECT rec FROM pla ORDER BY name, pn LIMIT 1");
      sqlite3_step(st);
      // Read before the clean-up and before the connection closes, as the store's side also leaves
      // out its closing.
      auto t3 = Clock::now();
      theirs += seconds(t3 - t2);
      // The two reads stopped at their first row and are still open; SQLite won't drop an index
      // while they are.
      for (auto& entry : s.stmts) sqlite3_reset(entry.second);
      if (!keyFiles) s.exec("DROP INDEX ind_name; DROP INDEX pla_name");
    }
    ours += seconds(t1 - t0);
    state.SetIterationTime(seconds(t1 - t0));
  }
  report(state, keyFiles ? "open with key files" : "open without key files (rebuild)", ours, theirs);
  fs::remove_all(dir);
}

// One committed unit of 20 rewrites across three files (key changes included).
void BM_CommitTwentyPuts(benchmark::State& state) {
  // A copy again, as the changed names would spoil the look-ups in the shared databases.
  const std::string dir = tempDir();
  copyDir(prepared().dir, dir);
  Database db;
  nameFiles(db, dir);
  db.store.attach(dir);
  Sql s(dir + "/sqlite.db");
  std::mt19937 rng(11);
  double ours = 0, theirs = 0;
  int round = 0;
  for (auto _ : state) {
    ++round;
    std::vector<int> rins(10), mrins(5), pns(5);
    for (int& r : rins) r = static_cast<int>(rng() % kPeople) + 1;
    for (int& m : mrins) m = static_cast<int>(rng() % kMarriages) + 1;
    for (int& p : pns) p = static_cast<int>(rng() % kPlaces) + 1;
    // A new name each round, so the keys really change every time. All 15 renamed records of a
    // round share it, which puts duplicates into the keys too.
    const std::string newName = "CHANGED" + std::to_string(round) + "^X";

    auto t0 = Clock::now();
    // Each record is read before it is written, so that put() changes one field and keeps the
    // rest. The same number may be drawn twice in a round.
    for (int r : rins) {
      db.INDIVID.get(r);
      db.IND.NAME = newName;
      db.INDIVID.put();
    }
    for (int m : mrins) {
      db.MARRIAGE.get(m);
      db.MAR.CHILD[1] = round;
      db.MARRIAGE.put();
    }
    for (int p : pns) {
      db.PLACE.get(p);
      db.PLA.NAME = newName;
      db.PLACE.put();
    }
    if (!db.store.commit()) state.SkipWithError("commit");
    auto t1 = Clock::now();

    // The same 20 changes in one transaction, against the store's single commit above.
    s.exec("BEGIN");
    for (int r : rins) {
      sqlite3_stmt* st = s.stmt("SELECT rec FROM ind WHERE rin = ?");
      sqlite3_bind_int(st, 1, r);
      sqlite3_step(st);
      kl::IndRecord rec;
      // The record is copied out of SQLite's memory, changed there, and bound whole in the update.
      std::memcpy(&rec, sqlite3_column_blob(st, 0), sizeof rec);
      rec.NAME = newName;
      // Both columns are set: `name` feeds the index, `rec` holds the record with the same name
      // inside. Setting only one would leave them in disagreement.
      st = s.stmt("UPDATE ind SET name = ?, rec = ? WHERE rin = ?");
      sqlite3_bind_blob(st, 1, rec.NAME.b, 32, SQLITE_TRANSIENT);
      sqlite3_bind_blob(st, 2, &rec, sizeof rec, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 3, r);
      sqlite3_step(st);
    }
    for (int m : mrins) {
      sqlite3_stmt* st = s.stmt("SELECT rec FROM mar WHERE mrin = ?");
      sqlite3_bind_int(st, 1, m);
      sqlite3_step(st);
      kl::MarRecord rec;
      std::memcpy(&rec, sqlite3_column_blob(st, 0), sizeof rec);
      rec.CHILD[1] = round;
      // No name column here, so this update touches no index of its own, unlike the other two.
      st = s.stmt("UPDATE mar SET rec = ? WHERE mrin = ?");
      sqlite3_bind_blob(st, 1, &rec, sizeof rec, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 2, m);
      sqlite3_step(st);
    }
    for (int p : pns) {
      sqlite3_stmt* st = s.stmt("SELECT rec FROM pla WHERE pn = ?");
      sqlite3_bind_int(st, 1, p);
      sqlite3_step(st);
      kl::PlaRecord rec;
      std::memcpy(&rec, sqlite3_column_blob(st, 0), sizeof rec);
      rec.NAME = newName;
      st = s.stmt("UPDATE pla SET name = ?, rec = ? WHERE pn = ?");
      sqlite3_bind_blob(st, 1, rec.NAME.b, 32, SQLITE_TRANSIENT);
      sqlite3_bind_blob(st, 2, &rec, sizeof rec, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 3, p);
      sqlite3_step(st);
    }
    s.exec("COMMIT");
    auto t2 = Clock::now();
    ours += seconds(t1 - t0);
    theirs += seconds(t2 - t1);
    state.SetIterationTime(seconds(t1 - t0));
  }
  report(state, "one unit of 20 puts across three files", ours, theirs);
  // Detaching saves the key files, so it has to come while the directory still exists.
  db.store.detach();
  fs::remove_all(dir);
}

// Manual timing relies on every iteration calling SetIterationTime. The counts are fixed, so the
// set-up and the SQLite work outside the reported time can't stretch the run.
BENCHMARK(BM_AddOneByOne)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadAllInKeyOrder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_ExactLookups)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
// Argument 1 opens with the key files in place, 0 without them.
BENCHMARK(BM_Open)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_CommitTwentyPuts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own flags out of the arguments, so whatever remains is unknown and ends
  // the program with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Builds the shared databases before any benchmark starts, so the long fill does not fall into
  // the first one that asks.
  prepared();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nstore time / other time (below 1: the store is faster)\n");
  // Holds only the benchmarks that ran, sorted by their text, not in the order of running.
  for (const auto& [what, ratio] : summary()) std::printf("  %-45s %6.2f\n", what.c_str(), ratio);
  return 0;
}
