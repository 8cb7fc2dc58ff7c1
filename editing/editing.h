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

}  // namespace kl
