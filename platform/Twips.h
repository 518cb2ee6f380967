#pragma once
// The windows keep the measures of their classic design, in twips: 15 twips
// make one pixel.

namespace fv {

constexpr int px(int twips)
{
    return twips / 15;
}

} // namespace fv
