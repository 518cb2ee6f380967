#pragma once
// The boxes of page VO (options): one check box per printed option, coded
// "VO", the three-digit line and the three-digit box of the line. The page
// has lines VO1 to VO15, VO20 to VO25, VO30 to VO34, VO40 and VO50.
#include <QStringList>

namespace dicor {

// Every field code of page VO in the page's binding order: line after line,
// each line's boxes left to right ("VO001001" first, "VO050002" last).
const QStringList &CodiciQuadroVO();

} // namespace dicor
