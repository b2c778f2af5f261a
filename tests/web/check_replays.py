"""index.html?check=FILE in headless Chromium: the console gets exactly trolvan-replay's lines.

  check_replays.py PAGE-FOLDER WORK-FOLDER NAME=FILE:LINES:CODE...

Each FILE (none: the server does not have it) is copied into a copy of the page's folder as replays/NAME and checked through the
page; LINES holds trolvan-replay's standard output for it and CODE its exit code. The console's info messages up to "check done" must be
those lines, one message a line, and nothing may be logged as an error unless the checker
refused the replay.
"""

import os
import shutil
import sys

import page


def main():
    if len(sys.argv) < 4:
        page.die("usage: check_replays.py PAGE-FOLDER WORK-FOLDER NAME=FILE:LINES:CODE...")
    folder, work = sys.argv[1], sys.argv[2]
    cases = []
    for case in sys.argv[3:]:
        name, rest = case.split("=", 1)
        replay, lines, code = rest.split(":")
        cases.append((name, replay, lines, int(code)))
    site = os.path.join(work, "site")
    shutil.rmtree(site, ignore_errors=True)
    shutil.copytree(folder, site)
    os.makedirs(os.path.join(site, "replays"))
    for name, replay, _, _ in cases:
        if replay: # no file: the server answers 404
            shutil.copy(replay, os.path.join(site, "replays", name))

    with page.served(site) as base, page.browser(os.path.join(work, "profile")) as driver:
        for name, _, lines, code in cases:
            want = open(lines).read().splitlines()
            driver.get(base + "index.html?check=replays/" + name)
            console = page.Console(driver)
            if not console.wait_for("check done", 60):
                page.die("%s: no 'check done' in 60 s; the console said %r" % (name, console.lines))
            got = [text for level, text in console.lines if level == "INFO"]
            errors = page.errors(console.lines)
            got = got[:got.index("check done")]
            with open(os.path.join(work, name + ".console.txt"), "w") as out:
                out.write("".join(level + " " + text + "\n" for level, text in console.lines))
            if got != want:
                page.die("%s: the page printed %r, trolvan-replay %r" % (name, got, want))
            if code == 0 and errors:
                page.die("%s: the page logged errors %r" % (name, errors))
            if code != 0 and not any(e.startswith("trolvan-replay: replays/" + name + ": ")
                                     for e in errors):
                page.die("%s: refused without trolvan-replay's line: %r" % (name, errors))
            status = driver.find_element("id", "status").text
            if status != "Checked replays/%s: exit code %d." % (name, code):
                page.die("%s: the page says %r, the exit code is %d" % (name, status, code))
            print("%s: %d lines as trolvan-replay's, exit code %d" % (name, len(want), code))


if __name__ == "__main__":
    main()
