/*
 * Flags the people presumed living in two stages. One pass over the individuals decides everyone
 * whose own dates settle it and marks the undated. A pass over the marriages then gathers spouse
 * and parent-child links, and a worklist spreads the flag along them to undated people.
 */
#include "foundation/data/living.h"

#include "foundation/data/date_year.h"
#include "foundation/data/record_rules.h"

namespace kl {

std::vector<bool> presumedLiving(Database& db, int currentYear, int lifespan) {
  const int count = static_cast<int>(db.INDIVID.records());
  std::vector<bool> living(count + 1, false);
  std::vector<bool> undated(count + 1, false);   // no year of any event
  // The relatives of each person who might carry a presumption over.
  std::vector<std::vector<int>> relatives(count + 1);

  for (int rin = 1; rin <= count; ++rin) {
    if (!readLiveIndividual(db, rin)) continue;
    const IndRecord& ind = db.IND;
    const bool died = !ind.DEATHDATE.clip().empty() || !ind.BURDATE.clip().empty();
    int born = dateYear(ind.BIRTHDATE.view());
    if (born == 0) born = dateYear(ind.CHRDATE.view());
    // With a lifespan of 110 and current year 2024, a birth in 1914 gives 110 and counts as
    // living; 1913 gives 111 and does not.
    if (!died && born != 0) living[rin] = currentYear - born <= lifespan;
    undated[rin] = !died && born == 0;
  }
  const int marriages = static_cast<int>(db.MARRIAGE.records());
  const auto link = [&](int a, int b) {
    // Empty entries hold 0, and a number past the end would index outside the vectors.
    if (a <= 0 || b <= 0 || a > count || b > count || a == b) return;
    relatives[a].push_back(b);
    relatives[b].push_back(a);
  };
  for (int mrin = 1; mrin <= marriages; ++mrin) {
    if (!readLiveMarriage(db, mrin)) continue;
    const MarRecord& m = db.MAR;
    link(m.HUSBAND, m.WIFE);
    for (int k = 1; k <= 20; ++k) {
      link(m.CHILD[k], m.HUSBAND);
      link(m.CHILD[k], m.WIFE);
    }
  }
  // Carry the presumption through chains of undated relatives.
  std::vector<int> pending;
  for (int rin = 1; rin <= count; ++rin)
    if (living[rin]) pending.push_back(rin);
  while (!pending.empty()) {
    const int rin = pending.back();
    pending.pop_back();
    for (int other : relatives[rin]) {
      // A dated, dead or deleted person stops the chain here. Nobody is pushed twice, so loops of
      // relatives still end.
      if (!undated[other] || living[other]) continue;
      living[other] = true;
      pending.push_back(other);
    }
  }
  return living;
}

}  // namespace kl
