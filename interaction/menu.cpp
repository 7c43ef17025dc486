// The parameter menu: the panel over the plot on a green background, one key at a time.
#include "interaction/menu.h"

#include <cstdint>
#include <iterator>

#include "display/axes.h"
#include "display/panel.h"
#include "interaction/entry_field.h"
#include "interaction/quit.h"
#include "interaction/settings.h"
#include "model/state.h"
#include "platform/cp866.h"
#include "platform/platform.h"

namespace {

constexpr int kMenuBackground = 2;
constexpr int kPlotBackground = 0;
constexpr int kPromptX = 170;
constexpr int kPromptY = 170;

// A parameter, in the order of settings::kSettings, whose letters (capital and small) edit it,
// and so do the code page 866 letters on the same key of the Russian layout.
struct ParameterKey {
  std::uint8_t cyrillicCapital, cyrillicSmall;
  const char* prompt;
  Real* field;
};

const ParameterKey kParameterKeys[] = {
    {139, 171, "Введите новое значение k :", &state.K},  {151, 231, "Введите новое значение X :", &state.X0},
    {141, 173, "Введите новое значение Y :", &state.Y0}, {155, 235, "Введите новый масштаб X :", &state.Sx},
    {159, 239, "Введите новый масштаб Y :", &state.Sy},  {147, 227, "Введите Epsilon X :", &state.EpsilonX},
    {150, 230, "Введите Epsilon Y :", &state.EpsilonY},
};
static_assert(std::size(kParameterKeys) == std::size(settings::kSettings));

const ParameterKey* FindParameter(std::uint8_t key) {
  for (std::size_t i = 0; i < std::size(kParameterKeys); ++i) {
    const ParameterKey& p = kParameterKeys[i];
    const auto latin = static_cast<std::uint8_t>(settings::kSettings[i].letter);
    if (key == latin || key == latin + ('a' - 'A') || key == p.cyrillicCapital || key == p.cyrillicSmall) return &p;
  }
  return nullptr;
}

}  // namespace

void EditParameters() {
  bool cleared = false;
  GetImage(PanelRect.left, PanelRect.top, PanelRect.right, PanelRect.bottom, state.PanelBackup);
  SetBkColor(kMenuBackground);
  DrawPanel();
  std::uint8_t key = ReadKey();

  // Only Esc, Enter, C and "~" leave; every other key, the 0 of an extended key included, is
  // taken on its own, so an extended key's scan code acts like the character of that code.
  for (;;) {
    if (const ParameterKey* parameter = FindParameter(key)) {
      *parameter->field = ReadNumber(kPromptX, kPromptY, cp866::Text(parameter->prompt));
    } else if (key == 'C' || key == 'c') {
      cleared = true;
      DrawAxes();
      break;
    } else if (key == kQuit) {
      QuitWithBeep();
    } else if (key == kEsc || key == kEnter) {
      break;
    }
    state.Sx = settings::ScaleInForce(state.Sx);
    state.Sy = settings::ScaleInForce(state.Sy);
    DrawPanel();
    key = ReadKey();
  }

  SetBkColor(kPlotBackground);
  if (!cleared) PutImage(PanelRect.left, PanelRect.top, state.PanelBackup, 0);
  if (KeyPressed()) ReadKey();
}
