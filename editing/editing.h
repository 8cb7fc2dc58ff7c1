// Record editing: the individual and marriage forms, place names, the
// marriage list, the order windows, deletion and the notes editor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/program/program.h"

namespace kl {

// Shows the individual form for `rin`, or for 0 first asks whether a new
// (N) or an existing (E, through the name search) individual is meant; `sex`
// prefills a new one's sex. Saves the form's record (place names may be
// added); sets p.EDIT_RESULT to say what happened. Returns the RIN edited,
// made or chosen, or 0 when nothing was.
int16_t EDIT_RIN(Program& p, int16_t rin, std::string_view title, std::string_view sex);

// The order of the place list.
enum class PlaceOrder : int { kByName = 1, kByNumber = 2 };
// Shows the place list, ten a page, opened at `name` (by name) or at the
// first record (by number). Changes nothing. Returns the chosen place's
// stored name, or "" on Esc or when there is nothing to choose.
std::string PLACE_NAME(Program& p, std::string_view name, PlaceOrder order);

// Shows the marriage form for entry `entry` (1-8) of individual `rin`'s
// marriages and saves its dates, place and temple. An empty entry first makes
// the marriage, with a spouse asked for through EDIT_RIN, entered in both
// partners' lists. Does nothing for nobody or an entry outside 1..8.
void MARRIAGE_FORM(Program& p, int16_t rin, int16_t entry);

// What the marriage list offers below the marriages.
enum class MarriageListMode : int {
  kChooseOrAdd = 0,   // "--Add Marriage--" on the first empty entry
  kChooseOnly = 1,    // only the marriages there are
};
// Shows individual `rin`'s marriages (MRIN, spouse's RIN and name) under a
// bar. Adding opens MARRIAGE_FORM on the empty entry and shows the list
// again. Returns the entry chosen (1-8), or 0 on Esc (or Enter on no
// marriage in kChooseOnly).
int16_t MULTMAR(Program& p, int16_t rin, MarriageListMode mode);

// Shows `rin`'s marriages with a new position typed in front of each; F9
// saves the new order of IND.MRIN when the numbers are exactly 1 to n, Esc
// leaves it as it was.
void ORDERMAR(Program& p, int16_t rin);
// The same for the children of marriage `mrin` (MAR.CHILD).
void ARRCHILD(Program& p, int16_t mrin);
// Asks Y/N whether individual `rin` (shown as `name`) is to be deleted; on Y
// marks the record free ("@^@") and rewrites every link to and from it: his
// marriages, his parents' child list and his notes.
void DELINDIV(Program& p, int16_t rin, std::string_view name);
// Shows the notes editor (five lines of 70) for individual `rin`, shown as
// `name`; saves the lines as a new chain of HISTORY records from IND.HISTORY.
// A blank first line keeps the notes as they were.
void HISTEDIT(Program& p, int16_t rin, std::string_view name);

// The reasons a link between two people is refused.
namespace refusal {
inline constexpr std::string_view kPersonFull = "That person already has eight marriages.";
inline constexpr std::string_view kIndividualFull =
    "The individual shown already has eight marriages.";
inline constexpr std::string_view kOwnSpouse = "A person cannot be his own spouse.";
inline constexpr std::string_view kOwnParent = "A person cannot be his own parent.";
inline constexpr std::string_view kOwnChild = "A person cannot be his own child.";
inline constexpr std::string_view kPartnerAsChild = "A partner of the marriage cannot be its child.";
inline constexpr std::string_view kTwentyChildren = "That marriage already has twenty children.";
inline constexpr std::string_view kHasParents = "That person already has parents.";
inline constexpr std::string_view kOtherParent = "That person is already the other parent.";
inline constexpr std::string_view kSpouseAsParent = "A spouse cannot also be a parent.";
inline constexpr std::string_view kSibling = "That person is a child of the same parents.";
}  // namespace refusal

}  // namespace kl
