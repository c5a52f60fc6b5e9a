#pragma once
// Style sheets name the design's font families ("Microsoft YaHei", "SimSun"). This maps them to an
// installed CJK font so Chinese text never falls back to boxes. Call once after the application
// object exists; the program and xmlui-preview both do.

namespace QUI {

void installFontSubstitutions();

}  // namespace QUI
