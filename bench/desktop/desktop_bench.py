#!/usr/bin/env python3
"""Times the real desktop program (the executable with its real page) under
Xvfb with openbox, beside the peers installed here (GoldenDict, Artha), in
interleaved rounds:

- the start timeline: exec, main, the desktop module loaded, GTK up, each web
  view starting its page, the ready line, the dashboard's page committed and
  loaded, the dashboard mapped, its page's first call, and the dashboard drawn
  (marks from timeline_probe.c, preloaded; mapped and drawn seen from the X
  server);
- a second start (handed over, exec to exit);
- a drag selection in xterm to the pill mapped, and Alt+D to the card drawn,
  both the first of the process, then Alt+D to a card shown before, and
  whether that card's window showed the last card's picture before its own;
- PSS of each process (main, web, network) idle and after 50 look-ups.

"Drawn" is read off the screen for every program alike: the window's pixels
are sampled while it settles, and it counts as drawn from the first sample
within 0.5 % of the settled picture (a blinking caret is below that).

A bare WebKitGTK window with a trivial page (floor_main.c) is timed the same
way (FLOOR=0 leaves it out): the floor under the start with WebKitGTK; and a
bare WebKitGTK card on the same hot key, timed as the program's card is, as
the program shows its card, warmed at start, and warmed and sized to its
text: the floor under the card.
Prints figures; asserts nothing."""

import ctypes
import json
import os
import random
import re
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build/linux-release"
# Further folders with an executable of another version, timed in the same
# rounds: "desktop_bench.py build/linux-release /tmp/before" sets the change
# beside what it changed.
OTHERS = sys.argv[2:]
PROBE = os.path.join(BUILD, "libvorlane-timeline-probe.so")
FLOOR = os.path.join(BUILD, "vorlane-bench-webkit-floor")
CARD_TITLE = "WebKit card floor"
# The card floor as the program shows its card, warmed at start, and warmed
# and taking its content's height as the program's card does (floor_main.c).
CARD_VARIANTS = [[], ["--warm"], ["--warm", "--fit"]]
ROUNDS = int(os.environ.get("ROUNDS", "5"))
LOOKUPS = int(os.environ.get("LOOKUPS", "50"))
WORDS = "pick the quick brown fox over lazy dogs with great care".split()


def run(*args, timeout=10):
    try:
        return subprocess.run(args, capture_output=True, text=True, timeout=timeout).stdout
    except subprocess.TimeoutExpired:
        return ""


def wait(cond, timeout=15.0, step=0.002):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = cond()
        if value:
            return value
        time.sleep(step)
    return None


def median(xs):
    return statistics.median(xs) if xs else float("nan")


class Display:
    """The X server seen from this process, through Xlib: map states and
    window pixels read in a round trip, pointer buttons through XTest."""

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

    class Image(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                    ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                    ("bits_per_pixel", ctypes.c_int)]

    IS_VIEWABLE = 2
    Z_PIXMAP = 2

    def __init__(self, name):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        x = self.x11
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.POINTER(Display.Image)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        # A window that went away is "not mapped", not the end of the bench.
        self._ignore = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(self._ignore)
        self.dpy = x.XOpenDisplay(name.encode())
        self.ids = {}

    def windows(self, title):
        # GTK names more than one window of a toplevel (its client leader
        # too): every one with the title is watched.
        if not self.ids.get(title):
            self.ids[title] = [int(w) for w in run("xdotool", "search", "--name", f"^{title}$").split()]
        return self.ids[title]

    def forget(self):
        self.ids.clear()

    def viewable(self, title):
        attrs = Display.Attributes()
        for wid in self.windows(title):
            if (self.x11.XGetWindowAttributes(self.dpy, wid, ctypes.byref(attrs))
                    and attrs.map_state == Display.IS_VIEWABLE and attrs.width > 1):
                return wid, attrs.width, attrs.height
        return None

    def mapped(self, title):
        return self.viewable(title) is not None

    def sample(self, title):
        """Every 7th pixel's green byte of the window, or None."""
        seen = self.viewable(title)
        if not seen:
            return None
        wid, width, height = seen
        image = self.x11.XGetImage(self.dpy, wid, 0, 0, width, height, 0xFFFFFFFF, Display.Z_PIXMAP)
        if not image:
            return None
        img = image.contents
        data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
        # XDestroyImage is a macro: the pixels and the record are freed here.
        self.x11.XFree(ctypes.c_void_p(img.data))
        self.x11.XFree(image)
        return data[1::28]

    def button(self, down):
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1 if down else 0, 0)
        self.x11.XSync(self.dpy, 0)

    def key(self, name):
        """Presses and releases a key without a modifier ("a", "BackSpace"):
        sent from here, so a clock started before it does not count the
        start of a program that would send it."""
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x11.XSync(self.dpy, 0)


def has_content(frame):
    """More than a plain colour: a page that has not rendered yet shows only
    its background."""
    if not frame:
        return False
    most = max(frame.count(bytes([v])) for v in set(frame))
    return most < 0.97 * len(frame)


def watch(x, title, timeout=10.0, quiet=1.0, step=0.004, on_content=None):
    """Samples a window until it shows more than a plain colour and its
    picture has not changed for `quiet` seconds. Returns when it was first
    seen and each picture it showed, with the time it was first sampled, on
    the monotonic clock."""
    frames = []
    mapped_at = None
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        frame = x.sample(title)
        # Timed at its reply: the server may hold a request a while (a window
        # manager grabs it as it maps a window), and the picture is the one
        # on the screen when the server answered.
        now = time.monotonic()
        if frame is not None:
            if mapped_at is None:
                mapped_at = now
            if not frames or frames[-1][1] != frame:
                frames.append((now, frame))
                if on_content and has_content(frame):
                    on_content()
                    on_content = None
            elif now - frames[-1][0] >= quiet and has_content(frame):
                break
        time.sleep(step)
    return mapped_at, frames


def same_top(frame, other):
    """Whether two pictures of one window agree (within 0.5 %) where both
    reach: a card's window may show an old picture at its new height."""
    n = min(len(frame), len(other))
    return n > 0 and sum(a != b for a, b in zip(frame[:n], other[:n])) <= n // 200


def drawn_at(frames):
    """The first sample within 0.5 % of the settled picture."""
    final = frames[-1][1]
    limit = len(final) // 200
    for at, frame in frames:
        if len(frame) == len(final) and sum(a != b for a, b in zip(frame, final)) <= limit:
            return at
    return frames[-1][0]


def settle(x, title, t0, timeout=10.0, quiet=1.0, step=0.004, on_content=None):
    """Watches a window until it settles. Returns (mapped, drawn) in ms from
    t0; drawn is the first sample within 0.5 % of the settled picture."""
    mapped_at, frames = watch(x, title, timeout, quiet, step, on_content)
    if not frames:
        return None, None
    return (mapped_at - t0) * 1000, (drawn_at(frames) - t0) * 1000


def reports(db, kind):
    try:
        con = sqlite3.connect(f"file:{db}?mode=ro", uri=True, timeout=0.5)
        rows = con.execute("SELECT process_name, display_name FROM blacklisted_apps "
                           "WHERE process_name LIKE 'bench:%' ORDER BY id").fetchall()
        con.close()
    except sqlite3.Error:
        return []
    return [json.loads(d) for n, d in rows if f":{kind}:" in n]


def descendants(root):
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
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(children.get(pid, []))
    return out


def pss_by_process(root):
    """PSS in MiB of the program and each process it started, by kind."""
    kinds, uss = {}, 0.0
    for pid in descendants(root):
        try:
            with open(f"/proc/{pid}/comm") as f:
                comm = f.read().strip()
            with open(f"/proc/{pid}/smaps_rollup") as f:
                rollup = f.read()
            kib = int(re.search(r"^Pss:\s+(\d+)", rollup, re.M).group(1))
            private = sum(int(v) for v in re.findall(r"^Private_(?:Clean|Dirty):\s+(\d+)", rollup, re.M))
        except (OSError, AttributeError):
            continue
        kind = "main" if pid == root else ("web" if comm.startswith("WebKitWebProc") else
                                           "network" if comm.startswith("WebKitNetwork") else comm)
        kinds[kind] = kinds.get(kind, 0) + kib / 1024
        uss += private / 1024
    kinds["total"] = sum(v for k, v in kinds.items())
    # Pages of no other process: PSS also counts the shared libraries' pages
    # by how many processes on the machine map them at the time.
    kinds["uss"] = uss
    return kinds


def read_timeline(path, t0):
    marks = {}
    try:
        with open(path) as f:
            for line in f:
                what, title, ns = line.rstrip("\n").split("\t")
                key = what if title == "-" else f"{what}:{title}"
                marks.setdefault(key, (int(ns) / 1e9 - t0) * 1000)
                marks[key + ":last"] = (int(ns) / 1e9 - t0) * 1000
    except (OSError, ValueError):
        pass
    return marks


def start_xvfb():
    """An X server on a display number of its own. Other programs on this
    machine start and end X servers too, and one that ends removes the
    socket of the number it had, which may be the one just taken: the
    server is kept only once a client can reach it through its socket."""
    for _ in range(30):
        number = random.randint(200, 2000)
        if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
            continue
        server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        env = dict(os.environ, DISPLAY=f":{number}")
        env.pop("XAUTHORITY", None)
        if wait(lambda: server.poll() is not None or subprocess.run(
                ["xdpyinfo"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0,
                10, step=0.05) and server.poll() is None and os.path.exists(f"/tmp/.X11-unix/X{number}"):
            return server, f":{number}"
        server.kill()
        server.wait()
    raise SystemExit("desktop: no X server could be started")


class Bench:
    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="vorlane-bench-")
        os.chmod(self.home, 0o700)
        home = self.home
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data",
                        XDG_RUNTIME_DIR=home, XDG_CACHE_HOME=f"{home}/cache", NO_COLOR="1")
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.env.pop("LD_PRELOAD", None)
        self.xvfb, self.display = start_xvfb()
        self.env["DISPLAY"] = self.display
        self.env.pop("XAUTHORITY", None)
        # xdotool, xterm and the peers are started with this environment too.
        os.environ.clear()
        os.environ.update(self.env)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        self.db = f"{home}/config/Vorlane/userdata.db"
        self.last_picture = {}  # title -> its last card's settled picture
        self.seed_database()
        self.x = Display(self.display)
        self.term = subprocess.Popen(["xterm", "-geometry", "80x10+100+300", "-e", "sh", "-c",
                                      "printf '%s\\n' '" + " ".join(WORDS) + "'; sleep 3600"], env=self.env)
        found = wait(lambda: run("xdotool", "search", "--sync", "--pid", str(self.term.pid)).split(), 15)
        if not found:
            raise SystemExit("desktop: xterm did not open its window on " + self.display)
        self.term_window = found[0]

    def seed_database(self):
        # xterm, where the gestures are timed, is a default paused application
        # on Linux: start from a database whose defaults the user took off the
        # list.
        os.makedirs(os.path.dirname(self.db), mode=0o700)
        old_mask = os.umask(0o077)
        con = sqlite3.connect(self.db)
        con.execute("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)")
        con.execute("INSERT INTO settings (key, value) VALUES ('_blacklist_seeded', '1')")
        con.commit()
        con.close()
        os.umask(old_mask)

    def close(self):
        for p in (self.term, self.wm, self.xvfb):
            p.kill()
        shutil.rmtree(self.home, ignore_errors=True)

    # ---- gestures in xterm

    def word_at(self, i):
        # xterm's font is 6 px wide here; the line starts at x = 102.
        offset = sum(len(w) + 1 for w in WORDS[:i % len(WORDS)])
        return 104 + 6 * offset + 3, 329

    def select_word(self, i):
        run("xdotool", "windowactivate", "--sync", self.term_window)
        x, y = self.word_at(i)
        run("xdotool", "mousemove", "--sync", str(x), str(y), "click", "--repeat", "2", "--delay", "40", "1")

    def time_card(self, title, word, out, key):
        """Alt+D over a selected word, to its card drawn; and whether the
        window showed the last card's picture before its own (key_stale)."""
        x = self.x
        self.select_word(word)
        time.sleep(0.4)
        x.mapped(title)  # its ids looked up before the clock starts
        t2 = time.monotonic()
        run("xdotool", "key", "alt+d")
        _, frames = watch(x, title, timeout=5, quiet=0.5)
        if frames:
            drawn = drawn_at(frames)
            out.setdefault(key, []).append((drawn - t2) * 1000)
            last = self.last_picture.get(title)
            if last is not None:
                out.setdefault(key + "_stale", []).append(
                    any(same_top(frame, last) for at, frame in frames if at < drawn))
            self.last_picture[title] = frames[-1][1]
        run("xdotool", "key", "Escape")
        wait(lambda: not x.mapped(title), 2, step=0.005)
        return t2

    # ---- Vorlane

    def vorlane_round(self, build, out):
        executable = os.path.join(build, "vorlane")
        x = self.x
        x.forget()
        self.last_picture.pop("Vorlane Lookup", None)  # a new process has shown no card
        timeline = f"{self.home}/timeline.txt"
        if os.path.exists(timeline):
            os.unlink(timeline)
        env = dict(self.env, VORLANE_TIMELINE=timeline)
        if os.path.exists(PROBE):
            env["LD_PRELOAD"] = os.path.abspath(PROBE)
        t0 = time.monotonic()
        prog = subprocess.Popen([executable], env=env, stdout=subprocess.PIPE, text=True)
        try:
            line = prog.stdout.readline()
            ready = (time.monotonic() - t0) * 1000
            if "Ready" not in line:
                print("desktop: the program did not start:", line.strip())
                return False
            def dashboard_only():
                # As the dashboard shows its page: before the pill and the
                # card have theirs, where they come after it.
                if not any(k.startswith("load:Vorlane ") for k in read_timeline(timeline, t0)):
                    out.setdefault("pss_dashboard", []).append(pss_by_process(prog.pid))

            mapped, drawn = settle(x, "Vorlane", t0, on_content=dashboard_only)
            time.sleep(3.0)
            marks = read_timeline(timeline, t0)
            marks.update(ready=ready, mapped=mapped, drawn=drawn)
            out.setdefault("timeline", []).append(marks)
            out.setdefault("pss_idle", []).append(pss_by_process(prog.pid))

            if prog.poll() is None:
                t3 = time.monotonic()
                # To its exit, not to the end of its output.
                second = subprocess.run([executable], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, timeout=30)
                if second.returncode == 0:
                    out.setdefault("second", []).append((time.monotonic() - t3) * 1000)

            # The first pill of the process: a drag over a word.
            run("xdotool", "windowactivate", "--sync", self.term_window)
            run("xdotool", "mousemove", "--sync", "104", "329")
            x.button(True)
            run("xdotool", "mousemove", "--sync", "300", "329")
            x.mapped("Vorlane Pill")  # its ids looked up before the clock starts
            t1 = time.monotonic()
            x.button(False)
            if wait(lambda: x.mapped("Vorlane Pill"), 5, step=0.001):
                out.setdefault("pill", []).append((time.monotonic() - t1) * 1000)

            self.time_card("Vorlane Lookup", 2, out, "card")  # the first card of the process
            # A card again, its view shown before: what Artha's hot key does
            # with its window, drawn once and brought back.
            self.time_card("Vorlane Lookup", 3, out, "card_again")

            for i in range(LOOKUPS):
                self.select_word(i)
                run("xdotool", "key", "alt+d")
                wait(lambda: x.mapped("Vorlane Lookup"), 3, step=0.005)
                time.sleep(0.05)
                run("xdotool", "key", "Escape")
                wait(lambda: not x.mapped("Vorlane Lookup"), 2, step=0.005)
            time.sleep(1.0)
            out.setdefault("pss_used", []).append(pss_by_process(prog.pid))
        finally:
            prog.kill()
            prog.wait()
            time.sleep(0.3)
        return True

    # ---- peers

    def goldendict_round(self, out):
        x = self.x
        x.forget()
        t0 = time.monotonic()
        prog = subprocess.Popen(["goldendict"], env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            title = wait(lambda: self.title_of(prog.pid), 15, step=0.002)
            if not title:
                return
            mapped, drawn = settle(x, re.escape(title), t0)
            out.setdefault("mapped", []).append(mapped)
            out.setdefault("drawn", []).append(drawn)
            time.sleep(1.0)
            out.setdefault("pss_idle", []).append(pss_by_process(prog.pid))
            wid = x.windows(re.escape(title))[0]
            run("xdotool", "windowactivate", "--sync", str(wid))
            for i in range(LOOKUPS):
                run("xdotool", "key", "--window", str(wid), "ctrl+l")
                run("xdotool", "type", "--delay", "1", WORDS[i % len(WORDS)])
                run("xdotool", "key", "Return")
                time.sleep(0.1)
            time.sleep(1.0)
            out.setdefault("pss_used", []).append(pss_by_process(prog.pid))
        finally:
            prog.kill()
            prog.wait()
            time.sleep(0.3)

    def artha_round(self, out):
        x = self.x
        x.forget()
        t0 = time.monotonic()
        prog = subprocess.Popen(["artha"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            title = wait(lambda: self.title_of(prog.pid), 15, step=0.002)
            if not title:
                return
            mapped, drawn = settle(x, re.escape(title), t0)
            out.setdefault("mapped", []).append(mapped)
            out.setdefault("drawn", []).append(drawn)
            wid = x.windows(re.escape(title))[0]
            run("xdotool", "windowminimize", "--sync", str(wid))
            time.sleep(0.5)
            # Its hot key looks up the highlighted word and brings its window up.
            self.select_word(2)
            time.sleep(0.4)
            t2 = time.monotonic()
            run("xdotool", "key", "ctrl+alt+w")
            _, card = settle(x, re.escape(title), t2, timeout=5, quiet=0.5)
            if card is not None:
                out.setdefault("card", []).append(card)
        finally:
            prog.kill()
            prog.wait()
            time.sleep(0.3)

    def floor_round(self, out):
        x = self.x
        x.forget()
        t0 = time.monotonic()
        prog = subprocess.Popen([FLOOR], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            mapped, drawn = settle(x, "WebKit floor", t0)
            out.setdefault("mapped", []).append(mapped)
            out.setdefault("drawn", []).append(drawn)
            time.sleep(1.0)
            out.setdefault("pss_idle", []).append(pss_by_process(prog.pid))
        finally:
            prog.kill()
            prog.wait()
            time.sleep(0.3)

    def card_floor_round(self, args, out):
        """The floor's hot-key card (floor_main.c --card): Alt+D to the first
        card drawn and to a card shown before, as the program's card is
        timed, with the floor's own marks on the way."""
        x = self.x
        x.forget()
        self.last_picture.pop(CARD_TITLE, None)
        marks = f"{self.home}/card-marks.txt"
        if os.path.exists(marks):
            os.unlink(marks)
        env = dict(self.env, FLOOR_MARKS=marks)
        prog = subprocess.Popen([FLOOR, "--card", *args], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        try:
            if "Ready" not in prog.stdout.readline():
                print("desktop: the card floor did not start", " ".join(args))
                return
            # Idle a while, as the program's card is before its first look-up.
            time.sleep(2.0)
            for word, key in ((2, "card"), (3, "card_again")):
                t2 = self.time_card(CARD_TITLE, word, out, key)
                out.setdefault(key + "_marks", []).append(card_marks(marks, t2))
        finally:
            prog.kill()
            prog.wait()
            time.sleep(0.3)

    def bridge_lookups(self):
        """lookup_word timed through the real bridge by the benchmark's page
        (bench_main.cpp), in a run of its own."""
        program = os.path.join(BUILD, "vorlane-bench-desktop")
        if not os.path.exists(program):
            return None
        prog = subprocess.Popen([program], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            return wait(lambda: (reports(self.db, "lookup") or [None])[-1], 60, step=0.2)
        finally:
            prog.kill()
            prog.wait()

    def title_of(self, pid):
        for wid in run("xdotool", "search", "--onlyvisible", "--pid", str(pid)).split():
            name = run("xdotool", "getwindowname", wid).strip()
            if name:
                return name
        return None


def card_marks(path, t0):
    """The card floor's marks after t0, in ms from it: the first of each
    kind, and the last draw of the view."""
    seen = {}
    try:
        with open(path) as f:
            for line in f:
                what, ns = line.rstrip("\n").split("\t")
                at = (int(ns) / 1e9 - t0) * 1000
                if at < 0 or at > 1000:  # before the next showing
                    continue
                seen.setdefault(what, at)
                if what == "draw":
                    seen["last draw"] = at
    except (OSError, ValueError):
        pass
    return seen


def load_average():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def ratio_text(ours, theirs):
    """Median of the per-round ratios with their range."""
    pairs = [a / b for a, b in zip(ours, theirs) if a is not None and b]
    if not pairs:
        return ""
    return f"{median(pairs):.2f}x ({min(pairs):.2f}-{max(pairs):.2f})"


def fmt(values, unit="ms"):
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    return f"{median(values):7.0f} {unit}" if unit == "ms" else f"{median(values):7.1f} {unit}"


def main():
    builds = [BUILD] + OTHERS
    for build in builds:
        if not os.path.exists(os.path.join(build, "vorlane")):
            print(f"desktop: {build}/vorlane is missing (build the linux-release preset)")
            return
    names = ["Vorlane"] + [f"Vorlane {os.path.basename(b.rstrip('/'))}" for b in OTHERS]
    peers = [name for name in ("goldendict", "artha") if shutil.which(name)]
    floor = os.environ.get("FLOOR") != "0" and os.path.exists(FLOOR)
    missing = [name for name in ("goldendict", "artha") if name not in peers]
    if missing:
        print(f"desktop: without {' and '.join(missing)} here (apt-get install {' '.join(missing)}), "
              "the figures stand alone")
    bench = Bench()
    ours = {name: {} for name in names}
    cards = [("card floor " + " ".join(v)).strip() for v in CARD_VARIANTS] if floor else []
    results = {name: {} for name in peers + (["floor"] if floor else []) + cards}
    loads = [load_average()]
    lookup = None
    try:
        for round_ in range(ROUNDS):
            # Interleaved, each round in another order, so the machine's load
            # falls on every program alike.
            order = names + list(results)
            order = order[round_ % len(order):] + order[:round_ % len(order)]
            for name in order:
                if name in ours:
                    if not bench.vorlane_round(builds[names.index(name)], ours[name]):
                        return
                elif name == "goldendict":
                    bench.goldendict_round(results[name])
                elif name == "artha":
                    bench.artha_round(results[name])
                elif name == "floor":
                    bench.floor_round(results[name])
                elif name in cards:
                    bench.card_floor_round(CARD_VARIANTS[cards.index(name)], results[name])
            loads.append(load_average())
        lookup = bench.bridge_lookups()
    finally:
        bench.close()

    print(f"desktop ({ROUNDS} rounds, medians (min-max); load average {min(loads)}-{max(loads)} "
          f"on {os.cpu_count()} cores)")
    print("  start timeline, ms from exec (the dashboard's window is \"Vorlane\")")
    rows = [("main", "main"), ("desktop module loaded", "module"), ("GTK up", "gtk"),
            ("dashboard view starts its page", "load:Vorlane"), ("last web view at start", "views"),
            ("ready line", "ready"), ("page committed", "committed:Vorlane"),
            ("load finished", "finished:Vorlane"), ("mapped", "mapped"), ("first call of a page", "call"),
            ("drawn", "drawn"), ("pill view made", "load:Vorlane Pill"), ("card view made", "load:Vorlane Lookup")]
    for out in ours.values():
        for m in out.get("timeline", []):
            made = [v for k, v in m.items() if k.startswith("load:") and not k.endswith(":last")
                    and v <= (m.get("drawn") or float("inf"))]
            m["views"] = max(made) if made else None
    print("    " + " " * 34 + "".join(f"{n:>22}" for n in names))
    for label, key in rows:
        cells = []
        for name in names:
            values = [m.get(key) for m in ours[name].get("timeline", []) if m.get(key) is not None]
            cells.append(f"{median(values):7.0f} ({min(values):.0f}-{max(values):.0f})" if values else "-")
        print(f"    {label:34s}" + "".join(f"{c:>22}" for c in cells))

    gd = results.get("goldendict", {})
    ar = results.get("artha", {})

    def column(name, key):
        if key in ("mapped", "drawn"):
            return [m.get(key) for m in ours[name].get("timeline", [])]
        return ours[name].get(key, [])

    def line(label, key, peer_values, note=""):
        cells = [fmt(column(n, key)) for n in names]
        cells += [fmt(v) for v in peer_values]
        ratios = []
        for peer, values in zip(peers, peer_values):
            r = ratio_text(column(names[0], key), values)
            if r:
                ratios.append(f"{r} {peer}")
        print(f"  {label:34s}" + "".join(f"{c:>14}" for c in cells) + "   " + ", ".join(ratios) + note)

    header = names + [p.capitalize() for p in peers]
    print("  " + " " * 34 + "".join(f"{h[-13:]:>14}" for h in header) + "   ratio, median of the rounds'")
    peer = lambda key: [results[p].get(key, []) for p in peers]
    line("start to the dashboard mapped", "mapped", peer("mapped"))
    line("start to the dashboard drawn", "drawn", peer("drawn"), "   (goal <= GoldenDict)")
    line("a second start, handed over", "second", [[] for _ in peers], "   (goal 50 ms; exec to exit)")
    line("drag release to the first pill", "pill", [[] for _ in peers], "   (budget 75 ms settle + 45 ms)")
    line("Alt+D to the first card drawn", "card", [[] if p != "artha" else ar.get("card", []) for p in peers],
         "   (goal <= Artha, with its own hot key)")
    line("Alt+D to a card shown before", "card_again",
         [[] if p != "artha" else ar.get("card", []) for p in peers], "   (Artha's window too was drawn before)")

    def stale_text(values):
        return f"{sum(values)} of {len(values)}" if values else "-"

    print(f"  {'  the last card shown first':34s}" +
          "".join(f"{stale_text(column(n, 'card_again_stale')):>14}" for n in names) +
          "   (its picture, before this card's own)")
    for key, label in (("pss_dashboard", "PSS, the dashboard's page only"), ("pss_idle", "PSS idle, all pages"),
                       ("pss_used", f"PSS after {LOOKUPS} look-ups")):
        if not any(out.get(key) for out in ours.values()):
            continue
        for kind in ("total", "main", "web", "network"):
            def values(out, kind=kind, key=key):
                return [p.get(kind) for p in out.get(key, [])]
            cells = [fmt(values(ours[n]), "MiB") for n in names]
            cells += [fmt(values(results[p]), "MiB") if kind in ("total", "main") else "" for p in peers]
            ratio = ratio_text(values(ours[names[0]]), values(gd)) if kind == "total" and gd else ""
            print(f"  {(label if kind == 'total' else '  ' + kind):34s}" + "".join(f"{c:>14}" for c in cells) +
                  (f"   {ratio} GoldenDict" if ratio else ""))
        for kind in ("total",):
            cells = [fmt([p.get("uss") for p in ours[n].get(key, [])], "MiB") for n in names]
            cells += [fmt([p.get("uss") for p in results[pp].get(key, [])], "MiB") for pp in peers]
            print(f"  {'  private (USS), all processes':34s}" + "".join(f"{c:>14}" for c in cells))
    fl = results.get("floor", {})
    if fl:
        idle = fl.get("pss_idle", [])
        parts = ", ".join(f"{kind} {median([p.get(kind, 0) for p in idle]):.0f}" for kind in ("main", "web", "network"))
        print(f"  bare WebKitGTK window, trivial page: mapped {fmt(fl.get('mapped', [])).strip()}, "
              f"drawn {fmt(fl.get('drawn', [])).strip()}, PSS {fmt([p['total'] for p in idle], 'MiB').strip()} "
              f"({parts}), USS {fmt([p['uss'] for p in idle], 'MiB').strip()}")
    for name in cards:
        fc = results[name]
        label = "warmed at start, mapped once off the screen" if "--warm" in name else "as the program shows its card"
        if "--fit" in name:
            label += ", sized to its text"
        print(f"  bare WebKitGTK card ({label}), hot key Alt+D; ratios: Vorlane's over the floor's, "
              "the floor's over Artha's")
        for key, what in (("card", "to the first card drawn"), ("card_again", "to a card shown before")):
            values = fc.get(key, [])
            ratios = [f"{r} Vorlane" for r in [ratio_text(ours[names[0]].get(key, []), values)] if r]
            ratios += [f"{r} Artha" for r in [ratio_text(values, ar.get("card", []))] if r]
            spread = f" ({min(values):.0f}-{max(values):.0f})" if values else ""
            print(f"    {what:32s}{fmt(values)}{spread:12s}   " + ", ".join(ratios))
            if fc.get(key + "_stale"):
                print(f"      {'the last card shown first':30s}{stale_text(fc[key + '_stale'])}")
            steps = [m for m in fc.get(key + "_marks", []) if m]
            if steps:
                # The view's first draw after the map is its old picture, the
                # page's render of the new text comes with a later one.
                parts = [f"{label} {median([m[k] for m in steps if k in m]):.0f}"
                         for k, label in (("key", "key in"), ("shown", "shown"), ("map", "mapped"),
                                          ("script", "text put in"), ("height", "height in"),
                                          ("draw", "view drawn first"),
                                          ("last draw", "last"))
                         if any(k in m for m in steps)]
                print(f"      {'its marks, ms from the clock':30s}" + ", ".join(parts))
    if lookup:
        print(f"  lookup_word through the bridge     median {lookup['median_us']:.0f} us, "
              f"p99 {lookup['p99_us']:.0f} us, max {lookup['max_us']:.0f} us")


if __name__ == "__main__":
    main()
