// The common popup style as areas and texts a window paints before its own.
#include <algorithm>

#include "foundation/base/cp437.h"
#include "foundation/screen/screen.h"

namespace kl {

PopupParts boxParts(int rows, int cols) {
  return popupParts(PopupStyle{.rows = rows, .cols = cols, .ruleRows = {}, .titleRow = 0});
}

PopupParts popupParts(const PopupStyle& st) {
  PopupParts p;
  const int rows = st.rows, cols = st.cols;
  const int sc = std::max(0, st.shadowCols);
  const int shadowTop = std::max(2, st.shadowTop);
  // Row 1: the bar of upper half blocks, or a tab on a see-through edge.
  if (st.tabFrom > 0) {
    p.areas.push_back({1, 1, 1, cols, 0x00, AreaKind::kSeeThrough});
    p.areas.push_back({1, 1, st.tabFrom, std::max(st.tabFrom, st.tabTo), st.body});
  } else {
    p.areas.push_back({1, 1, 1, 1, 0x00, AreaKind::kSeeThrough});
    if (cols >= 2) p.areas.push_back({1, 1, 2, cols, st.body});
    if (cols >= 2) p.texts.push_back({1, 2, cp437::kUpperHalf, cols - 1, 0x3C});
  }
  // The body, then the title row.
  if (rows >= 3 && cols > sc) p.areas.push_back({2, rows - 1, sc + 1, cols, st.body});
  if (st.titleRow >= 1 && st.titleRow < rows && cols > sc) {
    int end = st.titleEnd > 0 ? std::min(st.titleEnd, cols) : cols;
    p.areas.push_back({st.titleRow, st.titleRow, sc + 1, end, 0x3E});
  }
  for (int r : st.ruleRows)
    if (cols >= 2) p.texts.push_back({r, 2, cp437::kBoxLine, cols - 1, 0x3B});
  // The drop shadow down the left and along the bottom; the cells of the left
  // columns above the shadow and the bottom-right cell show what lies beneath.
  if (sc > 0) {
    if (shadowTop > 2) p.areas.push_back({2, shadowTop - 1, 1, sc, 0x00, AreaKind::kSeeThrough});
    p.areas.push_back({shadowTop, rows, 1, sc, 0x07, AreaKind::kShadow});
  }
  if (rows >= 2) {
    if (cols >= 2) p.areas.push_back({rows, rows, 1, cols - 1, 0x07, AreaKind::kShadow});
    p.areas.push_back({rows, rows, cols, cols, 0x00, AreaKind::kSeeThrough});
  }
  return p;
}

}  // namespace kl
