// Record editing: the individual and marriage forms, place names, the
// marriage list, the order windows, deletion and the notes editor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/program/program.h"

namespace kl {

int16_t EDIT_RIN(Program& p, int16_t rin, std::string_view title, std::string_view sex);
std::string PLACE_NAME(Program& p, std::string_view name, int mode);
void MARRIAGE(Program& p, int16_t rin, int16_t entry);
int16_t MULTMAR(Program& p, int16_t rin, int mode);
void ORDERMAR(Program& p, int16_t rin);
void ARRCHILD(Program& p, int16_t mrin);
void DELINDIV(Program& p, int16_t rin, std::string_view name);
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
