#include "platform/ui/qt/FontConfiguration.h"

#include <fontconfig/fontconfig.h>

#include <future>
#include <thread>

namespace ui::detail {
namespace {

// fontconfig says of some fonts that they are not to be hinted (the Chinese faces' own
// configuration does). The toolkit reads only the hint style, so it hinted them lightly anyway,
// through FreeType's autohinter: slow for Chinese glyphs, and not what their makers asked for.
// Such fonts get the hint style "none" as well, and are drawn as the desktop's other programs
// draw them. Added behind the desktop's own rules, so it sees what they decided.
constexpr char kUnhintedFontsRule[] = R"(<?xml version="1.0"?>
<fontconfig>
  <match target="font">
    <test name="hinting"><bool>false</bool></test>
    <edit name="hintstyle" mode="assign"><const>hintnone</const></edit>
  </match>
</fontconfig>
)";

// Before anything asks for a font: the toolkit matches fonts only once the reading is over.
void ReadFontConfiguration() {
  if (FcInit() == FcFalse) return;
  FcConfig* config = FcConfigReference(nullptr);
  if (config == nullptr) return;
  FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kUnhintedFontsRule),
                                 FcTrue);
  FcConfigDestroy(config);
}

// UI thread only; the worker reports through the future.
std::shared_future<void>& Reading() {
  static std::shared_future<void> reading;
  return reading;
}

}  // namespace

// fontconfig is thread-safe; whoever asks for its configuration first loads it, and a second
// load at the same time would only be thrown away.
void StartReadingFontConfiguration() {
  if (Reading().valid()) return;
  std::packaged_task<void()> read(ReadFontConfiguration);
  Reading() = read.get_future().share();
  std::thread(std::move(read)).detach();
}

void AwaitFontConfiguration() {
  if (!Reading().valid()) return;
  Reading().wait();
  Reading() = {};
}

}  // namespace ui::detail
