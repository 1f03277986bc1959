#!/usr/bin/env python3
"""Times the vault in the real desktop program under Xvfb with openbox (the
setting and helpers of desktop_bench.py), with 0, 10,000 and 50,000 stowed
words of realistic size (a definition, a context sentence and a few synonyms
each, as ui/tests/browser/vault.js makes them for the Chromium bench), in
interleaved rounds, each a fresh start on a fresh copy of its vault:

- start to the dashboard drawn (it opens on the vault);
- a click on the Stowed Words tab, from Settings, to the list drawn;
- a keystroke in the vault's search box to the box painted and to its
  results drawn (the vault waits 100 ms after a key before it asks);
- clearing the search (Backspace over the selected text) to the whole list;
- PSS of the main and the web process with the whole list drawn.

"Drawn" is desktop_bench.py's: the first sample within 0.5 % of the settled
picture. SIZES=0,10000 picks sizes, ROUNDS the rounds, SHOTS a folder where
each size's vault is kept as a PNG. Prints figures; asserts nothing."""

import json
import operator
import os
import shutil
import sqlite3
import subprocess
import time

import desktop_bench as bench
from desktop_bench import BUILD, ROUNDS, drawn_at, has_content, median, pss_by_process, run, settle

SIZES = [int(n) for n in os.environ.get("SIZES", "0,10000,50000").split(",")]
SHOTS = os.environ.get("SHOTS")
STEMS = ["ephemeral", "lucid", "candid", "verbose", "serene", "tacit", "brisk", "frugal", "gaunt", "placid", "wary",
         "zealous"]
APPS = ["chrome.exe", "WINWORD.EXE", "Code.exe", None, "firefox"]
SYNONYMS = ["fleeting", "transient", "momentary", "passing"]

# The dashboard's layout at its size (920 x 620), in the window's own
# coordinates: a 40 px title strip, then the rail (208 px wide, 10 px of
# padding, one 33 px row a tab with 2 px between rows) beside the tab's
# column (32 px of padding; the vault's search box under its header).
RAIL_X = 110
TAB_Y = {"vault": 67, "settings": 67 + 5 * 35}
SEARCH_BOX = (564, 168)


def stowed_word(i):
    """The vault's i-th word, as vault.js makes it."""
    stem = STEMS[i % len(STEMS)]
    word = f"{stem}{i}"
    return (word, None if i % 3 == 0 else "adj",
            f"lasting or appearing in a way that the reader meets in entry {i}; "
            f"used of things that are {stem} by nature and seldom of people",
            json.dumps(SYNONYMS[:1 + i % 4] if i % 4 else []),
            None if i % 5 == 0 else
            f"In the draft of chapter {i % 40}, the author called the feeling {word} before the editor struck it out.",
            APPS[i % len(APPS)], f"2026-{1 + i % 12:02d}-{1 + i % 28:02d} 10:{i % 60:02d}:00")


def search_word(count):
    """What the search box holds and the key then typed: a word from the
    middle of the vault but its last two letters finds ten, one letter more
    that word alone (none at all in an empty vault)."""
    if not count:
        return "z", "q"
    i = count // 2 + 1
    word = f"{STEMS[i % len(STEMS)]}{i}"
    return word[:-2], word[-2]


def far_apart(a, b):
    """More than 0.5 % of the samples differ."""
    return len(a) != len(b) or sum(map(operator.ne, a, b)) > len(b) // 200


def settle_away(x, t0, before, far=True, timeout=30.0, quiet=1.0):
    """Watches the dashboard until its picture has not changed for `quiet`
    seconds and, when `far`, is far from `before` (a list that comes after a
    quiet second, or after a picture on the way, is still waited for).
    Returns in ms from t0 its first change from `before` and when it was
    drawn, no sooner than that change."""
    frames = []
    away = False
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        now = time.monotonic()
        frame = x.sample("Vorlane")
        if frame is not None:
            if not frames or frames[-1][1] != frame:
                frames.append((now, frame))
                away = has_content(frame) and (not far or far_apart(frame, before))
            elif away and now - frames[-1][0] >= quiet:
                break
        time.sleep(0.004)
    changed = [at for at, frame in frames if frame != before]
    if not changed:
        return None, None
    return (changed[0] - t0) * 1000, (max(changed[0], drawn_at(frames)) - t0) * 1000


class VaultBench(bench.Bench):
    def __init__(self):
        super().__init__()
        # A blinking caret in the search box would keep its picture from
        # settling: GTK's setting stops it in the web view too.
        os.makedirs(f"{self.home}/config/gtk-3.0", exist_ok=True)
        with open(f"{self.home}/config/gtk-3.0/settings.ini", "w") as f:
            f.write("[Settings]\ngtk-cursor-blink=false\n")
        self.executable = os.path.join(BUILD, "vorlane")
        self.empty = None
        self.make_database()
        self.vaults = {}
        for count in SIZES:
            self.vaults[count] = f"{self.home}/vault-{count}.db"
            shutil.copyfile(self.db, self.vaults[count])
            con = sqlite3.connect(self.vaults[count])
            with con:
                con.executemany("INSERT INTO stowed_words (word, selected_pos, definition, synonyms, "
                                "context_sentence, source_app, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                                (stowed_word(i) for i in range(1, count + 1)))
            con.close()

    def make_database(self):
        """The program's own database, made by its first start."""
        prog = subprocess.Popen([self.executable], env=self.env, stdout=subprocess.PIPE, text=True)
        try:
            if "Ready" not in prog.stdout.readline():
                raise SystemExit("vault: the program did not start")
            def made():
                try:
                    con = sqlite3.connect(f"file:{self.db}?mode=ro", uri=True, timeout=0.5)
                    found = con.execute("SELECT 1 FROM sqlite_master WHERE name = 'stowed_words'").fetchone()
                    con.close()
                    return found
                except sqlite3.Error:
                    return None
            if not bench.wait(made, 15, step=0.05):
                raise SystemExit("vault: the program made no stowed_words table")
            # What a start shows before a vault's list comes.
            settle(self.x, "Vorlane", time.monotonic(), timeout=30)
            self.empty = self.x.sample("Vorlane")
            if not self.empty:
                raise SystemExit("vault: the dashboard did not show")
        finally:
            prog.kill()
            prog.wait()
        # Its log and the rest of its journal out of the way before copies.
        con = sqlite3.connect(self.db)
        con.execute("PRAGMA wal_checkpoint(TRUNCATE)")
        con.close()

    def use_vault(self, count):
        for suffix in ("-wal", "-shm"):
            if os.path.exists(self.db + suffix):
                os.unlink(self.db + suffix)
        shutil.copyfile(self.vaults[count], self.db)

    def hovered(self, wid, at):
        """Moves the pointer over a spot of the dashboard and waits for its
        hover to settle; returns the picture then."""
        run("xdotool", "mousemove", "--window", str(wid), str(at[0]), str(at[1]))
        settle(self.x, "Vorlane", time.monotonic(), timeout=3, quiet=0.3)
        return self.x.sample("Vorlane")

    def press(self):
        """A click where the pointer is; returns the clock's start, just
        before the button goes down."""
        t = time.monotonic()
        self.x.button(True)
        self.x.button(False)
        return t

    def click(self, wid, at):
        self.hovered(wid, at)
        self.press()

    def round(self, count, out):
        x = self.x
        x.forget()
        self.use_vault(count)
        run("xdotool", "mousemove", "0", "0")  # no hover where the window comes
        t0 = time.monotonic()
        prog = subprocess.Popen([self.executable], env=self.env, stdout=subprocess.PIPE, text=True)
        try:
            if "Ready" not in prog.stdout.readline():
                print("vault: the program did not start")
                return False
            _, drawn = settle_away(x, t0, self.empty, far=count > 0, timeout=60)
            out.setdefault("start", []).append(drawn)
            seen = x.viewable("Vorlane")
            if not seen:
                return True
            wid = seen[0]
            # The pill's and the card's pages come a moment after the dashboard's.
            time.sleep(1.0)

            self.click(wid, (RAIL_X, TAB_Y["settings"]))
            settle(x, "Vorlane", time.monotonic(), quiet=0.5)
            before = self.hovered(wid, (RAIL_X, TAB_Y["vault"]))
            t = self.press()
            _, drawn = settle_away(x, t, before)
            out.setdefault("tab", []).append(drawn)
            if SHOTS and count and not os.path.exists(f"{SHOTS}/vault-{count}.png"):
                os.makedirs(SHOTS, exist_ok=True)
                run("import", "-window", "root", f"{SHOTS}/vault-{count}.png")

            typed, key = search_word(count)
            self.click(wid, SEARCH_BOX)
            run("xdotool", "type", "--delay", "30", typed)
            settle(x, "Vorlane", time.monotonic(), timeout=30)
            before = x.sample("Vorlane")
            t = time.monotonic()
            x.key(key)
            echo, drawn = settle_away(x, t, before, far=count > 0)
            out.setdefault("echo", []).append(echo)
            out.setdefault("results", []).append(drawn)

            run("xdotool", "key", "ctrl+a")
            settle(x, "Vorlane", time.monotonic(), timeout=5, quiet=0.3)
            before = x.sample("Vorlane")
            t = time.monotonic()
            x.key("BackSpace")
            _, drawn = settle_away(x, t, before, far=count > 0)
            out.setdefault("clear", []).append(drawn)

            time.sleep(1.0)
            out.setdefault("pss", []).append(pss_by_process(prog.pid))
        finally:
            prog.kill()
            prog.wait()
            time.sleep(0.3)
        return True


def cell(values, unit="ms"):
    values = [v for v in values if v is not None]
    if not values:
        return "-"
    digits = 0 if unit == "ms" else 1
    return f"{median(values):.{digits}f} ({min(values):.{digits}f}-{max(values):.{digits}f}) {unit}"


def main():
    if not os.path.exists(os.path.join(BUILD, "vorlane")):
        print(f"vault: {BUILD}/vorlane is missing (build the linux-release preset)")
        return
    vb = VaultBench()
    results = {count: {} for count in SIZES}
    loads = [bench.load_average()]
    try:
        for round_ in range(ROUNDS):
            # Interleaved, each round in another order, so the machine's load
            # falls on every size alike.
            order = SIZES[round_ % len(SIZES):] + SIZES[:round_ % len(SIZES)]
            for count in order:
                if not vb.round(count, results[count]):
                    return
            loads.append(bench.load_average())
    finally:
        vb.close()

    print(f"vault in the desktop program ({ROUNDS} rounds, medians (min-max); load average "
          f"{min(loads)}-{max(loads)} on {os.cpu_count()} cores)")
    print("  " + " " * 40 + "".join(f"{f'{n} words':>26}" for n in SIZES))
    rows = [("start to the dashboard drawn", "start", None),
            ("Stowed Words tab click to the list drawn", "tab", None),
            ("keystroke to the search box painted", "echo", None),
            ("keystroke to its results drawn", "results", None),
            ("clearing the search to the whole list", "clear", None),
            ("PSS, the whole list drawn: main", "pss", "main"),
            ("                             web", "pss", "web")]
    for label, key, kind in rows:
        cells = []
        for count in SIZES:
            values = results[count].get(key, [])
            cells.append(cell([v.get(kind) for v in values], "MiB") if kind else cell(values))
        print(f"  {label:40s}" + "".join(f"{c:>26}" for c in cells))
    print("  (goals: the list drawn after the tab click and each keystroke's results under 100 ms at 10,000 words "
          "and 200 ms at 50,000, the results including the vault's 100 ms pause; the web process under 150 MiB "
          "at 50,000)")


if __name__ == "__main__":
    main()
