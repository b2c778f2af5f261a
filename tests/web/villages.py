"""Villages in the page: a map picked on the page is checked as trolvan-mapcheck --add checks
it and added when the game can race it; the list shows it and choosing it marks it chosen,
also after the page is visited again.

  villages.py PAGE-FOLDER WORK-FOLDER NATIVE-TROLVAN-MAPCHECK GOOD-MAP

GOOD-MAP is a map the game races (a shipped village's), added as "hills.bmp"; a copy cut to
half its bytes is refused. The page's report holds trolvan-mapcheck's lines for each file (the
line naming the file's path aside).
"""

import os
import shutil
import subprocess
import sys
import time

import page


def mapcheck_lines(checker, path, copy):
    """trolvan-mapcheck --add's lines for path: the lines naming the map or where it went
    left out, the file's name taken off a refusal. It runs from a copy of its build (the
    checker and the media folder), into which it adds the village."""
    shutil.rmtree(copy, ignore_errors=True)
    os.makedirs(copy)
    shutil.copy(checker, copy)
    shutil.copytree(os.path.join(os.path.dirname(checker), "media"), os.path.join(copy, "media"))
    run = subprocess.run([os.path.join(copy, os.path.basename(checker)), "--add", path],
                         capture_output=True, text=True)
    refused = "trolvan-mapcheck: %s: " % path
    lines = [l[len(refused):] if l.startswith(refused) else l
             for l in (run.stdout + run.stderr).splitlines()
             if not l.startswith(("Map: ", "Added: "))]
    return run.returncode, lines


def page_lines(report, name):
    refused = name + ".bmp: "
    return [l[len(refused):] if l.startswith(refused) else l for l in report.splitlines()
            if not l.startswith(("Map: ", "Added, listed as"))]


def main():
    if len(sys.argv) != 5:
        page.die("usage: villages.py PAGE-FOLDER WORK-FOLDER NATIVE-TROLVAN-MAPCHECK GOOD-MAP")
    folder, work = sys.argv[1], os.path.abspath(sys.argv[2])
    checker, good = os.path.abspath(sys.argv[3]), sys.argv[4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    hills = os.path.join(work, "hills.bmp")
    shutil.copy(good, hills)
    cut = os.path.join(work, "cut.bmp")
    with open(good, "rb") as f:
        data = f.read()
    with open(cut, "wb") as f:
        f.write(data[:len(data) // 2])

    with page.served(folder) as base, page.browser(os.path.join(work, "profile")) as driver:
        driver.get(base + "index.html")
        console = page.Console(driver)
        deadline = time.monotonic() + 20
        while not driver.find_elements("css selector", "#village-list li"):
            if time.monotonic() > deadline:
                page.die("no villages listed: %r" % console.poll())
            time.sleep(0.1)
        before = [li.text for li in driver.find_elements("css selector", "#village-list li")]
        for path, name, want_code in ((hills, "hills", 0), (cut, "cut", 2)):
            code, want = mapcheck_lines(checker, path, os.path.join(work, "mapcheck-" + name))
            if code != want_code:
                page.die("trolvan-mapcheck --add %s: exit %d, expected %d" % (name, code, want_code))
            driver.find_element("id", "add-village").send_keys(path)
            said = "village %s.bmp: exit code %d" % (name, code)
            if not console.wait_for(said, 60):
                page.die("the page never said %r: %r" % (said, console.poll()))
            report = driver.find_element("id", "village-report").text
            if page_lines(report, name) != want:
                page.die("%s: the page's check says %r, trolvan-mapcheck %r" %
                         (name, page_lines(report, name), want))
            print("%s: the page's check is trolvan-mapcheck's, %d lines, exit code %d" %
                  (name, len(want), code))
        after = [li.text for li in driver.find_elements("css selector", "#village-list li")]
        added = [line for line in after if line not in before]
        if len(added) != 1 or not added[0].startswith("hills corners "):
            page.die("the list gained %r, not the hills village" % added)
        print("listed: " + added[0])
        for item in driver.find_elements("css selector", "#village-list li"):
            if item.text.startswith("hills "):
                item.find_element("tag name", "button").click()
                break
        chosen = [li.text for li in driver.find_elements("css selector", "#village-list li")
                  if li.text.startswith("(chosen)")]
        if len(chosen) != 1 or not chosen[0].startswith("(chosen) hills "):
            page.die("choosing hills marks %r" % chosen)
        time.sleep(1) # the page keeps the choice
        driver.get(base + "index.html")
        deadline = time.monotonic() + 20
        chosen = []
        while not chosen and time.monotonic() < deadline:
            chosen = [li.text for li in driver.find_elements("css selector", "#village-list li")
                      if li.text.startswith("(chosen)")]
            time.sleep(0.1)
        if len(chosen) != 1 or not chosen[0].startswith("(chosen) hills "):
            page.die("visited again, the chosen village is %r" % chosen)
        print("chosen, and still chosen on the next visit: " + chosen[0])
        errors = page.errors(console.poll())
        if errors:
            page.die("the page logged errors: %r" % errors)


if __name__ == "__main__":
    main()
