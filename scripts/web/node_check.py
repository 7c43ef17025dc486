"""vdp-script.js on Node against the native vdp-script: the same exit code, standard output
and error, trace and log byte for byte, and the same picture pixel for pixel (the browser
build writes its PNG without zlib, so the files differ in their compression only).

    python3 scripts/web/node_check.py BUILD_DIR WEB_BUILD_DIR
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
import pngpixels  # noqa: E402

root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
native = os.path.join(os.path.abspath(sys.argv[1]), "vdp-script")
wasm = os.path.join(os.path.abspath(sys.argv[2]), "vdp-script.js")
work = tempfile.mkdtemp(prefix="vdp-web-check-")

# The scripts of the fuzz corpus (most are refused, with their messages), and runs that reach the menu, the entry field, the pick, the
# exits and a long plot.
def short(path):
    """Whether a script runs for at most 10^7 polls in all (one corpus script runs forever)."""
    words = [line.split() for line in open(path, encoding="utf-8", errors="replace")]
    return sum(int(w[1]) for w in words if len(w) == 2 and w[0] == "run" and w[1].isdigit()) <= 10**7


cases = [(os.path.basename(p), [p]) for p in sorted(glob.glob(os.path.join(root, "fuzz/corpus/fuzz-script-parse/*.txt")))
         if short(p)]
own = {
    "plot-1e6.txt": "run 1000000\nkey Esc\n",
    "menu-all-fields.txt": "run 5000\ntype a\ntype K\ntype 1.5\nkey Enter\ntype S\ntype 60\nkey Enter\n"
                           "type E\ntype 0.01\nkey Enter\ntype W\ntype -0.5e\nkey Backspace\nkey Enter\ntype X\n"
                           "type -1.25\nkey Enter\nkey Esc\nrun 20000\nkey Esc\n",
    "entry-field-quit.txt": "run 100\ntype a\ntype Y\ntype 12.5\nkey Esc\ntype 3\ntype ~\n",
    "extended-keys.txt": "run 100\ntype a\nkey F1\nkey Home\nkey 0 45\ntype \u041b\ntype 2\nkey Enter\nkey Enter\n"
                         "run 50000\nkey Esc\n",
    "clear-and-quit.txt": "run 3000\ntype x\nkey F9\nrun 3000\ntype a\ntype ~\n",
    "pick.txt": "run 2000\nmouse 1 10 10\nrun 5\nmouse 0 10 10\nrun 5\nmouse 1 400 100\nrun 5\nmouse 0 400 100\n"
                "run 30000\nkey Esc\n",
    "break.txt": "run 500\nbreak\n",
}
for name, text in own.items():
    path = os.path.join(work, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    cases.append((name, [path]))
# The cycle instruments with the true cycle beside them (K = 5, as in the README).
cycles_script = os.path.join(work, "cycles.txt")
with open(cycles_script, "w", encoding="utf-8") as f:
    f.write("run 1\ntype kk5\nkey Enter\nkey Esc\nrun 300000\nkey Esc\n")
cases.append(("cycles", ["--cycles", "{cycles}", cycles_script]))
# The true cycle is computed in double with the C library's pow. On a processor with FMA
# glibc picks a variant of it that rounds a few results differently from the one without, whose
# results the wasm build's C library gives; the native run is told to use that one, so that the
# CSVs can be compared byte for byte (the true cycle's last 3 or 4 digits depend on it).
native_env = {"cycles": {"GLIBC_TUNABLES": "glibc.cpu.hwcaps=-FMA"}}
cases.append(("graphics-error", ["--graphics-error", "-3", os.path.join(work, "break.txt")]))
cases.append(("low-memory", ["--free-memory", "100", os.path.join(work, "break.txt")]))
cases.append(("missing-script", [os.path.join(work, "no-such-script.txt")]))
cases.append(("bad-option", ["--free-memory", "-1", os.path.join(work, "break.txt")]))

env = dict(os.environ, NODE_PATH="/usr/share/nodejs")
failures = 0
for name, args in cases:
    results = []
    for label, command in (("native", [native]), ("node", ["node", wasm])):
        out = {k: os.path.join(work, f"{name}.{label}.{k}") for k in ("png", "trace", "log", "cycles")}
        for path in out.values():
            if os.path.exists(path):
                os.remove(path)
        run = subprocess.run(command + ["--png", out["png"], "--trace", out["trace"], "--log", out["log"]] +
                             [a.replace("{cycles}", out["cycles"]) for a in args],
                             capture_output=True, stdin=subprocess.DEVNULL,
                             env=dict(env, **native_env.get(name, {})) if label == "native" else env)
        files = {}
        for k in ("trace", "log", "cycles"):
            files[k] = open(out[k], "rb").read() if os.path.exists(out[k]) else None
        files["png"] = pngpixels.pixels(out["png"]) if os.path.exists(out["png"]) else None
        results.append((run.returncode, run.stdout, run.stderr, files))
    (code_a, out_a, err_a, files_a), (code_b, out_b, err_b, files_b) = results
    differ = [what for what, a, b in (("exit code", code_a, code_b), ("stdout", out_a, out_b),
                                      ("stderr", err_a, err_b)) if a != b]
    differ += [k for k in ("trace", "log", "cycles", "png") if files_a[k] != files_b[k]]
    if "--cycles" in args and not files_a["cycles"]:
        differ.append("cycles (none written)")
    print(f"{'ok  ' if not differ else 'FAIL'} {name}" + (f": {', '.join(differ)} differ" if differ else ""))
    failures += bool(differ)

# Outputs through the caller's streams: a pipe, a FIFO, an appended file, stderr and an
# inherited descriptor, each written where it stands, as the native build writes them.
short_script = os.path.join(work, "short.txt")
with open(short_script, "w", encoding="utf-8") as f:
    f.write("run 3000\ntype x\nrun 100\n")
streams = {
    "trace-to-pipe": "{exe} --trace /dev/stdout {script} | cat",
    "trace-to-dash": "{exe} --trace - --log /dev/stderr {script} 2>&1 | cat",
    "trace-appended": "echo KEEP > {out}; {exe} --trace /dev/stdout {script} >> {out}; "
                      "{exe} --trace - {script} >> {out}; cat {out}",
    "trace-to-fifo": "rm -f {out}; mkfifo {out}; cat {out} & {exe} --trace {out} {script}; wait",
    "trace-to-fd-3": "{exe} --log /dev/fd/3 {script} 3>&1 >/dev/null | cat",
    "script-from-pipe": "cat {script} | {exe} --trace -",
}
stream_failures = 0
for name, shell in streams.items():
    outs = []
    for label, exe in (("native", native), ("node", "node " + wasm)):
        command = shell.format(exe=exe, script=short_script, out=os.path.join(work, f"{name}.{label}.out"))
        run = subprocess.run(["bash", "-c", command], capture_output=True, stdin=subprocess.DEVNULL, env=env)
        outs.append((run.returncode, run.stdout, run.stderr))
    same = outs[0] == outs[1] and outs[0][0] == 0 and outs[0][1]
    print(f"{'ok  ' if same else 'FAIL'} {name}")
    stream_failures += not same

# A new file gets 0666 less the process's umask, as the native build gives it; once as a normal
# user (made for the check when it runs as root), whose file must be readable by its owner.
def as_user(command):
    if os.geteuid() != 0:
        return command, None
    user = f"vdpnode{os.getpid()}"
    if subprocess.run(["useradd", "-M", user], capture_output=True).returncode != 0:
        return command, None
    return f"runuser -u {user} -- sh -c '{command}'", user


mode_failures = 0
modes_dir = tempfile.mkdtemp(prefix="vdp-web-modes-")
os.chmod(modes_dir, 0o1777)
mode_script = os.path.join(modes_dir, "short.txt")
with open(mode_script, "w", encoding="utf-8") as f:
    f.write("run 3000\n")
os.chmod(mode_script, 0o644)
for mask, normal_user in ((0o022, False), (0o077, False), (0o022, True)):
    made = os.path.join(modes_dir, f"new-{mask:03o}-{int(normal_user)}.txt")
    command = f"umask {mask:03o}; node {wasm} --trace {made} {mode_script}"
    user = None
    if normal_user:
        command, user = as_user(command)
    run = subprocess.run(["bash", "-c", command], capture_output=True, stdin=subprocess.DEVNULL, env=env)
    if user:
        subprocess.run(["userdel", user], capture_output=True)
    mode = os.stat(made).st_mode & 0o7777 if os.path.exists(made) else None
    good = run.returncode == 0 and mode == 0o666 & ~mask
    who = "a normal user" if user else "this user"
    print(f"{'ok  ' if good else 'FAIL'} new file under umask {mask:03o} as {who}: "
          f"{'none' if mode is None else oct(mode)}")
    mode_failures += not good
shutil.rmtree(modes_dir, ignore_errors=True)
print(f"{len(cases) - failures} of {len(cases)} runs identical, "
      f"{len(streams) - stream_failures} of {len(streams)} stream runs identical, "
      f"{3 - mode_failures} of 3 file modes right")
sys.exit(1 if failures or stream_failures or mode_failures else 0)
