"""The launcher's page: the title picture shows the media's main.bmp pixel for pixel; Options
and Controls and Sound are labelled with the desktop dialogs' own texts, changed on the page,
kept in the player's files and found again on the next visit.

  settings.py PAGE-FOLDER WORK-FOLDER TITLE-PICTURE
"""

import os
import struct
import sys
import time

import page

# The desktop dialogs' control ids (resources.h) of the settings changed here.
kMusic, kSkillHard, kEffects = 1007, 1243, 1202

TYPE = """
arguments[0].value = arguments[1];
arguments[0].dispatchEvent(new Event("change"));
"""

READ_FILE = """
try { return new TextDecoder().decode(Module.FS.readFile(arguments[0])); }
catch (error) { return null; }
"""


TITLE_PIXELS = """
const canvas = document.getElementById("title");
const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
const rgb = [];
for (let i = 0; i < data.length; i += 4) rgb.push(data[i], data[i + 1], data[i + 2]);
return [canvas.width, canvas.height, rgb];
"""


def read_bmp24(path):
    """A 24-bit bottom-up BMP's width, height and R, G, B bytes, top row first."""
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) // 4 * 4
    rgb = []
    for row in range(height - 1, -1, -1):
        line = data[offset + row * stride:offset + row * stride + width * 3]
        for x in range(width):
            b, g, r = line[3 * x:3 * x + 3]
            rgb += [r, g, b]
    return width, height, rgb


def main():
    if len(sys.argv) != 4:
        page.die("usage: settings.py PAGE-FOLDER WORK-FOLDER TITLE-PICTURE")
    folder, work = sys.argv[1], os.path.abspath(sys.argv[2])
    want = read_bmp24(sys.argv[3])
    with page.served(folder) as base, page.browser(os.path.join(work, "profile")) as driver:
        driver.get(base + "index.html")
        console = page.Console(driver)
        deadline = time.monotonic() + 20
        while not driver.find_elements("id", "setting-%d" % kSkillHard):
            if time.monotonic() > deadline:
                page.die("no settings on the page: %r" % console.poll())
            time.sleep(0.1)
        got = driver.execute_script(TITLE_PIXELS)
        if got[:2] != list(want[:2]) or got[2] != want[2]:
            wrong = sum(1 for a, b in zip(got[2], want[2]) if a != b)
            page.die("the title picture (%d x %d) is not main.bmp (%d x %d): %d bytes differ" %
                     (got[0], got[1], want[0], want[1], wrong))
        print("title picture: main.bmp, %d x %d, every pixel" % want[:2])
        labels = [l.text for l in driver.find_elements("css selector", "#settings label")]
        for want in ("Background Music", "Hard", "Effects volume", "Race information"):
            if not any(label.strip() == want for label in labels):
                page.die("no setting labelled %r among %r" % (want, labels))
        music = driver.find_element("id", "setting-%d" % kMusic)
        if music.is_selected():
            page.die("the music is on before it was chosen")
        music.click()
        driver.find_element("id", "setting-%d" % kSkillHard).click()
        effects = driver.find_element("id", "setting-%d" % kEffects)
        for typed, kept in (("150", "100"), ("40", "40")): # over its range: the most is kept
            driver.execute_script(TYPE, effects, typed)
            if effects.get_attribute("value") != kept:
                page.die("effects volume %s typed, %r kept" % (typed, effects.get_attribute("value")))
        time.sleep(1) # the page keeps the player's files
        driver.get(base + "index.html")
        deadline = time.monotonic() + 20
        while not driver.find_elements("id", "setting-%d" % kSkillHard):
            if time.monotonic() > deadline:
                page.die("no settings on the page visited again")
            time.sleep(0.1)
        got = (driver.find_element("id", "setting-%d" % kMusic).is_selected(),
               driver.find_element("id", "setting-%d" % kSkillHard).is_selected(),
               driver.find_element("id", "setting-%d" % kEffects).get_attribute("value"))
        if got != (True, True, "40"):
            page.die("visited again: music %r, hard %r, effects %r" % got)
        text = driver.execute_script(READ_FILE, "/player/config/trolvan-races/settings.txt")
        if not text or "hard" not in text.lower():
            page.die("the settings file does not keep the skill: %r" % text)
        opt = driver.execute_script(READ_FILE, "/player/config/trolvan-races/options.opt")
        if opt is None:
            page.die("no options.opt in the player's files")
        print("kept across visits: music on, computer drivers hard, effects volume 40")
        print("settings.txt: " + " / ".join(text.splitlines()))
        errors = page.errors(console.poll())
        if errors:
            page.die("the page logged errors: %r" % errors)


if __name__ == "__main__":
    main()
