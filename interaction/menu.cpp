// The parameter menu: the panel over the plot on a green background, one key at a time.
#include "interaction/menu.h"

#include <cstdint>

#include "display/axes.h"
#include "display/panel.h"
#include "interaction/entry_field.h"
#include "interaction/quit.h"
#include "model/state.h"
#include "platform/cp866.h"
#include "platform/platform.h"

namespace {

constexpr int kMenuBackground = 2;
constexpr int kPlotBackground = 0;
constexpr int kPromptX = 170;
constexpr int kPromptY = 170;

// A parameter and the four keys that edit it: the Latin letter and the code page 866 letter
// on the same key of the Russian layout, each capital and small.
struct ParameterKey {
  std::uint8_t latinCapital, latinSmall, cyrillicCapital, cyrillicSmall;
  const char* prompt;
  Real* field;
};

const ParameterKey kParameterKeys[] = {
    {'K', 'k', 139, 171, "Введите новое значение k :", &state.K},
    {'X', 'x', 151, 231, "Введите новое значение X :", &state.X0},
    {'Y', 'y', 141, 173, "Введите новое значение Y :", &state.Y0},
    {'S', 's', 155, 235, "Введите новый масштаб X :", &state.Sx},
    {'Z', 'z', 159, 239, "Введите новый масштаб Y :", &state.Sy},
    {'E', 'e', 147, 227, "Введите Epsilon X :", &state.EpsilonX},
    {'W', 'w', 150, 230, "Введите Epsilon Y :", &state.EpsilonY},
};

const ParameterKey* FindParameter(std::uint8_t key) {
  for (const ParameterKey& p : kParameterKeys) {
    if (key == p.latinCapital || key == p.latinSmall || key == p.cyrillicCapital || key == p.cyrillicSmall) return &p;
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
    // A zero scale would leave nothing to draw and no bounds to show.
    if (state.Sx == 0) state.Sx = 1;
    if (state.Sy == 0) state.Sy = 1;
    DrawPanel();
    key = ReadKey();
  }

  SetBkColor(kPlotBackground);
  if (!cleared) PutImage(PanelRect.left, PanelRect.top, state.PanelBackup, 0);
  if (KeyPressed()) ReadKey();
}
