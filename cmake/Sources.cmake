# The program's source lists, shared by the main build and the fuzz build. Paths are relative
# to the project root; prefix them with it where the including project lives elsewhere.

# The logic: it calls only platform/platform.h.
set(VDP_CORE_SOURCES
  app/program.cpp
  app/trace.cpp
  model/state.cpp
  model/observer.cpp
  model/entry_text.cpp
  model/integrator.cpp
  model/soft_real.cpp
  model/fast_step.cpp
  model/soft_fast_step.cpp
  display/axes.cpp
  display/number_format.cpp
  display/panel.cpp
  interaction/entry_field.cpp
  interaction/menu.cpp
  interaction/mouse_pick.cpp
  interaction/quit.cpp
)

# The services shared by every backend (the generated font source is added by the user).
set(VDP_PLATFORM_SOURCES
  platform/graphics.cpp
  platform/services.cpp
  platform/cp866.cpp
  platform/keys.cpp
  platform/png.cpp
  platform/png_libpng.cpp
  platform/palette.cpp
  platform/pacing.cpp
  interaction/settings.cpp
  platform/mouse_queue.cpp
)

# The scripted headless backend.
set(VDP_SCRIPT_SOURCES
  backends/script/script.cpp
  backends/script/parse.cpp
)

# The cycle instruments and the true cycle they are compared with (Boost.Odeint).
set(VDP_INSTRUMENT_SOURCES
  instruments/cycles.cpp
  instruments/cycles_csv.cpp
  instruments/reference_cycle.cpp
  model/reference_solver.cpp
  instruments/strip.cpp
  host/strip_host.cpp
)

# The views: layers over the plot and the time panel, drawn beside the program's screen.
set(VDP_VIEW_SOURCES
  views/views.cpp
  views/draw.cpp
  views/plane.cpp
  views/time_series.cpp
  views/picture.cpp
  views/numbers.cpp
  views/fit.cpp
  views/lienard.cpp
  views/sweep.cpp
  views/panels.cpp
  host/recording.cpp
)
