"""Options and Controls and Sound in the page: labelled with the desktop dialogs' own texts,
changed on the page, kept in the player's files and found again on the next visit.

  settings.py PAGE-FOLDER WORK-FOLDER
"""

import os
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


def main():
    if len(sys.argv) != 3:
        page.die("usage: settings.py PAGE-FOLDER WORK-FOLDER")
    folder, work = sys.argv[1], os.path.abspath(sys.argv[2])
    with page.served(folder) as base, page.browser(os.path.join(work, "profile")) as driver:
        driver.get(base + "index.html")
        console = page.Console(driver)
        deadline = time.monotonic() + 20
        while not driver.find_elements("id", "setting-%d" % kSkillHard):
            if time.monotonic() > deadline:
                page.die("no settings on the page: %r" % console.poll())
            time.sleep(0.1)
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
