"""Headless Chromium opening the page: shared by the page's tests.

Chromium is Debian's, driven through Debian's chromium-driver with Debian's Selenium. The page
is served by python3 -m http.server bound to 127.0.0.1 only, from a folder of the test's own.
"""

import contextlib
import json
import os
import shutil
import socket
import subprocess
import sys
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def errors(lines):
    """The console's errors among lines."""
    return [text for level, text in lines if level == "SEVERE"]


def die(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


@contextlib.contextmanager
def served(folder):
    """Serves folder on 127.0.0.1; yields the page's base URL."""
    port = free_port()
    log = open(os.path.join(folder, "..", "http-server.log"), "w")
    server = subprocess.Popen(
        ["/usr/bin/python3", "-m", "http.server", str(port), "--bind", "127.0.0.1"],
        cwd=folder, stdout=log, stderr=subprocess.STDOUT)
    base = "http://127.0.0.1:%d/" % port
    try:
        deadline = time.monotonic() + 20
        while True:
            try:
                urllib.request.urlopen(base + "index.html", timeout=2).read()
                break
            except OSError:
                if server.poll() is not None or time.monotonic() > deadline:
                    die("the static server did not answer on " + base)
                time.sleep(0.1)
        yield base
    finally:
        server.terminate()
        server.wait(timeout=10)
        log.close()


@contextlib.contextmanager
def browser(profile):
    """Headless Chromium with WebGL on SwiftShader and sound without a click, on an empty
    profile folder."""
    shutil.rmtree(profile, ignore_errors=True)
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                     "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                     "--autoplay-policy=no-user-gesture-required", "--window-size=1100,900",
                     "--no-first-run", "--disable-extensions", "--disable-background-networking",
                     "--user-data-dir=" + profile):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(60)
    try:
        yield driver
    finally:
        driver.quit()


def console_text(entry):
    """The text of one console message: Chromium gives 'URL LINE:COL "text"' for console.log."""
    message = entry["message"]
    quote = message.find(' "')
    if quote >= 0 and message.endswith('"'):
        return json.loads(message[quote + 1:])
    return message


class Console:
    """The page's console messages so far, each fetched once."""

    def __init__(self, driver):
        self.driver = driver
        self.lines = []

    def poll(self):
        for entry in self.driver.get_log("browser"):
            self.lines.append((entry["level"], console_text(entry)))
        return self.lines

    def wait_for(self, text, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if any(line == text for _, line in self.poll()):
                return True
            time.sleep(0.1)
        return False
