#!/usr/bin/env python3
"""The true orbit of vdp-script --true-orbit against SciPy's Radau method at tight tolerances.

  tests/true_orbit_radau.py VDP_SCRIPT   runs vdp-script at several K and starts and checks
                                         its true columns against Radau; exit 1 on a mismatch
  tests/true_orbit_radau.py --table      prints Radau's values at the pinned times, as the
                                         table of tests/true_orbit_test.cpp

Exits 77 (skipped) where SciPy is not installed.
"""
import csv
import subprocess
import sys

try:
    import numpy as np
    from scipy.integrate import solve_ivp
except ImportError:
    print("SciPy is not installed: skipped")
    sys.exit(77)

# K, x0, y0 (each one the entry field types exactly), and how long to run.
CASES = [
    ("0.5", "1", "0", 40.0),
    ("2", "1.5", "-0.5", 30.0),
    ("5", "0.1", "0.2", 40.0),
    ("30", "2", "0", 60.0),
    ("-1", "0.5", "0.5", 20.0),
    ("100", "-1", "1", 20.0),
]
TIMES = [0.5, 2.0, 7.5, 15.0]


def radau(k, x0, y0, times):
    def f(t, u):
        return [u[1], k * u[1] * (1 - u[0] ** 2) - u[0]]

    def jac(t, u):
        return [[0, 1], [-2 * k * u[0] * u[1] - 1, k * (1 - u[0] ** 2)]]

    sol = solve_ivp(f, (0, max(times)), [x0, y0], method="Radau", jac=jac, rtol=1e-13, atol=1e-13,
                    dense_output=True)
    assert sol.success, sol.message
    return sol.sol(np.asarray(times))


def table():
    for k, x0, y0, _ in CASES:
        values = radau(float(k), float(x0), float(y0), TIMES)
        for i, t in enumerate(TIMES):
            print("    {%s, %s, %s, %s, %.15e, %.15e}," % (k, x0, y0, t, values[0][i], values[1][i]))


def check(exe):
    failed = False
    for k, x0, y0, span in CASES:
        script = "type kk%s\nkey Enter\ntype x%s\nkey Enter\ntype y%s\nkey Enter\nkey Esc\n" % (k, x0, y0)
        # Run long enough to pass span; lines of the second orbit only (the first is the default start's).
        script += "run 400000\n"
        out = subprocess.run([exe, "--true-orbit", "-"], input=script.encode(), stdout=subprocess.PIPE, check=True)
        rows = [r for r in csv.reader(out.stdout.decode().splitlines()[1:]) if r[0] == "2"]
        rows = [r for r in rows if float(r[1]) <= span]
        picked = rows[:: max(1, len(rows) // 200)]
        t = [float(r[1]) for r in picked]
        ref = radau(float(k), float(x0), float(y0), t)
        worst = 0.0
        for i, r in enumerate(picked):
            scale = 1 + max(abs(ref[0][i]), abs(ref[1][i]))
            worst = max(worst, abs(float(r[4]) - ref[0][i]) / scale, abs(float(r[5]) - ref[1][i]) / scale)
        ok = worst < 1e-7 and t and t[-1] > span / 2
        failed |= not ok
        print("%s K %s from (%s, %s): %d points to t %.3g, largest difference %.2e" %
              ("ok  " if ok else "FAIL", k, x0, y0, len(picked), t[-1] if t else 0, worst))
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) == 2 and sys.argv[1] == "--table":
        table()
    elif len(sys.argv) == 2:
        sys.exit(check(sys.argv[1]))
    else:
        print(__doc__)
        sys.exit(2)
