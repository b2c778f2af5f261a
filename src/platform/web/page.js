// The page's side of the web back end: what the C++ code asks of the document (linked with
// --js-library; declared in page.h).
mergeInto(LibraryManager.library, {
  // The launcher picture from R, G, B bytes, top row first.
  trolvan_show_title_picture: function (rgb, width, height) {
    const canvas = document.getElementById("title");
    if (!canvas) return;
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d");
    const image = context.createImageData(width, height);
    for (let i = 0, j = 0; i < width * height * 3; i += 3, j += 4) {
      image.data[j] = HEAPU8[rgb + i];
      image.data[j + 1] = HEAPU8[rgb + i + 1];
      image.data[j + 2] = HEAPU8[rgb + i + 2];
      image.data[j + 3] = 255;
    }
    context.putImageData(image, 0, 0);
  },

  // The launcher's HTML, or the race's canvas with the keyboard's focus.
  trolvan_show_launcher: function (shown) {
    document.body.classList.toggle("racing", !shown);
    if (!shown) document.getElementById("game").focus();
    if (typeof trolvanLauncherShown === "function") trolvanLauncherShown(shown);
  },

  // The race's WebGL context, made once for the page and kept: made the way emscripten's
  // OpenGL emulation sets itself up on it. Returns 1 when the context is current.
  // The emulation keeps texturing on or off itself but answers glIsEnabled(GL_TEXTURE_2D)
  // from WebGL, which has no such switch: always off. Code that puts back what it changed
  // would then switch the scene's textures off. The emulation's own record answers instead
  // (the game draws with texture unit 0 only). Set when the script loads, after the
  // emulation has put its functions in place and before the program is given them.
  $TrolvanTexturing__deps: ["$GLEmulation", "$GLImmediate", "glIsEnabled"],
  $TrolvanTexturing__postset:
    "(function () {" +
    "  var isEnabled = _glIsEnabled;" +
    "  _glIsEnabled = function (cap) {" +
    "    if (cap != 0xDE1) return isEnabled(cap);" +
    "    return GLImmediate.TexEnvJIT.getTexUnitType(0) == 0xDE1 ? 1 : 0;" +
    "  };" +
    "})();",
  $TrolvanTexturing: {},

  trolvan_open_gl_canvas__deps: ["$Browser", "$TrolvanTexturing"],
  trolvan_open_gl_canvas: function (width, height) {
    const canvas = document.getElementById("game");
    canvas.width = width;
    canvas.height = height;
    const context = Browser.createContext(canvas, true, true, {
      alpha: false, depth: true, antialias: false, majorVersion: 1,
      preserveDrawingBuffer: true, // the frame stays for a screenshot
    });
    if (!context) return 0;
    return 1;
  },

  // A button of the launcher's menu. picksFile: the item answers a file dialog, so the
  // button (and a file dropped on the page) picks the file first.
  trolvan_add_menu_button: function (text, command, picksFile) {
    const menu = document.getElementById("menu");
    if (!menu) return;
    const button = document.createElement("button");
    // The menu's mnemonic marks are no use on a button.
    button.textContent = UTF8ToString(text).replace(/&(.)/g, "$1");
    button.dataset.command = command;
    if (picksFile) {
      Module.pickFileCommand = command;
      button.addEventListener("click", () => document.getElementById("pick").click());
    } else {
      button.addEventListener("click", () => Module._trolvan_command(command));
    }
    menu.appendChild(button);
  },

  // A file of the page's own file system, shown from a copy of its bytes.
  trolvan_open_in_page: function (path) {
    try {
      const bytes = FS.readFile(UTF8ToString(path));
      window.open(URL.createObjectURL(new Blob([bytes], { type: "text/html" })), "_blank");
    } catch (error) {
      console.error("the page cannot open " + UTF8ToString(path));
    }
  },

  trolvan_message_line: function (caption, text) {
    const line = UTF8ToString(caption) + ": " + UTF8ToString(text);
    console.error(line);
    const messages = document.getElementById("messages");
    if (messages) messages.textContent = line;
  },

  trolvan_audio_available: function () {
    return typeof AudioContext !== "undefined" ? 1 : 0;
  },

  // A ScriptProcessor plays one block per callback and asks for the next, so that `ahead`
  // filled blocks always wait; their buffers are made once. Module.sound counts the blocks
  // played and the loudest sample, for the page's tests.
  trolvan_audio_start: function (block, frames, rate, ahead) {
    let context;
    try {
      context = new AudioContext({ sampleRate: rate });
    } catch (error) {
      console.error("the page cannot play sound at " + rate + " Hz: " + error);
      return 0;
    }
    const ring = [];
    for (let i = 0; i <= ahead; ++i) {
      ring.push([new Float32Array(frames), new Float32Array(frames)]);
    }
    let next = 0, playing = 0;
    const sound = Module.sound = { blocks: 0, peak: 0, state: context.state };
    const fillOne = () => {
      Module._trolvan_fill_sound();
      const [left, right] = ring[next];
      const samples = HEAP16.subarray(block >> 1, (block >> 1) + 2 * frames);
      for (let i = 0; i < frames; ++i) {
        left[i] = samples[2 * i] / 32768;
        right[i] = samples[2 * i + 1] / 32768;
      }
      next = (next + 1) % ring.length;
    };
    for (let i = 0; i < ahead; ++i) fillOne();
    const node = context.createScriptProcessor(frames, 0, 2);
    node.onaudioprocess = (event) => {
      const out = event.outputBuffer;
      const [left, right] = ring[playing];
      out.getChannelData(0).set(left);
      out.getChannelData(1).set(right);
      for (let i = 0; i < frames; ++i) {
        const level = Math.max(Math.abs(left[i]), Math.abs(right[i]));
        if (level > sound.peak) sound.peak = level;
      }
      playing = (playing + 1) % ring.length;
      ++sound.blocks;
      fillOne();
    };
    node.connect(context.destination);
    // Browsers let sound start only once the player has used the page.
    const resume = () => context.resume().then(() => { sound.state = context.state; });
    if (context.state !== "running") {
      document.addEventListener("click", resume, { once: true });
      document.addEventListener("keydown", resume, { once: true });
    }
    context.onstatechange = () => { sound.state = context.state; };
    Module.audio = { context: context, node: node };
    return 1;
  },

  trolvan_audio_stop: function () {
    if (!Module.audio) return;
    Module.audio.node.onaudioprocess = null;
    Module.audio.node.disconnect();
    Module.audio.context.close();
    Module.audio = null;
  },

  trolvan_ended: function (code) {
    if (typeof trolvanEnded === "function") trolvanEnded(code);
  },

  // The font's ascent and descent per em (out: two doubles), from a large probe. css names
  // the size as "EM".
  trolvan_font_extents: function (css, out) {
    Module.glyphCanvas = Module.glyphCanvas || document.createElement("canvas");
    const context = Module.glyphCanvas.getContext("2d", { willReadFrequently: true });
    context.font = UTF8ToString(css).replace("EM", "1000");
    const m = context.measureText("Hg");
    HEAPF64[out >> 3] = (m.fontBoundingBoxAscent || 900) / 1000;
    HEAPF64[(out >> 3) + 1] = (m.fontBoundingBoxDescent || 250) / 1000;
  },

  // One character at em pixels: its advance and ink box (left, top from the baseline,
  // width, height) in metrics, its coverage (0 .. 255, row by row) in mask when it fits
  // capacity. Returns 1 when the mask was drawn.
  trolvan_draw_glyph: function (css, em, character, metrics, mask, capacity) {
    Module.glyphCanvas = Module.glyphCanvas || document.createElement("canvas");
    const canvas = Module.glyphCanvas;
    const font = UTF8ToString(css).replace("EM", String(em));
    const text = String.fromCodePoint(character);
    let context = canvas.getContext("2d", { willReadFrequently: true });
    context.font = font;
    const m = context.measureText(text);
    const left = Math.floor(-m.actualBoundingBoxLeft) - 1;
    const top = Math.floor(-m.actualBoundingBoxAscent) - 1;
    const width = Math.ceil(m.actualBoundingBoxLeft + m.actualBoundingBoxRight) + 3;
    const height = Math.ceil(m.actualBoundingBoxAscent + m.actualBoundingBoxDescent) + 3;
    HEAP32[metrics >> 2] = Math.round(m.width);
    HEAP32[(metrics >> 2) + 1] = left;
    HEAP32[(metrics >> 2) + 2] = top;
    HEAP32[(metrics >> 2) + 3] = width;
    HEAP32[(metrics >> 2) + 4] = height;
    if (width <= 3 || height <= 3 || width * height > capacity) return 0;
    canvas.width = width;
    canvas.height = height;
    // A new size resets the context's state.
    context = canvas.getContext("2d", { willReadFrequently: true });
    context.font = font;
    context.fillStyle = "#fff";
    context.textBaseline = "alphabetic";
    context.fillText(text, -left, -top);
    const pixels = context.getImageData(0, 0, width, height).data;
    for (let i = 0; i < width * height; ++i) HEAPU8[mask + i] = pixels[i * 4 + 3];
    return 1;
  },
});
