// The research commands of the command line: each opens the database to
// read and prints what it finds.
#include <functional>
#include <string_view>

#include "foundation/data/record_rules.h"
#include "research/research.h"

namespace kl::research {

namespace {

// Thrown by the fatal handler of the store, so that a failed read deep inside a command unwinds to
// withDatabase, which turns it into a message and status 2.
struct CannotRead {
  std::string file;
  int code;
};

// Opens the last committed state of the database in `dir` (also while the
// program runs on it), runs `work` on it and closes it; 2 with a
// message when the database cannot be read, else what `work` returns.
int withDatabase(const std::string& directory, std::ostream& err, const std::function<int(Database&)>& work) {
  // "/data//" becomes "/data"; a lone "/" is kept, as the loop stops at one character.
  std::string dir = directory;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  Database db;
  db.store.setFatalHandler([](const std::string& file, int code, std::string_view) {
    throw CannotRead{file, code};
  });
  if (!db.store.attachSnapshot(dir)) {
    const std::string& at = db.store.errorFile();
    // The file at fault is named only if the store knows it; otherwise the message goes straight
    // to the error text.
    err << "kinledger: cannot read the database in " << dir << ": " << (at.empty() ? "" : at + ": ")
        << db.error() << "\n";
    return 2;
  }
  db.nameFilesIn(dir);
  // A null result means that the files opened; otherwise it is the file that did not, whose own
  // name serves when the store gives none.
  if (const StoreFile* file = db.openDataFiles()) {
    const std::string& at = db.store.errorFile();
    err << "kinledger: cannot open " << (at.empty() ? file->name() : at) << ": " << db.error() << "\n";
    // The snapshot is attached by now, so this early return has to detach it too.
    db.store.detach();
    return 2;
  }
  int status = 2;
  try {
    status = work(db);
  } catch (const CannotRead& e) {
    err << "kinledger: cannot read " << e.file << ": " << errorText(e.code) << "\n";
    status = 2;
  }
  // Reached both after a normal end and after a caught read error. The work must keep no use of
  // the database beyond this point.
  db.store.detach();
  return status;
}

std::string count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Prints each group with its number of findings, then the total. The status is 0 for nothing
// found, 1 for findings and 2 when the database cannot be read.
int verifyCommand(const std::string& dir, const VerifyLimits& limits, int currentYear, std::ostream& out,
                  std::ostream& err) {
  return withDatabase(dir, err, [&](Database& db) {
    const std::vector<FindingGroup> groups = verifyFamily(db, limits, currentYear);
    std::size_t total = 0;
    for (const FindingGroup& g : groups) {
      out << g.title << " (" << g.lines.size() << "):\n";
      for (const std::string& line : g.lines) out << "  " << line << "\n";
      out << "\n";
      total += g.lines.size();
    }
    if (total == 0) {
      out << "Nothing found.\n";
      return 0;
    }
    out << count(total, "finding.", "findings.") << "\n";
    return 1;
  });
}

int relationshipCommand(const std::string& dir, const std::string& rin1, const std::string& rin2,
                        std::ostream& out, std::ostream& err) {
  // A RIN is 1 to 5 digits and at most 32767.
  const auto number = [](const std::string& s) {
    // The limit of five digits also keeps std::stoi in range. 0 stands for "not a RIN", so "0",
    // "12a" and "40000" are all refused, while "007" is read as 7.
    if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return 0;
    const int n = std::stoi(s);
    return n <= 32767 ? n : 0;
  };
  const int a = number(rin1), b = number(rin2);
  // Both numbers are checked before the database is opened, and the first bad one is reported.
  for (const std::string* s : {&rin1, &rin2})
    if (number(*s) == 0) {
      err << "kinledger: '" << *s << "' is not a RIN (a number from 1 to 32767)\n";
      return 2;
    }
  return withDatabase(dir, err, [&](Database& db) {
    // Both must be live individuals before describeRelationship is asked; the first that is not
    // ends the command with status 2.
    for (int rin : {a, b})
      if (!readLiveIndividual(db, rin)) {
        err << "kinledger: there is no individual with RIN " << rin << " in " << dir << "\n";
        return 2;
      }
    const std::vector<std::string> lines = describeRelationship(db, a, b);
    for (const std::string& line : lines) out << line << "\n";
    // As in the other commands, 0 means that nothing was found and 1 that something was. The test
    // goes by the opening words of the one line, so a change to that wording in
    // describeRelationship changes the status.
    return lines.size() == 1 && lines[0].rfind("No relationship", 0) == 0 ? 0 : 1;
  });
}

// Lists the pairs in the order of findDuplicates, best score first, each with its reasons. Returns
// 0 without pairs, 1 with pairs and 2 when the database cannot be read.
int duplicatesCommand(const std::string& dir, std::ostream& out, std::ostream& err) {
  return withDatabase(dir, err, [&](Database& db) {
    const std::vector<Duplicate> pairs = findDuplicates(db);
    for (const Duplicate& d : pairs) {
      out << "Score " << d.score << ": RIN " << d.a << " " << d.nameA << " and RIN " << d.b << " " << d.nameB
          << ": ";
      for (std::size_t k = 0; k < d.reasons.size(); ++k) out << (k ? ", " : "") << d.reasons[k];
      out << "\n";
    }
    if (pairs.empty()) {
      out << "No likely duplicates.\n";
      return 0;
    }
    out << count(pairs.size(), "pair that may be one person.", "pairs that may be one person.") << "\n";
    return 1;
  });
}

}  // namespace kl::research
