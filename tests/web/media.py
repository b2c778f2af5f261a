"""The page makes the media at start: the same files as the native mediagen's media folder.

  media.py PAGE-FOLDER WORK-FOLDER NATIVE-MEDIA-FOLDER

Every file the native build writes is in the page's media folder and nothing else is. Models,
pictures, maps and documents are the same bytes. The sounds are made with the C library's
sine and exponential, whose last bits differ between glibc and emscripten's libc: they have
the same header and length, and every sample within kSampleSlack of the native file's. The whole download
(index.html, trolvan.js, trolvan.wasm, gzip -9) stays within 1 MB.
"""

import base64
import gzip
import os
import struct
import sys
import time

import page

kSampleSlack = 1
kDownloadLimit = 1 << 20

READ_MEDIA = """
const done = arguments[arguments.length - 1];
const FS = Module.FS;
const out = {};
function walk(folder, prefix) {
  for (const name of FS.readdir(folder)) {
    if (name === "." || name === "..") continue;
    const path = folder + "/" + name;
    if (FS.isDir(FS.stat(path).mode)) { walk(path, prefix + name + "/"); continue; }
    const bytes = FS.readFile(path);
    let text = "";
    for (let i = 0; i < bytes.length; i += 32768)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
    out[prefix + name] = btoa(text);
  }
}
walk("/usr/share/games/trolvan-races/media", "");
done(out);
"""


def samples(data):
    count = (len(data) - 44) // 2
    return struct.unpack("<%dh" % count, data[44:44 + 2 * count])


def main():
    if len(sys.argv) != 4:
        page.die("usage: media.py PAGE-FOLDER WORK-FOLDER NATIVE-MEDIA-FOLDER")
    folder, work, native = sys.argv[1:]
    download = 0
    for name in ("index.html", "trolvan.js", "trolvan.wasm"):
        with open(os.path.join(folder, name), "rb") as f:
            size = len(gzip.compress(f.read(), 9))
        print("download %s %d bytes compressed" % (name, size))
        download += size
    print("download total %d bytes compressed" % download)
    if download > kDownloadLimit:
        page.die("the page downloads %d bytes compressed, over %d" % (download, kDownloadLimit))

    want = {}
    for root, _, names in os.walk(native):
        for name in names:
            path = os.path.join(root, name)
            want[os.path.relpath(path, native)] = open(path, "rb").read()

    with page.served(folder) as base, page.browser(os.path.join(work, "profile")) as driver:
        opened = time.monotonic()
        driver.get(base + "index.html")
        made = None
        while time.monotonic() - opened < 30:
            made = driver.execute_script("return window.trolvanMedia || null")
            if made:
                break
            time.sleep(0.05)
        if not made:
            page.die("the page made no media in 30 s: %r" % page.Console(driver).poll())
        print("media %d files made in %.0f ms, ready %.2f s after the page was asked for" %
              (made["files"], made["milliseconds"], time.monotonic() - opened))
        driver.set_script_timeout(60)
        got = {name: base64.b64decode(text)
               for name, text in driver.execute_async_script(READ_MEDIA).items()}

    # The page's media, kept to look at.
    for name, data in got.items():
        path = os.path.join(work, "media", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    if sorted(got) != sorted(want):
        page.die("the page made %s, the native build %s" %
                 (sorted(set(got) - set(want)), sorted(set(want) - set(got))))
    for name in sorted(want):
        mine, theirs = got[name], want[name]
        if mine == theirs:
            continue
        if not name.endswith(".wav"):
            page.die("%s: the page's %d bytes differ from the native %d" %
                     (name, len(mine), len(theirs)))
        if len(mine) != len(theirs) or mine[:44] != theirs[:44]:
            page.die("%s: another length or header than the native file" % name)
        off = [abs(a - b) for a, b in zip(samples(mine), samples(theirs))]
        if max(off) > kSampleSlack:
            page.die("%s: a sample %d off the native file's" % (name, max(off)))
        print("%s: %d samples 1 off the native file's" % (name, sum(1 for d in off if d)))
    print("media: %d files as the native build's" % len(want))


if __name__ == "__main__":
    main()
