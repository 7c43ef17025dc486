// The information panel.
#include "display/panel.h"

#include <string>

#include "display/axes.h"
#include "display/number_format.h"
#include "model/state.h"
#include "platform/cp866.h"
#include "platform/platform.h"

namespace {

constexpr int kColumn = 170;
constexpr int kPanelColor = 4;
constexpr int kValueColor = 1;
constexpr int kHelpColor = 14;
constexpr int kBoundsColor = 13;
constexpr int kLeftColor = 7;  // the entry field draws its prompt in this colour

// A label immediately followed by a number, drawn as one text.
void ValueLine(int row, const char* label, Real value, int decimals) {
  OutTextXY(kColumn, row, cp866::Text(label) + RealToText(value, 1, decimals));
}

}  // namespace

void DrawPanel() {
  SetFillStyle(1, kPanelColor);
  Bar(PanelRect.left, PanelRect.top, PanelRect.right, PanelRect.bottom);

  SetColor(kValueColor);
  ValueLine(190, "Нач. значение X0 : ", state.X0, 11);
  ValueLine(200, "Нач. значение Y0 : ", state.Y0, 11);
  ValueLine(210, "Масштаб Sx : ", state.Sx, 10);
  ValueLine(220, "Масштаб Sy : ", state.Sy, 10);
  ValueLine(230, "Значение K : ", state.K, 10);
  ValueLine(240, "Epsilon X : ", state.EpsilonX, 10);
  ValueLine(250, "Epsilon Y : ", state.EpsilonY, 10);
  ValueLine(260, "Последнее значение X : ", state.X, 10);
  ValueLine(270, "Последнее значение Y : ", state.Y, 10);

  SetColor(kHelpColor);
  OutTextXY(kColumn, 285, cp866::Text("\"X\", \"Y\" - изменить X0, Y0 "));
  OutTextXY(kColumn, 295, cp866::Text("\"S\", \"Z\" - масштабы по X и по Y"));
  OutTextXY(kColumn, 305, cp866::Text("Esc, BkSpace, Enter, F9( = C ) - ..."));

  // Half-widths of the visible plane; a negative scale gives a negative bound on purpose.
  SetColor(kBoundsColor);
  const Real halfWidth = kOriginColumn, halfHeight = kOriginRow;
  OutTextXY(kColumn, 320, cp866::Text("Границы графика: "));
  ValueLine(330, "+=-_>>> |X| : ", halfWidth / state.Sx, 10);
  ValueLine(340, "+-=_>>> |Y| : ", halfHeight / state.Sy, 10);

  SetColor(kLeftColor);
}
