#!/usr/bin/env python3
"""Times the real desktop program under Xvfb with openbox: start to the ready
line and to the dashboard mapped, a drag selection to the pill mapped, the
shortcut to the card mapped with its data drawn, a look-up through the real
bridge, and the memory of every process of the program with its three
windows loaded. Prints figures; asserts nothing."""

import ctypes
import json
import os
import re
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build/linux-release"
PROGRAM = os.path.join(BUILD, "vorlane-bench-desktop")
# The real executable: a second start of it hands over to the running program.
EXECUTABLE = os.path.join(BUILD, "vorlane")
ROUNDS = int(os.environ.get("ROUNDS", "5"))


def run(*args, timeout=10):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout).stdout


def wait(cond, timeout=15.0, step=0.002):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = cond()
        if value:
            return value
        time.sleep(step)
    return None


class Display:
    """The X server seen from this process: a window's map state read in a
    round trip of well under a millisecond, and the pointer button pressed
    or released through XTest, so that neither the press nor the polling
    pays for starting a program (xdotool search takes 25-35 ms)."""

    class Attributes(ctypes.Structure):
        _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                    ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                    ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
                    ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                    ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                    ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                    ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                    ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                    ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                    ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]

    IS_VIEWABLE = 2

    def __init__(self, name):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        # A window that went away is "not mapped", not the end of the bench.
        self._ignore = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        self.x11.XSetErrorHandler(self._ignore)
        self.dpy = self.x11.XOpenDisplay(name.encode())
        self.ids = {}

    def windows(self, title):
        # GTK names more than one window of a toplevel (its client leader too):
        # every one with the title is watched.
        if title not in self.ids:
            found = [int(w) for w in run("xdotool", "search", "--name", f"^{title}$").split()]
            if not found:
                return []
            self.ids[title] = found
        return self.ids[title]

    def forget(self):
        self.ids.clear()

    def mapped(self, title):
        attrs = Display.Attributes()
        for wid in self.windows(title):
            if (self.x11.XGetWindowAttributes(self.dpy, wid, ctypes.byref(attrs))
                    and attrs.map_state == Display.IS_VIEWABLE):
                return True
        return False

    def button(self, down):
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1 if down else 0, 0)
        self.x11.XSync(self.dpy, 0)


def reports(db, kind):
    try:
        con = sqlite3.connect(f"file:{db}?mode=ro", uri=True, timeout=0.5)
        rows = con.execute("SELECT process_name, display_name FROM blacklisted_apps "
                           "WHERE process_name LIKE 'bench:%' ORDER BY id").fetchall()
        con.close()
    except sqlite3.Error:
        return []
    return [json.loads(d) for n, d in rows if f":{kind}:" in n]


def tree_pss_kib(root):
    children = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(ppid, []).append(int(pid))
        except (OSError, ValueError, IndexError):
            pass
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        todo.extend(children.get(pid, []))
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                total += int(re.search(r"^Pss:\s+(\d+)", f.read(), re.M).group(1))
        except (OSError, AttributeError):
            pass
    return total


def median(xs):
    return statistics.median(xs) if xs else float("nan")


def main():
    if not os.path.exists(PROGRAM):
        print(f"desktop: {PROGRAM} is missing (build the linux-release preset)")
        return
    home = tempfile.mkdtemp(prefix="vorlane-bench-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data",
               XDG_RUNTIME_DIR=home, XDG_CACHE_HOME=f"{home}/cache", NO_COLOR="1")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    os.chmod(home, 0o700)
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    display = ":" + os.read(r, 16).decode().strip()
    os.close(r)
    env["DISPLAY"] = display
    os.environ.update(env)
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    db = f"{home}/config/Vorlane/userdata.db"
    # xterm, where the gestures are timed, is a default paused application on
    # Linux: start from a database whose defaults the user took off the list.
    os.makedirs(os.path.dirname(db), mode=0o700)
    old_mask = os.umask(0o077)
    con = sqlite3.connect(db)
    con.execute("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)")
    con.execute("INSERT INTO settings (key, value) VALUES ('_blacklist_seeded', '1')")
    con.commit()
    con.close()
    os.umask(old_mask)
    x = Display(display)
    mapped = x.mapped
    starts, maps, pills, cards, pss, seconds = [], [], [], [], [], []
    lookup = None
    term = subprocess.Popen(["xterm", "-geometry", "80x10+100+300", "-e", "sh", "-c",
                             "printf 'pick the quick word\\n'; sleep 600"], env=env)
    term_window = wait(lambda: run("xdotool", "search", "--sync", "--pid", str(term.pid)).split())[0]
    try:
        for round_ in range(ROUNDS):
            x.forget()  # a new process, new windows
            t0 = time.monotonic()
            prog = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.PIPE, text=True)
            line = prog.stdout.readline()
            starts.append((time.monotonic() - t0) * 1000)
            if "Ready" not in line:
                print("desktop: the program did not start:", line.strip())
                prog.kill()
                return
            wait(lambda: mapped("Vorlane"), step=0.001)
            maps.append((time.monotonic() - t0) * 1000)
            wait(lambda: len(reports(db, "loaded")) >= 3 * (round_ + 1), 30)
            if os.path.exists(EXECUTABLE) and prog.poll() is None:
                t3 = time.monotonic()
                # To its exit, not to the end of its output: a helper it
                # started (a bus, say) may hold the pipes longer.
                second = subprocess.run([EXECUTABLE], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, timeout=30)
                if second.returncode == 0:
                    seconds.append((time.monotonic() - t3) * 1000)

            run("xdotool", "windowactivate", "--sync", term_window)
            run("xdotool", "mousemove", "--sync", "104", "329")
            x.button(True)
            run("xdotool", "mousemove", "--sync", "300", "329")
            x.mapped("Vorlane Pill")  # its id looked up before the clock starts
            t1 = time.monotonic()
            x.button(False)
            if wait(lambda: mapped("Vorlane Pill"), 5, step=0.001):
                pills.append((time.monotonic() - t1) * 1000)

            run("xdotool", "windowactivate", "--sync", term_window)
            time.sleep(0.3)
            drawn_before = len(reports(db, "drawn"))
            x.mapped("Vorlane Lookup")
            t2 = time.monotonic()
            run("xdotool", "key", "alt+d")
            if wait(lambda: mapped("Vorlane Lookup") and len(reports(db, "drawn")) > drawn_before, 5, step=0.001):
                cards.append((time.monotonic() - t2) * 1000)

            got = wait(lambda: reports(db, "lookup")[round_:] or None, 30)
            if got:
                lookup = got[0]
            pss.append(tree_pss_kib(prog.pid) / 1024)
            prog.kill()
            prog.wait()
            run("xdotool", "key", "Escape")
            time.sleep(0.3)
    finally:
        term.kill()
        wm.kill()
        xvfb.kill()
        shutil.rmtree(home, ignore_errors=True)

    print(f"desktop ({ROUNDS} rounds, medians; window states polled every millisecond)")
    print(f"  start to the ready line          {median(starts):8.1f} ms")
    print(f"  start to the dashboard mapped    {median(maps):8.1f} ms   (budget 300 ms)")
    print(f"  drag release to the pill mapped  {median(pills):8.1f} ms   (budget 75 ms settle + 45 ms)")
    print(f"  shortcut to the card drawn       {median(cards):8.1f} ms   (budget 127 ms + the capture's 160 ms give-up)")
    if seconds:
        print(f"  a second start, handed over      {median(seconds):8.1f} ms   (goal 50 ms; exec to exit)")
    print(f"  total PSS, all processes         {median(pss):8.1f} MiB  (budget 200 MiB)")
    if lookup:
        print(f"  lookup_word through the bridge   median {lookup['median_us']:.0f} us, "
              f"p99 {lookup['p99_us']:.0f} us, max {lookup['max_us']:.0f} us")


if __name__ == "__main__":
    main()
