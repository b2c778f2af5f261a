"""A race in the page, in headless Chromium, driven with the keys.

  race.py PAGE-FOLDER WORK-FOLDER NATIVE-TROLVAN-REPLAY

index.html?start=1 opens the race at once: the first frame (the countdown's red lamp on the
HUD panel, the sky, the blue van and the ground of the chase view) comes within 10 s; once the
gauge shows, Up held for six seconds fills the speed dial, which stays empty while no key is
held; after the van has rolled to a stop, a game pad's right trigger (a pad of the browser's
standard layout, put in place of the Gamepad API's answer) fills it again. R restarts the race, and the race before is kept as a replay; after the page is closed
and visited again in a new tab, the launcher lists it, its link downloads it as a .trr file that
the native trolvan-replay accepts, and picked with Watch Replay it plays in the canvas. The
engines play through WebAudio at the game's rate, fed by its mixer. Nothing
is logged as an error but the OpenGL emulation's own notices. Prints the time to the first
race and the frame rate.
"""

import base64
import os
import subprocess
import sys
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import page

kFirstRaceSeconds = 10


# A pad as the Gamepad API gives it, the right trigger at arguments[0].
FAKE_PAD = """
const trigger = arguments[0];
const buttons = [];
for (let i = 0; i < 17; ++i) {
  const value = i === 7 ? trigger : 0;
  buttons.push({ pressed: value > 0.5, touched: value > 0, value: value });
}
const pad = { id: "test pad", index: 0, connected: true, mapping: "standard",
              timestamp: performance.now(), axes: [0, 0, 0, 0], buttons: buttons };
navigator.getGamepads = () => [pad];
"""


def pixel(image, x, y):
    out = subprocess.run(
        ["convert", image, "-format",
         "%%[fx:int(255*p{%d,%d}.r)] %%[fx:int(255*p{%d,%d}.g)] %%[fx:int(255*p{%d,%d}.b)]" %
         (x, y, x, y, x, y), "info:"], capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in out.split())


def near(rgb, want, slack=40):
    return all(abs(a - b) <= slack for a, b in zip(rgb, want))


def count(image, x, y, w, h, rule):
    out = subprocess.run(
        ["convert", image, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-fx", rule,
         "-format", "%[fx:int(mean*w*h+0.5)]", "info:"],
        capture_output=True, text=True, check=True).stdout
    return int(out)


def mean(image, x, y, w, h):
    out = subprocess.run(
        ["convert", image, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-format",
         "%[fx:int(255*mean.r+0.5)] %[fx:int(255*mean.g+0.5)] %[fx:int(255*mean.b+0.5)]",
         "info:"], capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in out.split())


def dial_red(image):
    """The speed dial's red wedge: the panel's left half, below its top third."""
    return count(image, 0, 460, 80, 20, "r > 0.6 && g < 0.3 && b < 0.3")


def race_view(image):
    """The chase view as the desktop tests know it: sky over the van's blue body over ground."""
    sky = mean(image, 0, 0, 640, 57)
    van = mean(image, 281, 172, 38, 14)
    ground = mean(image, 192, 360, 448, 96)
    problems = []
    if sky[2] < 150 or sky[2] < sky[0] + 30:
        problems.append("no sky at the top %r" % (sky,))
    if van[2] < van[0] + 30 or van[2] < van[1] + 15:
        problems.append("no blue van in the middle %r" % (van,))
    if ground[2] > ground[0] + 25 or not 90 <= sum(ground) <= 600:
        problems.append("no ground at the bottom %r" % (ground,))
    return "sky %r van %r ground %r" % (sky, van, ground), problems


class Race:
    def __init__(self, driver, work):
        self.driver = driver
        self.work = work
        self.console = page.Console(driver)

    def shot(self, name):
        path = os.path.join(self.work, name + ".png")
        with open(path, "wb") as f:
            f.write(self.driver.find_element("id", "game").screenshot_as_png)
        return path

    def wait_shot(self, name, ready, seconds, what):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            path = self.shot(name)
            if ready(path):
                return path
            time.sleep(0.1)
        page.die("%s within %d s; the console said %r" % (what, seconds, self.console.poll()))

    def errors(self):
        return page.errors(self.console.poll())

    def hold(self, key, seconds):
        """The key pressed for that long, to the page's focused canvas."""
        ActionChains(self.driver).key_down(key).perform()
        time.sleep(seconds)
        ActionChains(self.driver).key_up(key).perform()


def main():
    if len(sys.argv) != 4:
        page.die("usage: race.py PAGE-FOLDER WORK-FOLDER NATIVE-TROLVAN-REPLAY")
    folder, work, checker = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    os.makedirs(work, exist_ok=True)
    with page.served(folder) as base, page.browser(os.path.join(work, "profile")) as driver:
        race = Race(driver, work)
        opened = time.monotonic()
        driver.get(base + "index.html?start=1")
        first = race.wait_shot("countdown", lambda p: near(pixel(p, 30, 465), (255, 0, 0)),
                               kFirstRaceSeconds, "no race with the countdown's red lamp")
        print("first race %.2f s after the page was asked for" % (time.monotonic() - opened))
        figures, problems = race_view(first)
        if problems:
            page.die("the first frame is not a race view: " + "; ".join(problems))
        print("countdown: " + figures)

        # The gauge replaces the lamps when the race starts; the van stands until driven.
        rest = race.wait_shot("racing", lambda p: near(pixel(p, 1, 476), (0, 255, 255)), 15,
                              "no gauge on the HUD")
        frames = driver.execute_script("return Module._trolvan_frames_shown()")
        blocks = driver.execute_script("return Module.sound ? Module.sound.blocks : -1")
        started = time.monotonic()
        time.sleep(1)
        still = race.shot("standing")
        race.hold(Keys.ARROW_UP, 6)
        driving = race.shot("driving")
        rate = ((driver.execute_script("return Module._trolvan_frames_shown()") - frames) /
                (time.monotonic() - started))
        print("frame rate %.1f frames a second" % rate)
        # The engines through WebAudio: the game's mixer fills a block of 1024 frames for each
        # that plays, at 11025 frames a second.
        sound = driver.execute_script("return Module.sound || null")
        if not sound or blocks < 0:
            page.die("no sound started in the race")
        played = (sound["blocks"] - blocks) / (time.monotonic() - started)
        print("sound %s, %.1f blocks a second, loudest sample %.3f" %
              (sound["state"], played, sound["peak"]))
        if sound["state"] != "running" or abs(played - 11025 / 1024) > 2:
            page.die("the sound does not play at the game's rate: %r" % sound)
        if sound["peak"] < 0.02:
            page.die("the sound is silent: the loudest sample is %.4f" % sound["peak"])
        red = [dial_red(p) for p in (rest, still, driving)]
        print("speed dial red pixels: at the start %d, a second later %d, after Up %d" %
              tuple(red))
        if red[1] > red[0] + 20:
            page.die("the van gathered speed with no key held")
        # The dial's needle alone is 26 red pixels; a quarter of full speed, 78.
        if red[2] < red[1] + 30:
            page.die("Up held for six seconds did not fill the speed dial")
        figures, problems = race_view(driving)
        if problems:
            page.die("driving, the view is not a race view: " + "; ".join(problems))

        # A pad in the browser's standard layout: its right trigger drives once the van has
        # rolled to a stop after the keys.
        race.wait_shot("rolled", lambda p: dial_red(p) <= red[0] + 5, 30,
                       "the van did not roll to a stop after Up")
        driver.execute_script(FAKE_PAD, 1.0)
        padded = race.wait_shot("pad", lambda p: dial_red(p) >= red[0] + 30, 10,
                                "the pad's right trigger did not fill the speed dial")
        driver.execute_script(FAKE_PAD, 0.0)
        print("game pad: the right trigger filled the dial to %d red pixels" % dial_red(padded))

        # R restarts: the race so far is kept as a replay in the player's files.
        race.hold("r", 0.3)
        race.wait_shot("restarted", lambda p: near(pixel(p, 30, 465), (255, 0, 0)), 10,
                       "no countdown after R")
        race.hold("q", 0.3)
        deadline = time.monotonic() + 10
        while "ended" not in driver.find_element("id", "status").text:
            if time.monotonic() > deadline:
                page.die("Q did not end the game: %r" % driver.find_element("id", "status").text)
            time.sleep(0.1)
        errors = race.errors()
        if errors:
            page.die("the race logged errors: %r" % errors)

        # The page closed and visited again in a new tab: the replay is still there.
        raced = driver.current_window_handle
        driver.switch_to.new_window("tab")
        visit = driver.current_window_handle
        driver.switch_to.window(raced)
        driver.close()
        driver.switch_to.window(visit)
        driver.get(base + "index.html")
        links = []
        deadline = time.monotonic() + 20
        while not links and time.monotonic() < deadline:
            links = driver.find_elements("css selector", "#replay-list a")
            time.sleep(0.1)
        if not links:
            page.die("the kept replay is not listed after the page was opened again")
        name = links[0].get_attribute("download")
        if not name.endswith(".trr"):
            page.die("the replay downloads as %r, not a .trr file" % name)
        driver.set_script_timeout(20)
        data = driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "fetch(arguments[0]).then((r) => r.arrayBuffer()).then((b) => {"
            "  let s = ''; const u = new Uint8Array(b);"
            "  for (let i = 0; i < u.length; ++i) s += String.fromCharCode(u[i]);"
            "  done(btoa(s)); });", links[0].get_attribute("href"))
        kept = os.path.join(work, name)
        with open(kept, "wb") as f:
            f.write(base64.b64decode(data))
        checked = subprocess.run([checker, kept], capture_output=True, text=True,
                                 cwd=os.path.dirname(checker))
        if checked.returncode != 0:
            page.die("trolvan-replay refuses the downloaded %s: %s" % (name, checked.stderr))
        print("kept across visits and downloaded: %s (%d bytes), trolvan-replay: %s" %
              (name, os.path.getsize(kept), " / ".join(checked.stdout.splitlines())))

        # Picked with Watch Replay, the file plays in the canvas.
        race = Race(driver, work)
        driver.find_element("id", "pick").send_keys(os.path.abspath(kept))
        watched = race.wait_shot("watched", lambda p: not race_view(p)[1], 15,
                                 "the picked replay shows no race view")
        print("picked and watched: " + race_view(watched)[0])
        errors = race.errors()
        if errors:
            page.die("watching logged errors: %r" % errors)


if __name__ == "__main__":
    main()
