// The family as the web site shows it: read once from the database, texts in
// UTF-8, the rule for people presumed living already applied, so that the
// pages never see what they must not show.
#pragma once

#include <string>
#include <vector>

#include "foundation/data/database.h"
#include "web/web_site.h"

namespace kl::web {

struct Event {
  std::string label;   // "Birth", "Christening", "Death", "Burial", "Marriage"
  std::string date;    // as stored, in UTF-8; may be empty
  int place = 0;       // a live place number, else 0
};

struct Ordinance {
  std::string label;   // "Baptism", "Endowment", "Sealed to parents", "Sealed to spouse"
  std::string date;
  std::string temple;
};

struct Person {
  bool shown = false;          // live and not omitted: the person has a page
  bool hidden = false;         // presumed living and private: "Living", nothing more
  std::string surname, given;  // UTF-8; hidden people have neither
  std::string name;            // given names, a blank, the surname; "Living"
  std::string surnameKey;      // the stored surname in capitals, for grouping
  std::string soundex;         // of the stored surname
  std::string sex;             // "Male", "Female" or ""
  std::vector<Event> events;   // those with a date or a place
  std::vector<Ordinance> ordinances;
  std::vector<std::string> notes;  // lines, blank lines at the end left off
  int parents = 0;             // a shown marriage, else 0
  std::vector<int> marriages;  // shown marriages, in his order, each once
  int birthYear = 0, deathYear = 0;
};

struct Marriage {
  bool shown = false;             // live, with at least one shown partner
  int husband = 0, wife = 0;      // shown people, else 0
  Event event;                    // empty when both partners are hidden
  Ordinance sealing;
  std::vector<int> children;      // shown people, in order, each once
};

struct Submitter {
  std::string title, name, address1, address2, phone, stake, stakeNumber;
};

struct Family {
  std::vector<Person> people;        // index: RIN (0 unused)
  std::vector<Marriage> marriages;   // index: MRIN (0 unused)
  std::vector<std::string> places;   // index: place number, "" for none
  Submitter submitter;

  const Person* person(int rin) const {
    return rin > 0 && rin < static_cast<int>(people.size()) && people[rin].shown ? &people[rin] : nullptr;
  }
  const Marriage* marriage(int mrin) const {
    return mrin > 0 && mrin < static_cast<int>(marriages.size()) && marriages[mrin].shown ? &marriages[mrin]
                                                                                        : nullptr;
  }
  // The other partner of a shown marriage, 0 when unknown or not shown.
  int spouseOf(const Marriage& m, int rin) const { return m.husband == rin ? m.wife : m.husband; }
};

// Reads every individual, marriage, place, note and the submitter. The
// store's fatal handler is the caller's; a read that fails leaves a record
// out as if deleted.
Family readFamily(Database& db, WebLiving living, int currentYear);

}  // namespace kl::web
