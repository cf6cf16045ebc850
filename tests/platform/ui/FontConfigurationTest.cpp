// The application's font configuration: a font that fontconfig says is not to be hinted is drawn
// without hinting, whatever hint style the desktop asks for the others.

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "platform/ui/qt/FontConfiguration.h"

namespace korvana::test {
namespace {

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

struct HintingCase {
  const char* name;
  FcBool fontIsHinted;
  int askedStyle;
  int drawnStyle;
};

void PrintTo(const HintingCase& c, std::ostream* out) { *out << c.name; }

class FontHinting : public testing::TestWithParam<HintingCase> {};

// What the toolkit reads to choose its hinting: the hint style of the font as prepared for
// drawing, after the configuration's rules for fonts have run.
TEST_P(FontHinting, TheDrawnStyleFollowsTheFontsOwnHinting) {
  ui::detail::AwaitFontConfiguration();  // the application's reading, long over
  const HintingCase& c = GetParam();
  Pattern asked(FcPatternCreate());
  FcPatternAddString(asked.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("Korvana Test Face"));
  FcPatternAddInteger(asked.get(), FC_HINT_STYLE, c.askedStyle);
  Pattern font(FcPatternCreate());
  FcPatternAddString(font.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("Korvana Test Face"));
  FcPatternAddBool(font.get(), FC_HINTING, c.fontIsHinted);

  Pattern drawn(FcFontRenderPrepare(nullptr, asked.get(), font.get()));
  ASSERT_NE(drawn, nullptr);
  int style = -1;
  ASSERT_EQ(FcPatternGetInteger(drawn.get(), FC_HINT_STYLE, 0, &style), FcResultMatch);
  EXPECT_EQ(style, c.drawnStyle);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, FontHinting,
    testing::Values(
        HintingCase{"UnhintedFontUnderSlightHinting", FcFalse, FC_HINT_SLIGHT, FC_HINT_NONE},
        HintingCase{"UnhintedFontUnderFullHinting", FcFalse, FC_HINT_FULL, FC_HINT_NONE},
        HintingCase{"HintedFontKeepsSlightHinting", FcTrue, FC_HINT_SLIGHT, FC_HINT_SLIGHT},
        HintingCase{"HintedFontKeepsFullHinting", FcTrue, FC_HINT_FULL, FC_HINT_FULL}),
    [](const testing::TestParamInfo<HintingCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvana::test
